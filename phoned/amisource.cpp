#include "amisource.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTcpSocket>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {
constexpr int PingEveryMs = 20000;
constexpr int SilenceLimitMs = 60000; // no answer to two pings: the link is dead
constexpr int DialAnswerMs = 10000;
constexpr int MaxMessageLines = 256;
const QString LoginId = u"tavrel-login"_s;
const QString PingId = u"tavrel-ping"_s;
} // namespace

AmiSource::AmiSource(const QString &host, quint16 port, const QString &user, const QString &secret,
                     QObject *parent)
    : EventSource(parent)
    , m_host(host)
    , m_port(port)
    , m_user(user)
    , m_secret(secret)
    , m_idPrefix(u"tavrel-"_s + QString::number(QDateTime::currentMSecsSinceEpoch(), 36))
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &AmiSource::connectNow);
    m_handshake.setSingleShot(true);
    connect(&m_handshake, &QTimer::timeout, this, [this] {
        lost(m_greeted ? u"the PBX did not answer the login"_s : u"the PBX did not greet"_s);
    });
    connect(&m_ping, &QTimer::timeout, this, [this] {
        if (m_heard.elapsed() > SilenceLimitMs)
            lost(u"the PBX stopped answering"_s);
        else
            send({{u"Action"_s, u"Ping"_s}, {u"ActionID"_s, PingId}});
    });
}

void AmiSource::setRetryDelays(int firstMs, int lastMs)
{
    m_firstDelayMs = m_delayMs = firstMs;
    m_lastDelayMs = lastMs;
}

bool AmiSource::readSecretFile(const QString &path, QString *secret, QString *error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        *error = u"secret file %1: not found"_s.arg(path);
        return false;
    }
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    if (info.permissions() & others) {
        *error =
            u"secret file %1: others may read it; make it its owner's only (chmod 600 %1)"_s.arg(
                path);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"secret file %1: %2"_s.arg(path, file.errorString());
        return false;
    }
    *secret = QString::fromUtf8(file.readLine(MaxLineBytes)).trimmed();
    if (!isSafeValue(*secret)) {
        *error = u"secret file %1: the first line holds no usable secret"_s.arg(path);
        return false;
    }
    return true;
}

bool AmiSource::isSafeValue(const QString &value)
{
    if (value.isEmpty() || value.size() > 256)
        return false;
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    }
    return true;
}

bool AmiSource::checkConfiguration(QString *error) const
{
    if (!isSafeValue(m_user) || !isSafeValue(m_secret)) {
        *error = u"ami: a user name and a secret are needed"_s;
        return false;
    }
    if (!isSafeValue(m_channel) || !m_channel.contains(u"{line}"_s) || !isSafeValue(m_context)) {
        *error = u"ami: the channel template must hold {line}, and a context is needed"_s;
        return false;
    }
    return true;
}

bool AmiSource::start(QString *error)
{
    if (!checkConfiguration(error))
        return false;
    connectNow();
    return true;
}

void AmiSource::note(const QString &text) const
{
    // What the PBX sent is shown, but never as control characters.
    QString shown = text;
    for (QChar &c : shown) {
        if (!c.isPrint())
            c = u'?';
    }
    std::fprintf(stderr, "tavrel-phoned: ami %s:%u: %s\n", qPrintable(m_host), unsigned(m_port),
                 qPrintable(shown));
}

void AmiSource::connectNow()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_greeted = m_loggedIn = m_skipping = false;
    m_message.clear();
    m_socket = new QTcpSocket(this);
    m_socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &AmiSource::readLines);
    connect(m_socket, &QTcpSocket::disconnected, this,
            [this] { lost(u"the PBX closed the connection"_s); });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (m_socket && m_socket->state() != QAbstractSocket::ConnectedState)
            lost(m_socket->errorString());
    });
    m_heard.start();
    // A PBX that takes the connection but neither greets nor answers the
    // login is as good as none.
    m_handshake.start(m_handshakeMs);
    m_socket->connectToHost(m_host, m_port);
}

void AmiSource::lost(const QString &why)
{
    if (!m_socket)
        return;
    m_socket->disconnect(this);
    m_socket->abort();
    m_socket->deleteLater();
    m_socket = nullptr;
    m_ping.stop();
    m_handshake.stop();
    note(why + u"; trying again in %1 s"_s.arg(m_delayMs / 1000.0));
    if (m_loggedIn)
        report(m_calls.endAll());
    m_greeted = m_loggedIn = false;
    const auto dials = std::exchange(m_pendingDials, {});
    for (const PendingDial &dial : dials)
        dial.done(u"lost the link to the PBX"_s);
    m_retry.start(m_delayMs);
    m_delayMs = std::min(m_delayMs * 2, m_lastDelayMs);
}

void AmiSource::send(const QList<std::pair<QString, QString>> &action)
{
    QByteArray text;
    for (const auto &[key, value] : action)
        text += key.toUtf8() + ": " + value.toUtf8() + "\r\n";
    m_socket->write(text + "\r\n");
}

