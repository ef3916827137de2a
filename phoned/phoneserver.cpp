#include "phoneserver.h"

#include "eventsource.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// A desktop that cannot keep up is dropped before its backlog grows.
constexpr qint64 MaxBacklogBytes = 1 << 20;
} // namespace

PhoneServer::PhoneServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &PhoneServer::accept);
}

bool PhoneServer::listen(const QHostAddress &address, quint16 port, QString *error)
{
    if (m_server->listen(address, port))
        return true;
    *error = m_server->errorString();
    return false;
}

quint16 PhoneServer::port() const
{
    return m_server->serverPort();
}

void PhoneServer::addSource(EventSource *source)
{
    connect(source, &EventSource::happened, this, &PhoneServer::broadcast);
}

void PhoneServer::accept()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        m_clients.append(client);
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            m_clients.removeOne(client);
            client->deleteLater();
        });
        connect(client, &QTcpSocket::readyRead, this, [this, client] { drain(client); });
        client->write(LineEvent::Greeting);
        client->write("\n");
    }
}

void PhoneServer::drain(QTcpSocket *client)
{
    // Desktops have nothing to say yet; whatever comes is read and let go.
    while (client->canReadLine()) {
        const QByteArray line = client->readLine(LineEvent::MaxLineBytes + 2);
        if (line.trimmed().isEmpty())
            continue;
        std::fprintf(stderr, "tavrel-phoned: %s: ignored: %s\n",
                     qPrintable(client->peerAddress().toString()),
                     line.left(80).trimmed().constData());
    }
    if (client->bytesAvailable() > LineEvent::MaxLineBytes) {
        std::fprintf(stderr, "tavrel-phoned: %s: oversized input dropped\n",
                     qPrintable(client->peerAddress().toString()));
        client->readAll();
    }
}

void PhoneServer::broadcast(LineEvent::Kind kind, int line, const QString &number)
{
    const QByteArray wire = m_calls.event(kind, line, number).toWire();
    const QList<QTcpSocket *> clients = m_clients;
    for (QTcpSocket *client : clients) {
        if (client->bytesToWrite() > MaxBacklogBytes) {
            std::fprintf(stderr, "tavrel-phoned: %s: not reading; disconnected\n",
                         qPrintable(client->peerAddress().toString()));
            client->abort();
            continue;
        }
        client->write(wire);
    }
}
