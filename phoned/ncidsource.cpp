#include "ncidsource.h"

#include "telephony/tmncocx.h"
#include "version.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

using namespace Qt::StringLiterals;

// The NCID side, as its API describes it: the server greets with a "200"
// line and its API version ("210 API: 1.12 Feature Set 1 2 3 4"), sends its
// call log and options, and ends the start-up with "300 End of connection
// startup". Then a line for each thing that happens, of field pairs:
//
//   CID: *DATE*03032022*TIME*0935*LINE*POTS*NMBR*4075550000*NAME*JOHN DOE*
//   CIDINFO: *LINE*POTS*RING*0*TIME*09:35:20*
//   END: *HTYPE*BYE*DATE*03032022*...*CTYPE*IN*LINE*POTS*NMBR*4075550000*
//
// The pairs come in any order; labels and line types not known here are
// skipped.

namespace {

// A client may probe a server it has not heard from for 15 minutes with an
// empty line, which has no answer: a dead link shows as an error. A server
// that offers feature set 4 answers "REQ: YO" with "ACK: REQ YO".
constexpr auto Probe = "\n";
constexpr auto ProbeYo = "REQ: YO\n";

// TCP keep-alive: a server that vanished without closing the connection
// (switched off, unplugged) is noticed after some two minutes of silence.
constexpr int KeepIdleSeconds = 60;
constexpr int KeepIntervalSeconds = 15;
constexpr int KeepProbes = 4;

QByteArray printable(const QByteArray &line)
{
    QByteArray shown = line.left(80).trimmed();
    for (char &c : shown) {
        if (uchar(c) < 0x20 || c == 0x7f)
            c = '?';
    }
    return QString::fromUtf8(shown).toUtf8(); // what is no UTF-8 shows as such
}

// "*LINE*POTS*RING*0*" → {LINE: POTS, RING: 0}; the first of a label counts.
QHash<QByteArray, QByteArray> fieldsOf(const QByteArray &rest)
{
    QByteArray text = rest.trimmed();
    qsizetype start = 0;
    while (start < text.size() && text[start] == '*')
        ++start;
    const QList<QByteArray> parts = text.mid(start).split('*');
    QHash<QByteArray, QByteArray> fields;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QByteArray label = parts[i].trimmed();
        if (!fields.contains(label))
            fields.insert(label, parts[i + 1].trimmed());
    }
    return fields;
}

bool decode(const QByteArray &bytes, QString *text)
{
    *text = QString::fromUtf8(bytes);
    return text->toUtf8() == bytes;
}

// What NCID puts in NMBR when the caller gave no number; RING when the
// caller ID never came.
bool isWithheld(const QString &number)
{
    static const QStringList forms{u"-"_s,         u"OUT-OF-AREA"_s, u"PRIVATE"_s,
                                   u"ANONYMOUS"_s, u"NO-NUMBER"_s,   u"RING"_s};
    return number.isEmpty() || forms.contains(number, Qt::CaseInsensitive);
}

void keepAlive(QTcpSocket *socket)
{
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
#ifdef Q_OS_LINUX
    // The system's own keep-alive waits two hours before its first probe.
    const int fd = int(socket->socketDescriptor());
    const int idle = KeepIdleSeconds, interval = KeepIntervalSeconds, probes = KeepProbes;
    // Unacknowledged data (a probe line) gives up as soon.
    const unsigned userTimeoutMs = 1000u * (idle + interval * probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeoutMs, sizeof userTimeoutMs);
#endif
}

QString seconds(int ms)
{
    return QString::number(ms / 1000.0);
}

} // namespace

NcidSource::NcidSource(const QString &server, const QStringList &lineLabels, QObject *parent)
    : EventSource(parent)
    , m_serverText(server)
    , m_labelSpecs(lineLabels)
{
    m_retry.setSingleShot(true);
    m_idle.setSingleShot(true);
    m_answer.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &NcidSource::connectToServer);
    connect(&m_idle, &QTimer::timeout, this, &NcidSource::probe);
    connect(&m_answer, &QTimer::timeout, this, [this] { linkDown(u"no answer to REQ: YO"_s); });
}

NcidSource::~NcidSource()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

bool NcidSource::start(QString *error)
{
    // A colon left in the host is a port with nothing before it, unless the
    // host is an IPv6 address.
    if (!TMNC_OCX::parseHost(m_serverText, &m_host, &m_port, DefaultPort) || m_port == 0 ||
        (m_host.contains(u':') && QHostAddress(m_host).isNull())) {
        *error = u"--ncid wants HOST[:PORT], not \"%1\""_s.arg(m_serverText);
        return false;
    }
    static const QRegularExpression lineNumber(u"^[0-9]{1,6}$"_s);
    for (const QString &spec : m_labelSpecs) {
        const qsizetype eq = spec.lastIndexOf(u'=');
        const QString number = eq < 0 ? QString() : spec.mid(eq + 1).trimmed();
        if (!lineNumber.match(number).hasMatch() || number.toInt() < 1) {
            *error = u"--ncid-line wants LABEL=N, N a line from 1, not \"%1\""_s.arg(spec);
            return false;
        }
        m_labels.insert(spec.left(eq).trimmed(), number.toInt());
    }
    m_delayMs = m_firstDelayMs;
    connectToServer();
    return true;
}

