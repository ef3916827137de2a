#include "phoneserver.h"

#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
// A desktop that cannot keep up is dropped before its backlog grows.
constexpr qint64 MaxBacklogBytes = 1 << 20;

QHostAddress plainAddress(const QHostAddress &address)
{
    // A dual-stack socket reports IPv4 peers as ::ffff:a.b.c.d.
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

void note(const QTcpSocket *client, const QString &text)
{
    std::fprintf(stderr, "tavrel-phoned: %s: %s\n",
                 qPrintable(plainAddress(client->peerAddress()).toString()), qPrintable(text));
}
} // namespace

PhoneServer::PhoneServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_allowed{QHostAddress::parseSubnet(u"127.0.0.0/8"_s),
                QHostAddress::parseSubnet(u"::1/128"_s)}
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
    m_sources.append(source);
    connect(source, &EventSource::happened, this, &PhoneServer::broadcast);
}

bool PhoneServer::isAllowed(const QHostAddress &address) const
{
    const QHostAddress peer = plainAddress(address);
    for (const Subnet &subnet : m_allowed) {
        if (peer.isInSubnet(subnet))
            return true;
    }
    return false;
}

void PhoneServer::accept()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        if (!isAllowed(client->peerAddress())) {
            note(client, u"not an allowed address; refused"_s);
            client->abort();
            client->deleteLater();
            continue;
        }
        m_clients.append(client);
        m_following.insert(client, 0);
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            m_clients.removeOne(client);
            m_following.remove(client);
            client->deleteLater();
        });
        connect(client, &QTcpSocket::readyRead, this, [this, client] { drain(client); });
        client->write(LineEvent::Greeting);
        client->write("\n");
        if (canDial())
            client->write("CAN dial\n");
    }
}

void PhoneServer::drain(QTcpSocket *client)
{
    while (client->canReadLine()) {
        const QByteArray line = client->readLine(LineEvent::MaxLineBytes + 2);
        if (!line.endsWith('\n')) {
            note(client, u"oversized input dropped"_s);
            client->readAll();
            return;
        }
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            request(client, text);
    }
    if (client->bytesAvailable() > LineEvent::MaxLineBytes) {
        note(client, u"oversized input dropped"_s);
        client->readAll();
    }
}

void PhoneServer::request(QTcpSocket *client, const QString &line)
{
    static const QRegularExpression follow(u"^FOLLOW ([0-9]{1,6})$"_s);
    static const QRegularExpression dialing(u"^DIAL (.*)$"_s);
    if (const QRegularExpressionMatch m = follow.match(line); m.hasMatch()) {
        m_following[client] = m.captured(1).toInt();
        return;
    }
    const QRegularExpressionMatch m = dialing.match(line);
    if (!m.hasMatch()) {
        note(client, u"ignored: "_s + line.left(80));
        return;
    }
    const int followed = m_following.value(client);
    const QPointer<QTcpSocket> peer = client;
    const auto answer = [this, peer](const QString &error) {
        if (!peer)
            return;
        if (!error.isEmpty())
            note(peer, u"dial refused: "_s + error);
        peer->write(error.isEmpty() ? QByteArray("DIAL ok\n")
                                    : "DIAL error " + error.toUtf8() + '\n');
    };
    // A desktop dials from the extension it follows, never from another.
    if (followed < 1)
        answer(u"this desktop follows no line"_s);
    else
        dial(followed, m.captured(1), answer);
}

bool PhoneServer::canDial() const
{
    for (const EventSource *source : m_sources) {
        if (source->canDial())
            return true;
    }
    return false;
}

void PhoneServer::dial(int line, const QString &number, const EventSource::DialDone &done)
{
    const QString dialable = dialableNumber(number);
    if (line < 1)
        return done(u"bad line"_s);
    if (dialable.isEmpty())
        return done(u"not a number that can be dialled"_s);
    for (EventSource *source : std::as_const(m_sources)) {
        if (source->canDial())
            return source->dial(line, dialable, done);
    }
    done(u"no telephone system here can dial"_s);
}

void PhoneServer::broadcast(LineEvent::Kind kind, int line, const QString &number)
{
    const QByteArray wire = m_calls.event(kind, line, number).toWire();
    const QList<QTcpSocket *> clients = m_clients;
    for (QTcpSocket *client : clients) {
        if (client->bytesToWrite() > MaxBacklogBytes) {
            note(client, u"not reading; disconnected"_s);
            client->abort();
            continue;
        }
        client->write(wire);
    }
}
