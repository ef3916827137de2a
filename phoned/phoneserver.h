#pragma once

#include "linecalls.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class EventSource;
class QTcpServer;
class QTcpSocket;

// The telephone server's side facing the desktops: any number of them
// connect, get the greeting, then every line event as it happens. What a
// desktop sends is read and ignored; a line it cannot mean is noted.
class PhoneServer : public QObject
{
    Q_OBJECT

public:
    explicit PhoneServer(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    void addSource(EventSource *source);
    int clientCount() const { return int(m_clients.size()); }

    // Numbers the call and sends the event to every desktop.
    void broadcast(LineEvent::Kind kind, int line, const QString &number);

private:
    void accept();
    void drain(QTcpSocket *client);

    QTcpServer *m_server;
    QList<QTcpSocket *> m_clients;
    LineCalls m_calls;
};
