#pragma once

#include "eventsource.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

// Follows an NCID (Network Caller ID) server as one of its clients, so the
// calls of the caller-ID modem it serves become line events. What the server
// sends while a client connects (its call log, its options) is history and
// is never reported. When the server goes away, the calls going on are ended
// and the source connects again in the background, waiting longer each time.
class NcidSource : public EventSource
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 3333;

    // server: "host[:port]". lineLabels: "LABEL=N" each: calls on the NCID
    // line LABEL are reported on line N. A LINE that is a number is that
    // line unless mapped; any other is line 1.
    NcidSource(const QString &server, const QStringList &lineLabels, QObject *parent = nullptr);
    ~NcidSource() override;

    // False, with the reason, only for a server or a line label it cannot
    // mean: a server not up yet is tried again in the background.
    bool start(QString *error) override;

    // The wait before connecting again: first, doubling up to max.
    void setRetryDelays(int firstMs, int maxMs);
    // How long a silent link goes before it is probed, and how long the
    // answer to a probe that has one may take.
    void setProbeTimes(int idleMs, int answerMs);

private:
    enum class Call { Ringing, Answered, Outgoing };
    enum class Ending { Answered, NotAnswered, Unknown };

    void connectToServer();
    void linkUp();
    void linkDown(const QString &why);
    void readLines();
    void handleLine(const QByteArray &line);
    void handleCall(const QByteArray &type, const QByteArray &rest);
    void probe();
    void endCall(int line, Ending how);
    int lineOf(const QHash<QByteArray, QByteArray> &fields) const;
    void note(const QString &text, const QByteArray &line = {});

    QString m_serverText;
    QStringList m_labelSpecs;
    QString m_host;
    quint16 m_port = DefaultPort;
    QHash<QString, int> m_labels; // NCID line label → our line

    QPointer<QTcpSocket> m_socket;
    QTimer m_retry;
    QTimer m_idle;   // no word from the server for a while: probe it
    QTimer m_answer; // the probe is not answered: the server is gone
    int m_firstDelayMs = 1000;
    int m_maxDelayMs = 30000;
    int m_delayMs = 1000;
    int m_idleMs = 15 * 60 * 1000;
    int m_answerMs = 60 * 1000;
    bool m_greeted = false;  // the 200 line came: an NCID server
    bool m_live = false;     // past "300 End of connection startup"
    bool m_askYo = false;    // the server answers "REQ: YO" (feature set 4)
    bool m_skipping = false; // inside an oversized line
    QString m_lastFailure;   // said once, not at every retry

    QMap<int, Call> m_calls; // the call going on, by line
};