void AmiSource::readLines()
{
    while (m_socket && m_socket->canReadLine()) {
        m_heard.start();
        const QByteArray raw = m_socket->readLine(MaxLineBytes + 2);
        const bool whole = raw.endsWith('\n');
        if (m_skipping || !whole) {
            if (!m_skipping)
                note(u"oversized line dropped"_s);
            m_skipping = !whole;
            continue;
        }
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!m_greeted) {
            if (!line.startsWith(u"Asterisk Call Manager/"_s))
                return lost(u"not an Asterisk manager interface: "_s + line.left(80));
            m_greeted = true;
            send({{u"Action"_s, u"Login"_s},
                  {u"ActionID"_s, LoginId},
                  {u"Username"_s, m_user},
                  {u"Secret"_s, m_secret},
                  {u"Events"_s, u"call"_s}});
            continue;
        }
        if (line.isEmpty()) {
            const AmiMessage message = std::exchange(m_message, {});
            if (!message.isEmpty())
                handle(message);
            continue;
        }
        const int colon = line.indexOf(u':');
        if (colon < 1 || m_message.size() >= MaxMessageLines) {
            note(u"garbled line dropped: "_s + line.left(80));
            continue;
        }
        m_message.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    if (m_socket && !m_socket->canReadLine() && m_socket->bytesAvailable() > MaxLineBytes) {
        note(u"oversized line dropped"_s);
        m_socket->readAll();
        m_skipping = true;
    }
}

void AmiSource::handle(const AmiMessage &message)
{
    const QString actionId = message.value(u"ActionID"_s);
    if (message.contains(u"Response"_s)) {
        if (actionId == LoginId)
            loginAnswered(message);
        else if (m_pendingDials.contains(actionId))
            dialAnswered(actionId, message);
        return;
    }
    if (m_loggedIn && message.contains(u"Event"_s))
        report(m_calls.take(message));
}

void AmiSource::loginAnswered(const AmiMessage &message)
{
    if (message.value(u"Response"_s) != u"Success"_s) {
        // Not the secret: that is never written anywhere.
        return lost(u"login as %1 refused: %2"_s.arg(
            m_user, message.value(u"Message"_s, u"no reason given"_s)));
    }
    m_loggedIn = true;
    m_handshake.stop();
    m_delayMs = m_firstDelayMs;
    m_ping.start(PingEveryMs);
    note(u"logged in as "_s + m_user);
}

void AmiSource::dial(int line, const QString &number, const DialDone &done)
{
    if (!m_loggedIn)
        return done(u"not connected to the PBX"_s);
    const QString actionId = u"%1-dial-%2"_s.arg(m_idPrefix).arg(++m_serial);
    // The channel of the phone we ring gets an id of ours, so its events
    // tell the call dialled from Tavrel.
    const QString uniqueId = u"%1-call-%2"_s.arg(m_idPrefix).arg(m_serial);
    QString channel = m_channel;
    channel.replace(u"{line}"_s, QString::number(line));
    m_calls.expectDial(uniqueId, line, number);
    m_pendingDials.insert(actionId, {uniqueId, done});
    send({{u"Action"_s, u"Originate"_s},
          {u"ActionID"_s, actionId},
          {u"ChannelId"_s, uniqueId},
          {u"Channel"_s, channel},
          {u"Context"_s, m_context},
          {u"Exten"_s, number},
          {u"Priority"_s, u"1"_s},
          // The phone shows the number it is connecting to; the far end
          // sees the extension, as on any call from it.
          {u"CallerID"_s, u"\"%1\" <%2>"_s.arg(number).arg(line)},
          {u"Async"_s, u"true"_s}});
    QTimer::singleShot(DialAnswerMs, this, [this, actionId] {
        if (const auto it = m_pendingDials.constFind(actionId); it != m_pendingDials.cend()) {
            const DialDone done = it->done;
            m_calls.forgetDial(it->uniqueId);
            m_pendingDials.erase(it);
            done(u"the PBX did not answer"_s);
        }
    });
}

void AmiSource::dialAnswered(const QString &actionId, const AmiMessage &message)
{
    const PendingDial dial = m_pendingDials.take(actionId);
    if (message.value(u"Response"_s) == u"Success"_s)
        return dial.done({});
    m_calls.forgetDial(dial.uniqueId);
    dial.done(u"the PBX refused: "_s + message.value(u"Message"_s, u"no reason given"_s));
}

void AmiSource::report(const QList<AmiCalls::Happened> &happened)
{
    for (const AmiCalls::Happened &h : happened) {
        if (!isAcceptableNumber(h.number)) {
            note(u"unusable number dropped on line %1"_s.arg(h.line));
            emit this->happened(h.kind, h.line, QString());
            continue;
        }
        emit this->happened(h.kind, h.line, h.number);
    }
}