void NcidSource::setRetryDelays(int firstMs, int maxMs)
{
    m_firstDelayMs = firstMs;
    m_maxDelayMs = maxMs;
    m_delayMs = firstMs;
}

void NcidSource::setProbeTimes(int idleMs, int answerMs)
{
    m_idleMs = idleMs;
    m_answerMs = answerMs;
}

void NcidSource::note(const QString &text, const QByteArray &line)
{
    if (line.isEmpty())
        std::fprintf(stderr, "tavrel-phoned: ncid: %s\n", qPrintable(text));
    else
        std::fprintf(stderr, "tavrel-phoned: ncid: %s: %s\n", qPrintable(text),
                     printable(line).constData());
}

void NcidSource::connectToServer()
{
    m_socket = new QTcpSocket(this);
    m_greeted = m_live = m_askYo = m_skipping = false;
    connect(m_socket, &QTcpSocket::connected, this, &NcidSource::linkUp);
    connect(m_socket, &QTcpSocket::readyRead, this, &NcidSource::readLines);
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        readLines(); // what came before the end still counts
        linkDown(u"the server closed the connection"_s);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        if (!m_socket || m_socket->state() == QAbstractSocket::ConnectedState)
            return; // an error the link survived
        const QString why = m_socket->errorString();
        readLines();
        linkDown(why);
    });
    m_socket->connectToHost(m_host, m_port);
}

void NcidSource::linkUp()
{
    keepAlive(m_socket);
    m_idle.start(m_idleMs);
}

void NcidSource::linkDown(const QString &why)
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    m_idle.stop();
    m_answer.stop();

    // Desktops would show the line busy until a hang-up that is not coming.
    const QList<int> lines = m_calls.keys();
    for (const int line : lines)
        endCall(line, Ending::Unknown);

    const QString where = u"%1:%2"_s.arg(m_host).arg(m_port);
    if (m_greeted)
        note(u"lost %1: %2; connecting again in %3 s"_s.arg(where, why, seconds(m_delayMs)));
    else if (why != m_lastFailure)
        note(u"cannot follow %1: %2; trying again every %3 s at most"_s.arg(where, why,
                                                                            seconds(m_maxDelayMs)));
    m_lastFailure = m_greeted ? QString() : why;
    m_greeted = m_live = false;
    m_retry.start(m_delayMs);
    m_delayMs = qMin(m_delayMs * 2, m_maxDelayMs);
}

void NcidSource::probe()
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (m_askYo) {
        m_socket->write(ProbeYo);
        m_answer.start(m_answerMs);
    } else {
        // No answer comes; a dead link shows as an error on the socket.
        m_socket->write(Probe);
        m_idle.start(m_idleMs);
    }
}

void NcidSource::readLines()
{
    if (!m_socket)
        return;
    if (m_socket->bytesAvailable() > 0) {
        m_answer.stop(); // any word from the server will do
        m_idle.start(m_idleMs);
    }
    while (m_socket && m_socket->canReadLine()) {
        const QByteArray line = m_socket->readLine(LineEvent::MaxLineBytes + 2);
        const bool whole = line.endsWith('\n');
        if (m_skipping || !whole) {
            if (!m_skipping)
                note(u"oversized line dropped"_s, line);
            m_skipping = !whole;
            continue;
        }
        handleLine(line);
    }
    if (m_socket && !m_socket->canReadLine() &&
        m_socket->bytesAvailable() > LineEvent::MaxLineBytes) {
        if (!m_skipping)
            note(u"oversized line dropped"_s, m_socket->peek(80));
        m_socket->readAll();
        m_skipping = true;
    }
}

