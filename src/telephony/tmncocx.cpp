#include "tmncocx.h"

#include <QEventLoop>
#include <QTcpSocket>

using namespace Qt::StringLiterals;

namespace {
constexpr int ConnectWaitMs = 3000;
} // namespace

TMNC_OCX::TMNC_OCX(QObject *parent)
    : QObject(parent)
{
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (m_wanted && !m_greeted)
            startSocket();
    });
}

TMNC_OCX::~TMNC_OCX()
{
    // Whoever listened may be half gone already: no more news.
    blockSignals(true);
    DisconnectServer();
}

bool TMNC_OCX::parseHost(const QString &text, QString *host, quint16 *port, quint16 defaultPort)
{
    const QString t = text.trimmed();
    *port = defaultPort;
    auto portOf = [port](QStringView digits) {
        bool ok = false;
        const uint p = digits.toUInt(&ok);
        if (!ok || p > 65535)
            return false;
        *port = quint16(p);
        return true;
    };
    if (t.startsWith(u'[')) {
        // "[::1]:6130", an IPv6 address with a port.
        const int close = t.indexOf(u']');
        if (close < 0 || (close + 1 < t.size() && t.at(close + 1) != u':'))
            return false;
        *host = t.mid(1, close - 1);
        if (close + 1 < t.size() && !portOf(QStringView(t).mid(close + 2)))
            return false;
        return !host->isEmpty();
    }
    const int colon = t.lastIndexOf(u':');
    if (colon == 0)
        return false; // a port without a host
    // An IPv6 address without brackets has colons of its own: no port.
    if (colon > 0 && t.count(u':') == 1) {
        if (!portOf(QStringView(t).mid(colon + 1)))
            return false;
        *host = t.left(colon);
    } else {
        *host = t;
    }
    return !host->isEmpty();
}

short TMNC_OCX::ConnectServer(const QString &host)
{
    DisconnectServer();
    if (!parseHost(host, &m_host, &m_port) || m_port == 0)
        return 0;
    m_wanted = true;
    // The answer is awaited here, the program going on knowing it; windows
    // still paint meanwhile.
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    connect(this, &TMNC_OCX::connectionChanged, &wait, &QEventLoop::quit);
    startSocket();
    connect(m_socket, &QTcpSocket::errorOccurred, &wait, &QEventLoop::quit);
    connect(m_socket, &QTcpSocket::disconnected, &wait, &QEventLoop::quit);
    limit.start(ConnectWaitMs);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (!m_greeted && m_socket && m_socket->state() != QAbstractSocket::UnconnectedState) {
        m_socket->abort(); // no greeting in time: not taken as connected
        lost();
    }
    return m_greeted ? 1 : 0;
}

void TMNC_OCX::DisconnectServer()
{
    m_wanted = false;
    m_retry.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    linkDown();
}

void TMNC_OCX::linkDown()
{
    const bool could = canDial();
    const bool was = m_greeted;
    m_greeted = false;
    m_serverDials = false;
    if (could)
        emit canDialChanged(false);
    if (was)
        emit connectionChanged(false);
}

void TMNC_OCX::startSocket()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket->deleteLater();
    }
    m_skipping = false;
    m_socket = new QTcpSocket(this);
    connect(m_socket, &QTcpSocket::readyRead, this, &TMNC_OCX::readLines);
    connect(m_socket, &QTcpSocket::disconnected, this, &TMNC_OCX::lost);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TMNC_OCX::lost);
    m_socket->connectToHost(m_host, m_port);
}

void TMNC_OCX::setRetryInterval(int ms)
{
    m_retryMs = ms;
    if (m_retry.isActive())
        m_retry.start(ms); // a waiting retry comes at the new pace
}

void TMNC_OCX::lost()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        return; // an error the link survived
    linkDown();
    if (m_wanted && m_retryMs > 0 && !m_retry.isActive())
        m_retry.start(m_retryMs);
}

void TMNC_OCX::readLines()
{
    while (m_socket && m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine(LineEvent::MaxLineBytes + 2);
        const bool whole = line.endsWith('\n');
        if (m_skipping || !whole) {
            // Longer than any event: dropped up to its end.
            if (!m_skipping)
                qWarning("telephone server sent an oversized line; dropped");
            m_skipping = !whole;
            continue;
        }
        handleLine(line);
    }
    if (m_socket && !m_socket->canReadLine() &&
        m_socket->bytesAvailable() > LineEvent::MaxLineBytes) {
        qWarning("telephone server sent an oversized line; dropped");
        m_socket->readAll();
        m_skipping = true;
    }
}

void TMNC_OCX::handleLine(const QByteArray &line)
{
    if (!m_greeted) {
        if (line.trimmed() == LineEvent::Greeting) {
            m_greeted = true;
            m_socket->write("FOLLOW " + QByteArray::number(m_chanel) + '\n');
            emit connectionChanged(true);
        } else {
            qWarning("not a telephone server: %s", line.left(80).trimmed().constData());
            m_socket->abort();
        }
        return;
    }
    if (line.startsWith("EVENT ")) {
        LineEvent event;
        QString error;
        if (LineEvent::fromWire(line, &event, &error))
            raise(event);
        else
            qWarning("telephone server: %s", qPrintable(error));
        return;
    }
    const QByteArray text = line.trimmed();
    if (text == "CAN dial")
        setServerDials(true);
    else if (text == "DIAL ok")
        emit dialAnswered({});
    else if (text.startsWith("DIAL error "))
        emit dialAnswered(QString::fromUtf8(text.mid(11)));
    // Anything else is from a newer server and not for us.
}

void TMNC_OCX::setServerDials(bool dials)
{
    const bool could = canDial();
    m_serverDials = dials;
    if (canDial() != could)
        emit canDialChanged(canDial());
}

void TMNC_OCX::setChanel(int line)
{
    const bool could = canDial();
    m_chanel = line;
    if (m_greeted && m_socket)
        m_socket->write("FOLLOW " + QByteArray::number(m_chanel) + '\n');
    if (canDial() != could)
        emit canDialChanged(canDial());
}

bool TMNC_OCX::Dial(const QString &number)
{
    const QByteArray text = number.toUtf8();
    if (!canDial() || text.isEmpty() || text.contains('\n') || text.contains('\r') ||
        text.size() > LineEvent::MaxNumberLength)
        return false;
    m_socket->write("DIAL " + text + '\n');
    return true;
}

void TMNC_OCX::raise(const LineEvent &e)
{
    if (m_chanel != 0 && e.line != m_chanel)
        return;
    // Raised from the event loop, not from inside the socket's reading: a
    // handler may open a modal window, whose loop must go on raising the
    // events that follow (the socket does not report new data to a reader
    // it is still inside).
    QMetaObject::invokeMethod(
        this, [this, e] { deliver(e); }, Qt::QueuedConnection);
}

void TMNC_OCX::deliver(const LineEvent &e)
{
    const QString line = QString::number(e.line);
    const QString time = e.time.toString(u"yyyy-MM-dd HH:mm:ss"_s);
    switch (e.kind) {
    case LineEvent::Kind::CallIn:
        emit OnCallIn(line, e.number, e.callId);
        break;
    case LineEvent::Kind::CallOut:
        emit OnCallOut(line, e.number, e.callId);
        break;
    case LineEvent::Kind::HookOff:
        emit OnHookOff(line, time, e.callId);
        break;
    case LineEvent::Kind::HookOn:
        emit OnHookOn(line, time, e.callId);
        break;
    case LineEvent::Kind::NoAnswer:
        emit OnNoAnswer(line, e.callId);
        break;
    }
}
