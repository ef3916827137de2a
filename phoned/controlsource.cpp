#include "controlsource.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>

#include <cstdio>

using namespace Qt::StringLiterals;

ControlSource::ControlSource(const QString &name, QObject *parent)
    : EventSource(parent)
    , m_name(name)
    , m_server(new QLocalServer(this))
{
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *peer = m_server->nextPendingConnection())
            serve(peer);
    });
}

QString ControlSource::defaultName()
{
    return u"tavrel-phoned"_s;
}

bool ControlSource::start(QString *error)
{
    // A socket a running server answers on is its; one left behind by a
    // server that died is taken over.
    QLocalSocket probe;
    probe.connectToServer(m_name);
    if (probe.waitForConnected(1000)) {
        *error = u"control socket %1: another tavrel-phoned answers on it"_s.arg(m_name);
        return false;
    }
    QLocalServer::removeServer(m_name);
    if (m_server->listen(m_name))
        return true;
    *error = u"control socket %1: %2"_s.arg(m_name, m_server->errorString());
    return false;
}

void ControlSource::serve(QLocalSocket *peer)
{
    connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
    connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
        while (peer->canReadLine()) {
            const QByteArray line = peer->readLine(LineEvent::MaxLineBytes + 2);
            if (!line.endsWith('\n')) {
                std::fprintf(stderr, "tavrel-phoned: control: oversized command dropped\n");
                peer->write("error line too long\n");
                peer->disconnectFromServer();
                return;
            }
            peer->write(command(line, peer));
        }
        if (peer->bytesAvailable() > LineEvent::MaxLineBytes) {
            std::fprintf(stderr, "tavrel-phoned: control: oversized command dropped\n");
            peer->write("error line too long\n");
            peer->disconnectFromServer();
        }
    });
}

QByteArray ControlSource::command(const QByteArray &raw, QLocalSocket *peer)
{
    const QString line = QString::fromUtf8(raw).trimmed();
    static const QRegularExpression dialing(u"^dial ([0-9]{1,6}) (.+)$"_s);
    if (const QRegularExpressionMatch m = dialing.match(line); m.hasMatch() && m_dialer) {
        // Answered when the telephone system has taken the dial or not.
        const QPointer<QLocalSocket> asking = peer;
        m_dialer(m.captured(1).toInt(), m.captured(2), [asking](const QString &error) {
            if (!asking)
                return;
            if (!error.isEmpty())
                std::fprintf(stderr, "tavrel-phoned: control: dial: %s\n", qPrintable(error));
            asking->write(error.isEmpty() ? QByteArray("ok\n") : "error " + error.toUtf8() + '\n');
        });
        return {};
    }
    // The number is the rest of the line: it may hold blanks.
    static const QRegularExpression form(u"^([a-z]+) ([0-9]{1,6})(?: (.*))?$"_s);
    const QRegularExpressionMatch m = form.match(line);
    LineEvent::Kind kind;
    const bool known = m.hasMatch() && LineEvent::kindFromName(m.captured(1), &kind);
    const bool numbered =
        known && (kind == LineEvent::Kind::CallIn || kind == LineEvent::Kind::CallOut);
    // A withheld caller comes without a number; a dialled call never does.
    const bool numberWanted = numbered && kind == LineEvent::Kind::CallOut;
    QString why;
    if (!known)
        why = u"unknown command"_s;
    else if (m.captured(2).toInt() < 1)
        why = u"bad line"_s;
    else if (!numbered && !m.captured(3).isEmpty())
        why = u"takes no number"_s;
    else if (numbered &&
             ((numberWanted && m.captured(3).isEmpty()) || !isAcceptableNumber(m.captured(3))))
        why = u"bad number"_s;
    if (!why.isEmpty()) {
        std::fprintf(stderr, "tavrel-phoned: control: %s: %s\n", qPrintable(why),
                     qPrintable(line.left(80)));
        return "error " + why.toUtf8() + '\n';
    }
    emit happened(kind, m.captured(2).toInt(), m.captured(3));
    return "ok\n";
}
