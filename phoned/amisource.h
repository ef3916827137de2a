#pragma once

#include "amicalls.h"
#include "eventsource.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QTimer>

class QTcpSocket;

// Follows an Asterisk PBX through its manager interface (AMI): logs in,
// turns the call events into line events per extension (AmiCalls) and dials
// for a line with an Originate. Reconnects with a growing pause when the
// PBX goes away or refuses the login; calls going on then are ended.
class AmiSource : public EventSource
{
    Q_OBJECT

public:
    static constexpr quint16 DefaultPort = 5038;
    static constexpr int MaxLineBytes = 4096;

    AmiSource(const QString &host, quint16 port, const QString &user, const QString &secret,
              QObject *parent = nullptr);

    bool start(QString *error) override;
    // The user, secret, channel template and context can make actions.
    bool checkConfiguration(QString *error) const;
    bool canDial() const override { return true; }
    void dial(int line, const QString &number, const DialDone &done) override;

    // The channel an Originate rings, "{line}" standing for the extension,
    // and the dialplan context the number is dialled in.
    void setChannelTemplate(const QString &channel) { m_channel = channel; }
    void setContext(const QString &context) { m_context = context; }
    // The first pause before a reconnect, doubled each time up to the last.
    void setRetryDelays(int firstMs, int lastMs);
    // How long a PBX may take to greet and answer the login.
    void setHandshakeTimeout(int ms) { m_handshakeMs = ms; }
    bool isLoggedIn() const { return m_loggedIn; }

    // The secret: the first line of a file only its owner may read.
    static bool readSecretFile(const QString &path, QString *secret, QString *error);
    // A value that can stand in a manager action without adding lines to it.
    static bool isSafeValue(const QString &value);

private:
    void connectNow();
    void readLines();
    void handle(const AmiMessage &message);
    void loginAnswered(const AmiMessage &message);
    void dialAnswered(const QString &actionId, const AmiMessage &message);
    void lost(const QString &why);
    void send(const QList<std::pair<QString, QString>> &action);
    void report(const QList<AmiCalls::Happened> &happened);
    void note(const QString &text) const;

    struct PendingDial
    {
        QString uniqueId;
        DialDone done;
    };

    QString m_host;
    quint16 m_port;
    QString m_user;
    QString m_secret;
    QString m_channel = QStringLiteral("PJSIP/{line}");
    QString m_context = QStringLiteral("from-internal");
    QPointer<QTcpSocket> m_socket;
    QTimer m_retry;
    QTimer m_ping;
    QTimer m_handshake;    // from connecting to logged in
    QElapsedTimer m_heard; // since the PBX last said anything
    int m_handshakeMs = 15000;
    int m_firstDelayMs = 1000;
    int m_lastDelayMs = 30000;
    int m_delayMs = 1000;
    bool m_greeted = false;
    bool m_loggedIn = false;
    bool m_skipping = false; // inside an oversized line
    AmiMessage m_message;    // the lines read so far of the next message
    AmiCalls m_calls;
    QHash<QString, PendingDial> m_pendingDials; // by ActionID
    QString m_idPrefix;
    quint64 m_serial = 0;
};
