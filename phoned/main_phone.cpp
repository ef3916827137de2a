// tavrel-phone: drives tavrel-phoned's control socket (callin, callout,
// hookoff, hookon, noanswer), asks it to dial (dial) and watches what a
// desktop receives (monitor).

#include "controlsource.h"
#include "telephony/lineevent.h"
#include "telephony/tmncocx.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QLocalSocket>
#include <QTcpSocket>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "tavrel-phone: %s\n", qPrintable(message));
    return 1;
}

int inject(const QString &controlName, const QString &kind, int line, const QString &number)
{
    // One command is one line: a number may not start another.
    for (const QChar c : number) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return fail(u"the number holds a control character"_s);
    }
    QLocalSocket socket;
    socket.connectToServer(controlName);
    if (!socket.waitForConnected(3000))
        return fail(u"no telephone server at %1: %2"_s.arg(controlName, socket.errorString()));
    QString command = kind + u' ' + QString::number(line);
    if (!number.isEmpty())
        command += u' ' + number;
    socket.write(command.toUtf8() + '\n');
    // A dial is answered once the telephone system took it.
    const int waitMs = kind == u"dial"_s ? 15000 : 3000;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(waitMs))
            return fail(u"the telephone server did not answer"_s);
    }
    const QByteArray answer = socket.readLine().trimmed();
    if (answer != "ok")
        return fail(QString::fromUtf8(answer));
    return 0;
}

int monitor(const QString &hostText, int line)
{
    QString host;
    quint16 port = 0;
    if (!TMNC_OCX::parseHost(hostText, &host, &port))
        return fail(u"--host wants HOST[:PORT]"_s);
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(3000))
        return fail(u"cannot connect to %1:%2: %3"_s.arg(host).arg(port).arg(socket.errorString()));
    bool greeted = false;
    for (;;) {
        while (socket.canReadLine()) {
            const QByteArray text = socket.readLine(LineEvent::MaxLineBytes + 2);
            if (!greeted) {
                if (text.trimmed() != LineEvent::Greeting)
                    return fail(u"not a telephone server"_s);
                greeted = true;
                continue;
            }
            LineEvent event;
            QString error;
            if (!LineEvent::fromWire(text, &event, &error)) {
                std::fprintf(stderr, "tavrel-phone: %s\n", qPrintable(error));
                continue;
            }
            if (line != 0 && event.line != line)
                continue;
            std::printf("%s\n", event.monitorText().toUtf8().constData());
            std::fflush(stdout);
        }
        if (socket.state() != QAbstractSocket::ConnectedState)
            return fail(u"the telephone server closed the connection"_s);
        socket.waitForReadyRead(-1);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tavrel-phone"_s);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Reports line events to tavrel-phoned, asks it to dial, or prints the events a "
        "desktop receives.\n"
        "  callin NUMBER | callout NUMBER | hookoff | hookon | noanswer   [--line L]\n"
        "  dial NUMBER --line L\n"
        "  monitor [--host HOST:PORT] [--line L]"_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"command"_s,
                                 u"callin, callout, hookoff, hookon, noanswer, dial or monitor"_s);
    parser.addPositionalArgument(u"number"_s, u"the number, for callin, callout and dial"_s,
                                 u"[number]"_s);
    const QCommandLineOption lineOption(u"line"_s, u"The line (default 1; for monitor 0, all)."_s,
                                        u"L"_s);
    const QCommandLineOption hostOption(
        u"host"_s, u"The telephone server (default 127.0.0.1:%1)."_s.arg(LineEvent::DefaultPort),
        u"HOST:PORT"_s, u"127.0.0.1:%1"_s.arg(LineEvent::DefaultPort));
    const QCommandLineOption controlOption(
        u"control"_s,
        u"The server's control socket (default %1)."_s.arg(ControlSource::defaultName()), u"NAME"_s,
        ControlSource::defaultName());
    parser.addOption(lineOption);
    parser.addOption(hostOption);
    parser.addOption(controlOption);
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    bool lineOk = true;
    const int line = parser.isSet(lineOption) ? parser.value(lineOption).toInt(&lineOk)
                                              : (command == u"monitor"_s ? 0 : 1);
    if (!lineOk || line < 0 || (line == 0 && command != u"monitor"_s))
        return fail(u"--line wants a line number"_s);
    // Dialling rings a telephone: which one is never guessed.
    if (command == u"dial"_s && !parser.isSet(lineOption))
        return fail(u"dial wants the line to ring: --line L"_s);
    if (command == u"monitor"_s)
        return monitor(parser.value(hostOption), line);
    LineEvent::Kind kind;
    const bool dialing = command == u"dial"_s;
    if (!dialing && !LineEvent::kindFromName(command, &kind))
        parser.showHelp(2);
    const bool numbered =
        dialing || kind == LineEvent::Kind::CallIn || kind == LineEvent::Kind::CallOut;
    if (numbered != (args.size() == 2))
        return fail(numbered ? u"%1 wants a number"_s.arg(command)
                             : u"%1 takes no number"_s.arg(command));
    return inject(parser.value(controlOption), command, line, args.value(1));
}
