#pragma once

#include "eventsource.h"
#include "linecalls.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>

class QTcpServer;
class QTcpSocket;

// The telephone server's side facing the desktops: any number of them
// connect from the allowed addresses, get the greeting, then every line
// event as it happens. A desktop may name the line it follows and ask to
// dial from it; anything else it sends is noted and let go.
class PhoneServer : public QObject
{
    Q_OBJECT

public:
    using Subnet = std::pair<QHostAddress, int>;

    explicit PhoneServer(QObject *parent = nullptr);

    bool listen(const QHostAddress &address, quint16 port, QString *error);
    quint16 port() const;
    void addSource(EventSource *source);
    int clientCount() const { return int(m_clients.size()); }

    // Desktops are taken only from these networks; loopback unless set.
    void setAllowed(const QList<Subnet> &allowed) { m_allowed = allowed; }
    bool isAllowed(const QHostAddress &address) const;

    // Numbers the call and sends the event to every desktop.
    void broadcast(LineEvent::Kind kind, int line, const QString &number);

    bool canDial() const;
    // Hands the dial to the first source that can dial; `number` is checked
    // with dialableNumber() first.
    void dial(int line, const QString &number, const EventSource::DialDone &done);

private:
    void accept();
    void drain(QTcpSocket *client);
    void request(QTcpSocket *client, const QString &line);

    QTcpServer *m_server;
    QList<QTcpSocket *> m_clients;
    QHash<QTcpSocket *, int> m_following; // the line a desktop named, 0 = all
    QList<EventSource *> m_sources;
    QList<Subnet> m_allowed;
    LineCalls m_calls;
};