void NcidSource::handleLine(const QByteArray &raw)
{
    const QByteArray line = raw.trimmed();
    if (!m_greeted) {
        if (!line.startsWith("200 ")) {
            linkDown(
                u"not an NCID server, it said \"%1\""_s.arg(QString::fromUtf8(printable(line))));
            return;
        }
        m_greeted = true;
        m_delayMs = m_firstDelayMs;
        m_lastFailure.clear();
        note(u"connected to %1:%2 (%3)"_s.arg(m_host).arg(m_port).arg(
            QString::fromUtf8(printable(line.mid(4)))));
        return;
    }
    if (line.isEmpty())
        return;
    if (!m_live) {
        // Start-up: history and options, never events.
        if (line.startsWith("210 ")) {
            static const QRegularExpression sets(u"Feature Set ([0-9 ]+)"_s);
            const QString features = sets.match(QString::fromLatin1(line)).captured(1);
            m_askYo = features.split(u' ', Qt::SkipEmptyParts).contains(u"4"_s);
            // The server waits a moment after the 210 line for these. No call
            // log is wanted: it would only be skipped.
            m_socket->write("HELLO: IDENT: client tavrel-phoned " TAVREL_VERSION "\n"
                            "HELLO: CMD: no_log\n");
        } else if (line.startsWith("300")) {
            m_live = true;
        }
        return;
    }
    static const QRegularExpression typed(u"^(\\+?[A-Z][A-Z0-9]*):(.*)$|^[0-9]{3}( |$)"_s);
    const QRegularExpressionMatch m = typed.match(QString::fromLatin1(line));
    if (!m.hasMatch()) {
        note(u"not understood, dropped"_s, line);
        return;
    }
    const QByteArray type = m.captured(1).toLatin1();
    if (type == "CID" || type == "OUT" || type == "CIDINFO" || type == "END")
        handleCall(type, line.mid(type.size() + 1));
    // Other line types (messages, blocked or hung-up calls, smartphone and
    // call-waiting calls, answers to probes) are no line events.
}

int NcidSource::lineOf(const QHash<QByteArray, QByteArray> &fields) const
{
    QString label;
    decode(fields.value("LINE"), &label);
    const auto mapped = m_labels.constFind(label);
    if (mapped != m_labels.cend())
        return *mapped;
    static const QRegularExpression number(u"^[0-9]{1,6}$"_s);
    if (number.match(label).hasMatch() && label.toInt() > 0)
        return label.toInt();
    return 1;
}

void NcidSource::handleCall(const QByteArray &type, const QByteArray &rest)
{
    using Kind = LineEvent::Kind;
    const QHash<QByteArray, QByteArray> fields = fieldsOf(rest);
    const int line = lineOf(fields);
    const QByteArray whole = type + ':' + rest;

    if (type == "CID" || type == "OUT") {
        QString number;
        if (!fields.contains("NMBR")) {
            note(u"call without a number, dropped"_s, whole);
            return;
        }
        const bool utf8 = decode(fields.value("NMBR"), &number);
        const bool withheld = utf8 && isWithheld(number);
        if (withheld)
            number.clear();
        if (!utf8 || !isAcceptableNumber(number) || (type == "OUT" && withheld)) {
            note(u"bad number, call dropped"_s, whole);
            return;
        }
        // A call still open on the line missed its end.
        if (m_calls.contains(line))
            endCall(line, Ending::Unknown);
        if (type == "CID") {
            m_calls.insert(line, Call::Ringing);
            emit happened(Kind::CallIn, line, number);
        } else {
            m_calls.insert(line, Call::Outgoing);
            emit happened(Kind::HookOff, line, {});
            emit happened(Kind::CallOut, line, number);
        }
        return;
    }

    if (type == "CIDINFO") {
        bool ok = false;
        const int ring = fields.value("RING").toInt(&ok);
        if (!ok) {
            note(u"ring information not understood, dropped"_s, whole);
            return;
        }
        if (!m_calls.contains(line))
            return;
        // 0: the ringing stopped, the call taken; -1: ended before it was
        // taken; -2: ended after. Positive counts are rings; others (busy,
        // the server's own hang-up) end nothing here.
        if (ring == 0 && m_calls.value(line) == Call::Ringing) {
            m_calls.insert(line, Call::Answered);
            emit happened(Kind::HookOff, line, {});
        } else if (ring == -1) {
            endCall(line, Ending::NotAnswered);
        } else if (ring == -2) {
            endCall(line, Ending::Answered);
        }
        return;
    }

    // END: the end of a call, whatever its kind.
    if (!fields.contains("HTYPE")) {
        note(u"end of call without its kind, dropped"_s, whole);
        return;
    }
    if (!m_calls.contains(line))
        return; // ended already, by its CIDINFO line
    const QByteArray how = fields.value("HTYPE");
    endCall(line, how == "BYE"      ? Ending::Answered
                  : how == "CANCEL" ? Ending::NotAnswered
                                    : Ending::Unknown);
}

void NcidSource::endCall(int line, Ending how)
{
    using Kind = LineEvent::Kind;
    const Call call = m_calls.take(line);
    if (call != Call::Ringing) {
        emit happened(Kind::HookOn, line, {});
    } else if (how == Ending::Answered) {
        // Taken without a word of it before (gateways send no ring 0).
        emit happened(Kind::HookOff, line, {});
        emit happened(Kind::HookOn, line, {});
    } else {
        emit happened(Kind::NoAnswer, line, {});
    }
}
