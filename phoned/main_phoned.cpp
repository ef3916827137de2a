// tavrel-phoned: the telephone server the desktops connect to.

#include "amisource.h"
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
    const QCommandLineOption allow(
        u"allow"_s,
        u"A network desktops may connect from, as an address with an optional /bits "
        "(repeatable; default loopback only)."_s,
        u"CIDR"_s);
    const QCommandLineOption ami(
        u"ami"_s,
        u"Follow an Asterisk PBX through its manager interface (default port %1)."_s.arg(
            AmiSource::DefaultPort),
        u"HOST[:PORT]"_s);
    const QCommandLineOption amiUser(u"ami-user"_s, u"The manager user."_s, u"USER"_s);
    const QCommandLineOption amiSecretFile(
        u"ami-secret-file"_s, u"A file only its owner may read holding the manager secret."_s,
        u"FILE"_s);
    const QCommandLineOption amiChannel(
        u"ami-channel"_s,
        u"The channel a dial rings, {line} standing for the extension (default PJSIP/{line})."_s,
        u"TEMPLATE"_s, u"PJSIP/{line}"_s);
    const QCommandLineOption amiContext(
        u"ami-context"_s,
        u"The dialplan context a dialled number goes through (default from-internal)."_s,
        u"CONTEXT"_s, u"from-internal"_s);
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
    parser.addOptions({listen, control, allow, ami, amiUser, amiSecretFile, amiChannel, amiContext,
                       ncid, ncidLine});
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
    if (parser.isSet(allow)) {
        QList<PhoneServer::Subnet> allowed;
        for (const QString &text : parser.values(allow)) {
            const PhoneServer::Subnet subnet = QHostAddress::parseSubnet(text);
            if (subnet.first.isNull()) {
                std::fprintf(stderr,
                             "tavrel-phoned: --allow wants an address or a network, "
                             "such as 192.168.1.0/24: %s\n",
                             qPrintable(text));
                return 2;
            }
            allowed.append(subnet);
        }
        server.setAllowed(allowed);
    }
    QList<EventSource *> sources;
    auto *controlSource = new ControlSource(parser.value(control), &server);
    controlSource->setDialer(
        [&server](int line, const QString &number, const EventSource::DialDone &done) {
            server.dial(line, number, done);
        });
    sources.append(controlSource);
    QString error;
    if (parser.isSet(ami)) {
        QString amiHost;
        quint16 amiPort = 0;
        QString secret;
        if (!TMNC_OCX::parseHost(parser.value(ami), &amiHost, &amiPort, AmiSource::DefaultPort)) {
            std::fprintf(stderr, "tavrel-phoned: --ami wants HOST[:PORT]\n");
            return 2;
        }
        if (!parser.isSet(amiUser) || !parser.isSet(amiSecretFile)) {
            std::fprintf(stderr, "tavrel-phoned: --ami needs --ami-user and --ami-secret-file\n");
            return 2;
        }
        if (!AmiSource::readSecretFile(parser.value(amiSecretFile), &secret, &error)) {
            std::fprintf(stderr, "tavrel-phoned: %s\n", qPrintable(error));
            return 2;
        }
        auto *source = new AmiSource(amiHost, amiPort, parser.value(amiUser), secret, &server);
        source->setChannelTemplate(parser.value(amiChannel));
        source->setContext(parser.value(amiContext));
        if (!source->checkConfiguration(&error)) {
            std::fprintf(stderr, "tavrel-phoned: %s\n", qPrintable(error));
            return 2;
        }
        sources.append(source);
    }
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

    if (!server.listen(address, port, &error)) {
        std::fprintf(stderr, "tavrel-phoned: %s\n", qPrintable(error));
        return 1;
    }
    for (EventSource *source : std::as_const(sources)) {
        server.addSource(source);
        if (!source->start(&error)) {
            std::fprintf(stderr, "tavrel-phoned: %s\n", qPrintable(error));
            return 1;
        }
    }
    const QString shown = address.protocol() == QAbstractSocket::IPv6Protocol
                              ? u'[' + address.toString() + u']'
                              : address.toString();
    std::fprintf(stderr, "tavrel-phoned: listening on %s:%u\n", qPrintable(shown),
                 unsigned(server.port()));
    return QCoreApplication::exec();
}
