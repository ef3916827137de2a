#pragma once

#include "eventsource.h"

class QLocalServer;
class QLocalSocket;

// The local control socket tavrel-phone talks to: one command a line,
// "callin 1 13800138000", "hookoff 1", …; each is answered "ok" or
// "error <why>". Only the local user's programs reach it.
class ControlSource : public EventSource
{
    Q_OBJECT

public:
    // name: the socket's name or path (QLocalServer).
    explicit ControlSource(const QString &name, QObject *parent = nullptr);
    bool start(QString *error) override;

    static QString defaultName();

private:
    void serve(QLocalSocket *peer);
    QByteArray command(const QByteArray &line);

    QString m_name;
    QLocalServer *m_server;
};
