#pragma once

#include "eventsource.h"

class QLocalServer;
class QLocalSocket;

// The local control socket tavrel-phone talks to: one command a line,
// "callin 1 13800138000", "hookoff 1", …; each is answered "ok" or
// "error <why>". "dial 8001 13800138000" asks the dialer to ring line 8001
// and connect it to the number. Only the local user's programs reach it.
class ControlSource : public EventSource
{
    Q_OBJECT

public:
    // name: the socket's name or path (QLocalServer).
    explicit ControlSource(const QString &name, QObject *parent = nullptr);
    bool start(QString *error) override;

    static QString defaultName();

    using Dialer = std::function<void(int line, const QString &number, const DialDone &done)>;
    void setDialer(const Dialer &dialer) { m_dialer = dialer; }

private:
    void serve(QLocalSocket *peer);
    QByteArray command(const QByteArray &line, QLocalSocket *peer);

    QString m_name;
    QLocalServer *m_server;
    Dialer m_dialer;
};
