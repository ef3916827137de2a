#pragma once

#include "telephony/lineevent.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

// The caller-ID client: connects to the telephone server (tavrel-phoned)
// and raises the five line events on the thread it lives in, one at a time
// and in line order. Only the followed line's events are raised (0: all).
// After a failed start or a lost link it tries again in the background, if
// a retry interval is set, until DisconnectServer().
class TMNC_OCX : public QObject
{
    Q_OBJECT

public:
    explicit TMNC_OCX(QObject *parent = nullptr);
    ~TMNC_OCX() override;

    // host: "name-or-address[:port]". Non-zero once connected and greeted;
    // waits at most a few seconds.
    short ConnectServer(const QString &host);
    void DisconnectServer();
    bool isConnected() const { return m_greeted; }

    void setChanel(int line);
    int chanel() const { return m_chanel; }
    void setRetryInterval(int ms);

    // Whether the server can dial for the followed line (a telephone system
    // that dials, and a line of our own to ring).
    bool canDial() const { return m_greeted && m_serverDials && m_chanel > 0; }
    // Asks the server to ring the followed line and connect it to `number`;
    // the answer comes as dialAnswered().
    bool Dial(const QString &number);

    // Splits "host[:port]" (defaultPort when none is named); false when it
    // names no host or no port number.
    static bool parseHost(const QString &text, QString *host, quint16 *port,
                          quint16 defaultPort = LineEvent::DefaultPort);

signals:
    void OnCallIn(const QString &sLocalNum, const QString &sCallInNum, const QString &sCallID);
    void OnCallOut(const QString &sLocalNum, const QString &sCallOutNum, const QString &sCallID);
    void OnHookOff(const QString &sLocalNum, const QString &sTime, const QString &sCallID);
    void OnHookOn(const QString &sLocalNum, const QString &sTime, const QString &sCallID);
    void OnNoAnswer(const QString &sLocalNum, const QString &sCallID);
    // The link to the telephone server came up or went down.
    void connectionChanged(bool connected);
    void canDialChanged(bool canDial);
    // The server's answer to Dial(): empty when it is dialling, else why not.
    void dialAnswered(const QString &error);

private:
    void startSocket();
    void readLines();
    void handleLine(const QByteArray &line);
    void lost();
    void linkDown();
    void raise(const LineEvent &event);
    void deliver(const LineEvent &event);
    void setServerDials(bool dials);

    QPointer<QTcpSocket> m_socket;
    QTimer m_retry;
    QString m_host;
    quint16 m_port = LineEvent::DefaultPort;
    int m_chanel = 0;
    int m_retryMs = 0;
    bool m_greeted = false;
    bool m_serverDials = false;
    bool m_wanted = false;   // connected until DisconnectServer()
    bool m_skipping = false; // inside an oversized line
};
