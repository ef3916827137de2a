// tavrel-phoned: the telephone server the desktops connect to.

#include "controlsource.h"
#include "phoneserver.h"
#include "telephony/tmncocx.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <cstdio>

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
    if (!server.listen(address, port, &error) || !source.start(&error)) {
        std::fprintf(stderr, "tavrel-phoned: %s\n", qPrintable(error));
        return 1;
    }
    std::fprintf(stderr, "tavrel-phoned: listening on %s:%u\n", qPrintable(address.toString()),
                 unsigned(server.port()));
    return QCoreApplication::exec();
}
