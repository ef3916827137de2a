// tavrel-phoned: the telephone server the desktops connect to.

#include "controlsource.h"
#include "ncidsource.h"
#include "phoneserver.h"
#include "telephony/tmncocx.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"tavrel-phoned"_s);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"Telephone server: reports the line events of its sources to every connected Tavrel."_s);
    parser.addHelpOption();
    const QCommandLineOption listen(
        u"listen"_s,
        u"Address and port the desktops connect to (default 127.0.0.1:%1)."_s.arg(
            LineEvent::DefaultPort),
        u"HOST:PORT"_s, u"127.0.0.1:%1"_s.arg(LineEvent::DefaultPort));
    const QCommandLineOption control(u"control"_s,
                                     u"Name or path of the local control socket tavrel-phone "
                                     "uses (default %1)."_s.arg(ControlSource::defaultName()),
                                     u"NAME"_s, ControlSource::defaultName());
    parser.addOption(listen);
    parser.addOption(control);

    // NCID: the calls of a caller-ID modem an NCID server serves.
    const QCommandLineOption ncid(
        u"ncid"_s,
        u"Follow the NCID server at HOST[:PORT] (default port %1): the calls of the "
        "caller-ID modem it serves become line events."_s.arg(NcidSource::DefaultPort),
        u"HOST[:PORT]"_s);
    const QCommandLineOption ncidLine(
        u"ncid-line"_s,
        u"Report calls on the NCID line LABEL as line N; repeatable. Without one, a LINE "
        "that is a number is that line, any other line 1."_s,
        u"LABEL=N"_s);
    parser.addOptions({ncid, ncidLine});

    parser.process(app);

    QString host;
    quint16 port = 0;
    QHostAddress address;
    if (!TMNC_OCX::parseHost(parser.value(listen), &host, &port) ||
        !address.setAddress(host == u"localhost"_s ? u"127.0.0.1"_s : host)) {
        std::fprintf(stderr, "tavrel-phoned: --listen wants HOST:PORT, an address and a port\n");
        return 2;
    }
    PhoneServer server;
    ControlSource source(parser.value(control));
    server.addSource(&source);
    QString error;

    // NCID: a wrong configuration stops the server before it takes the
    // control socket of one already running; a server not up yet does not.
    std::unique_ptr<NcidSource> ncidSource;
    if (parser.isSet(ncid) || parser.isSet(ncidLine)) {
        ncidSource = std::make_unique<NcidSource>(parser.value(ncid), parser.values(ncidLine));
        server.addSource(ncidSource.get());
        if (!ncidSource->start(&error)) {
            std::fprintf(stderr, "tavrel-phoned: %s\n", qPrintable(error));
            return 2;
        }
    }

    if (!server.listen(address, port, &error) || !source.start(&error)) {
        std::fprintf(stderr, "tavrel-phoned: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "tavrel-phoned: listening on %s:%u\n", qPrintable(address.toString()),
                 unsigned(server.port()));
    return QCoreApplication::exec();
}
