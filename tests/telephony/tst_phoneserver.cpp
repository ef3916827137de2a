#include "controlsource.h"
#include "phonedprograms.h"
#include "phoneserver.h"
#include "scriptedsources.h"
#include "telephony/tmncocx.h"

#include <QHostAddress>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Sends a command to a control socket and reads the answer, the event loop
// running meanwhile.
QByteArray askControl(const QString &name, const QByteArray &command)
{
    QLocalSocket socket;
    socket.connectToServer(name);
    socket.write(command);
    for (int i = 0; i < 200 && !socket.canReadLine(); ++i)
        QTest::qWait(10);
    return socket.readLine().trimmed();
}

// What a desktop's client raised, one text per event.
struct Heard
{
    explicit Heard(TMNC_OCX &client)
    {
        QObject::connect(&client, &TMNC_OCX::OnCallIn, &client,
                         [this](const QString &l, const QString &n, const QString &id) {
                             add(u"callin"_s, l, n, id);
                         });
        QObject::connect(&client, &TMNC_OCX::OnCallOut, &client,
                         [this](const QString &l, const QString &n, const QString &id) {
                             add(u"callout"_s, l, n, id);
                         });
        QObject::connect(&client, &TMNC_OCX::OnHookOff, &client,
                         [this](const QString &l, const QString &, const QString &id) {
                             add(u"hookoff"_s, l, {}, id);
                         });
        QObject::connect(&client, &TMNC_OCX::OnHookOn, &client,
                         [this](const QString &l, const QString &, const QString &id) {
                             add(u"hookon"_s, l, {}, id);
                         });
        QObject::connect(
            &client, &TMNC_OCX::OnNoAnswer, &client,
            [this](const QString &l, const QString &id) { add(u"noanswer"_s, l, {}, id); });
    }
    void add(const QString &kind, const QString &line, const QString &number, const QString &id)
    {
        events << (kind + u' ' + line + (number.isEmpty() ? QString() : u' ' + number));
        ids << id;
    }
    QStringList events, ids;
};

} // namespace

// The telephone server and the caller-ID client, in process and as the
// programs an administrator runs.
class TestPhoneServer : public QObject
{
    Q_OBJECT

private slots:
    void wireForm_data();
    void wireForm();
    void desktopsHearEveryEventInOrder();
    void badPeersDoNotStopTheServer();
    void clientConnectsOnlyToATelephoneServer();
    void clientReconnectsAfterRestart();
    void programsEndToEnd();
    void hostTexts_data();
    void hostTexts();
    void dialableNumbers_data();
    void dialableNumbers();
    void desktopsDialFromTheirLine();
    void onlyAllowedAddressesConnect();
};

void TestPhoneServer::wireForm_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("monitor");
    QTest::newRow("call in") << "EVENT callin 1 a-1 2026-12-13T09:30:00 13800138000\n"_ba << true
                             << u"callin 1 13800138000"_s;
    QTest::newRow("hook off") << "EVENT hookoff 12 a-1 2026-12-13T09:30:00\r\n"_ba << true
                              << u"hookoff 12"_s;
    QTest::newRow("withheld number") << "EVENT callin 1 a-2 2026-12-13T09:30:00 anonymous\n"_ba
                                     << true << u"callin 1 anonymous"_s;
    QTest::newRow("extension text")
        << "EVENT callin 1 a-3 2026-12-13T09:30:00 0755-86001234转801\n"_ba << true
        << u"callin 1 0755-86001234转801"_s;
    QTest::newRow("unknown kind") << "EVENT ring 1 a-1 2026-12-13T09:30:00\n"_ba << false
                                  << QString();
    QTest::newRow("line 0") << "EVENT hookon 0 a-1 2026-12-13T09:30:00\n"_ba << false << QString();
    QTest::newRow("bad time") << "EVENT hookon 1 a-1 yesterday\n"_ba << false << QString();
    QTest::newRow("bad call id") << "EVENT hookon 1 a;b 2026-12-13T09:30:00\n"_ba << false
                                 << QString();
    QTest::newRow("not UTF-8") << "EVENT callin 1 a-1 2026-12-13T09:30:00 \xff\xfe\n"_ba << false
                               << QString();
    QTest::newRow("too long") << QByteArray("EVENT callin 1 a-1 2026-12-13T09:30:00 ") +
                                     QByteArray(2000, '1') + '\n'
                              << false << QString();
    QTest::newRow("garbage") << "GET / HTTP/1.1\n"_ba << false << QString();
}

void TestPhoneServer::wireForm()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    LineEvent event;
    QString error;
    QCOMPARE(LineEvent::fromWire(line, &event, &error), valid);
    if (!valid)
        return;
    QTEST(event.monitorText(), "monitor");
    // What is sent reads back the same.
    LineEvent again;
    QVERIFY(LineEvent::fromWire(event.toWire(), &again, &error));
    QCOMPARE(again.toWire(), event.toWire());
}

void TestPhoneServer::desktopsHearEveryEventInOrder()
{
    PhoneServer server;
    ScriptedSource source;
    server.addSource(&source);
    QString error;
    QVERIFY2(server.listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    const QString address = u"127.0.0.1:%1"_s.arg(server.port());

    TMNC_OCX all, lineTwo;
    lineTwo.setChanel(2);
    Heard heardAll(all), heardTwo(lineTwo);
    QCOMPARE(all.ConnectServer(address), short(1));
    QCOMPARE(lineTwo.ConnectServer(address), short(1));
    QTRY_COMPARE(server.clientCount(), 2);

    using K = LineEvent::Kind;
    source.send(K::CallIn, 1, u"13800138000"_s); // answered
    source.send(K::HookOff, 1);
    source.send(K::HookOn, 1);
    source.send(K::CallIn, 2, u"02588886666"_s); // not answered, on line 2
    source.send(K::NoAnswer, 2);
    source.send(K::HookOff, 1); // outgoing
    source.send(K::CallOut, 1, u"075586001234"_s);
    source.send(K::HookOn, 1);
    QTRY_COMPARE(heardAll.events.size(), 8);
    QCOMPARE(heardAll.events,
             (QStringList{u"callin 1 13800138000"_s, u"hookoff 1"_s, u"hookon 1"_s,
                          u"callin 2 02588886666"_s, u"noanswer 2"_s, u"hookoff 1"_s,
                          u"callout 1 075586001234"_s, u"hookon 1"_s}));
    QCOMPARE(heardTwo.events, (QStringList{u"callin 2 02588886666"_s, u"noanswer 2"_s}));
    // One id a call, the same on every event of it.
    const QStringList &ids = heardAll.ids;
    QCOMPARE(QSet<QString>({ids[0], ids[1], ids[2]}).size(), 1);
    QCOMPARE(ids[3], ids[4]);
    QCOMPARE(QSet<QString>({ids[5], ids[6], ids[7]}).size(), 1);
    QCOMPARE(QSet<QString>({ids[0], ids[3], ids[5]}).size(), 3);
    QCOMPARE(heardTwo.ids.first(), ids[3]);

    // A desktop that leaves is forgotten; the others go on hearing.
    lineTwo.DisconnectServer();
    QTRY_COMPARE(server.clientCount(), 1);
    source.send(K::CallIn, 1, u"110"_s);
    QTRY_COMPARE(heardAll.events.size(), 9);
}

void TestPhoneServer::badPeersDoNotStopTheServer()
{
    PhoneServer server;
    QTemporaryDir dir;
    ControlSource control(dir.filePath(u"control"_s));
    server.addSource(&control);
    QString error;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0, &error));
    QVERIFY2(control.start(&error), qPrintable(error));
    TMNC_OCX desktop;
    Heard heard(desktop);
    QCOMPARE(desktop.ConnectServer(u"127.0.0.1:%1"_s.arg(server.port())), short(1));

    // A desktop that talks nonsense, and one that floods.
    QTcpSocket chatter, flood;
    chatter.connectToHost(QHostAddress::LocalHost, server.port());
    flood.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(chatter.waitForConnected() && flood.waitForConnected());
    chatter.write("hello?\n\x01\x02\n");
    flood.write(QByteArray(100000, 'x'));
    QTRY_COMPARE(server.clientCount(), 3);

    // Commands: the bad ones are answered with their fault, the good one taken.
    auto ask = [&](const QByteArray &command) {
        return askControl(dir.filePath(u"control"_s), command);
    };
    QCOMPARE(ask("ring 1\n"), "error unknown command"_ba);
    QCOMPARE(ask("callout 1\n"), "error bad number"_ba);
    QCOMPARE(ask("hookoff 1 123\n"), "error takes no number"_ba);
    QCOMPARE(ask("hookoff 0\n"), "error bad line"_ba);
    QCOMPARE(ask(QByteArray(5000, 'c') + '\n'), "error line too long"_ba);
    QCOMPARE(ask("callin 1 13800138000\n"), "ok"_ba);
    // A withheld caller, and a number as written with blanks.
    QCOMPARE(ask("callin 1\n"), "ok"_ba);
    QCOMPARE(ask("callin 2 138 0013 8000\n"), "ok"_ba);
    QTRY_COMPARE(heard.events, (QStringList{u"callin 1 13800138000"_s, u"callin 1"_s,
                                            u"callin 2 138 0013 8000"_s}));
}

void TestPhoneServer::clientConnectsOnlyToATelephoneServer()
{
    TMNC_OCX client;
    // Nobody listens.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QCOMPARE(client.ConnectServer(u"127.0.0.1:%1"_s.arg(port)), short(0));
    QVERIFY(!client.isConnected());
    // Something else answers.
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::LocalHost));
    connect(&other, &QTcpServer::newConnection, &other,
            [&other] { other.nextPendingConnection()->write("SSH-2.0-OpenSSH\n"); });
    QCOMPARE(client.ConnectServer(u"127.0.0.1:%1"_s.arg(other.serverPort())), short(0));
    // Addresses it cannot mean.
    QCOMPARE(client.ConnectServer(u":6130"_s), short(0));
    QCOMPARE(client.ConnectServer(u"127.0.0.1:99999"_s), short(0));
}

void TestPhoneServer::clientReconnectsAfterRestart()
{
    auto server = std::make_unique<PhoneServer>();
    ScriptedSource source;
    server->addSource(&source);
    QString error;
    QVERIFY(server->listen(QHostAddress::LocalHost, 0, &error));
    const quint16 port = server->port();
    TMNC_OCX client;
    client.setRetryInterval(100);
    Heard heard(client);
    QSignalSpy link(&client, &TMNC_OCX::connectionChanged);
    QCOMPARE(client.ConnectServer(u"127.0.0.1:%1"_s.arg(port)), short(1));

    server.reset(); // the telephone server stops
    QTRY_VERIFY(!client.isConnected());
    QCOMPARE(link.last().first().toBool(), false);
    QTest::qWait(300); // a few retries find nobody

    server = std::make_unique<PhoneServer>();
    server->addSource(&source);
    QVERIFY2(server->listen(QHostAddress::LocalHost, port, &error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(client.isConnected(), 5000);
    QCOMPARE(link.last().first().toBool(), true);
    source.send(LineEvent::Kind::CallIn, 1, u"13800138000"_s);
    QTRY_COMPARE(heard.events, QStringList{u"callin 1 13800138000"_s});
}

void TestPhoneServer::programsEndToEnd()
{
    QTemporaryDir dir;
    PhonedPrograms programs;
    QVERIFY(!programs.startDaemon(dir.filePath(u"control"_s)).isEmpty());
    QProcess *monitor = programs.monitor();
    QProcess *lineTwo = programs.monitor({u"--line"_s, u"2"_s});
    QTest::qWait(300); // both connected

    QCOMPARE(programs.phone({u"callin"_s, u"13800138000"_s}), 0);
    QCOMPARE(programs.phone({u"hookoff"_s}), 0);
    QCOMPARE(programs.phone({u"hookon"_s}), 0);
    QCOMPARE(programs.phone({u"callin"_s, u"02588886666"_s, u"--line"_s, u"2"_s}), 0);
    QCOMPARE(programs.phone({u"noanswer"_s, u"--line"_s, u"2"_s}), 0);
    QCOMPARE(programs.phone({u"callin"_s}), 1); // no number
    QCOMPARE(programs.phone({u"hookoff"_s, u"--line"_s, u"x"_s}), 1);
    // Injection alone has no telephone system to dial with.
    QByteArray said;
    QCOMPARE(programs.phone({u"dial"_s, u"13800138000"_s, u"--line"_s, u"1"_s}, &said), 1);
    QVERIFY2(said.contains("can dial"), said.constData());
    // Which telephone rings is never guessed; one command is one line.
    QCOMPARE(programs.phone({u"dial"_s, u"13800138000"_s}, &said), 1);
    QVERIFY2(said.contains("--line"), said.constData());
    QCOMPARE(programs.phone({u"callin"_s, u"138\nhookon 1"_s}, &said), 1);
    QVERIFY2(said.contains("control character"), said.constData());

    // A second server on the same control socket leaves the first one's be.
    PhonedPrograms second;
    QVERIFY(second.startDaemon(dir.filePath(u"control"_s)).isEmpty());
    QTRY_VERIFY(second.daemon.state() == QProcess::NotRunning);
    second.stderrText += QString::fromUtf8(second.daemon.readAllStandardError());
    QVERIFY2(second.stderrText.contains(u"another tavrel-phoned"_s), qPrintable(second.stderrText));
    QCOMPARE(programs.phone({u"hookoff"_s, u"--line"_s, u"3"_s}), 0);

    QByteArray all, two;
    QTRY_VERIFY((all += monitor->readAllStandardOutput()).count('\n') >= 6);
    QTRY_VERIFY((two += lineTwo->readAllStandardOutput()).count('\n') >= 2);
    QCOMPARE(all, "callin 1 13800138000\nhookoff 1\nhookon 1\ncallin 2 02588886666\nnoanswer 2\n"
                  "hookoff 3\n"_ba);
    QCOMPARE(two, "callin 2 02588886666\nnoanswer 2\n"_ba);

    programs.daemon.terminate();
    programs.daemon.waitForFinished();
    monitor->waitForFinished();
    QCOMPARE(monitor->exitCode(), 1); // the server went away
}

void TestPhoneServer::hostTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("name") << u"phones.lan"_s << true << u"phones.lan"_s << 6130;
    QTest::newRow("name and port") << u"10.0.0.2:7000"_s << true << u"10.0.0.2"_s << 7000;
    QTest::newRow("IPv6") << u"::1"_s << true << u"::1"_s << 6130;
    QTest::newRow("IPv6 and port") << u"[::1]:7000"_s << true << u"::1"_s << 7000;
    QTest::newRow("IPv6 in brackets") << u"[fe80::1]"_s << true << u"fe80::1"_s << 6130;
    QTest::newRow("no host") << u":6130"_s << false << QString() << 0;
    QTest::newRow("bad port") << u"host:99999"_s << false << QString() << 0;
    QTest::newRow("unclosed bracket") << u"[::1:7000"_s << false << QString() << 0;
    QTest::newRow("junk after bracket") << u"[::1]x"_s << false << QString() << 0;
}

void TestPhoneServer::hostTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QString host;
    quint16 port = 0;
    QCOMPARE(TMNC_OCX::parseHost(text, &host, &port), valid);
    if (!valid)
        return;
    QTEST(host, "host");
    QTEST(int(port), "port");
}

void TestPhoneServer::dialableNumbers_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("dialled");
    QTest::newRow("mobile") << u"13800138000"_s << u"13800138000"_s;
    QTest::newRow("separators") << u"(0755) 8600-1234"_s << u"075586001234"_s;
    QTest::newRow("international") << u"+86 138 0013 8000"_s << u"+8613800138000"_s;
    QTest::newRow("extension 转") << u"0755-86001234转801"_s << u"075586001234"_s;
    QTest::newRow("extension 分机") << u"0755-86001234 分机 801"_s << u"075586001234"_s;
    QTest::newRow("extension ext") << u"021 5555 1234 ext. 12"_s << u"02155551234"_s;
    QTest::newRow("extension x") << u"02155551234x12"_s << u"02155551234"_s;
    QTest::newRow("full-width") << u"１３８００１３８０００"_s << u"13800138000"_s;
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("letters") << u"call me"_s << QString();
    QTest::newRow("line break") << u"138\r\nAction: Originate"_s << QString();
    QTest::newRow("plus inside") << u"138+00"_s << QString();
    QTest::newRow("too long") << QString(31, u'1') << QString();
}

void TestPhoneServer::dialableNumbers()
{
    QFETCH(QString, stored);
    QTEST(dialableNumber(stored), "dialled");
}

void TestPhoneServer::desktopsDialFromTheirLine()
{
    PhoneServer server;
    DiallingSource pbx;
    server.addSource(&pbx);
    QTemporaryDir dir;
    ControlSource control(dir.filePath(u"control"_s));
    control.setDialer([&](int line, const QString &number, const EventSource::DialDone &done) {
        server.dial(line, number, done);
    });
    server.addSource(&control);
    QString error;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0, &error));
    QVERIFY(control.start(&error));
    const QString address = u"127.0.0.1:%1"_s.arg(server.port());

    // A desktop following its extension may dial from it.
    TMNC_OCX desktop;
    desktop.setChanel(8001);
    QSignalSpy can(&desktop, &TMNC_OCX::canDialChanged);
    QSignalSpy answers(&desktop, &TMNC_OCX::dialAnswered);
    QCOMPARE(desktop.ConnectServer(address), short(1));
    QTRY_VERIFY(desktop.canDial());
    QCOMPARE(can.last().first().toBool(), true);
    QVERIFY(desktop.Dial(u"0755-8600 1234"_s));
    QTRY_COMPARE(answers.size(), 1);
    QCOMPARE(answers.last().first().toString(), QString());
    QVERIFY(!desktop.Dial(u"138\nDIAL 110"_s)); // never sent as two requests

    // One following every line has no line of its own to ring.
    TMNC_OCX watcher;
    QCOMPARE(watcher.ConnectServer(address), short(1));
    QTest::qWait(100);
    QVERIFY(!watcher.canDial());

    // Asked directly: the line followed counts, not one the desktop names.
    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(raw.waitForConnected());
    auto request = [&](const QByteArray &text) {
        raw.write(text);
        for (int i = 0; i < 200 && !raw.canReadLine(); ++i)
            QTest::qWait(10);
        return raw.canReadLine() ? raw.readLine().trimmed() : QByteArray();
    };
    QCOMPARE(request(""), QByteArray(LineEvent::Greeting));
    QCOMPARE(request(""), "CAN dial"_ba);
    QCOMPARE(request("DIAL 13800138000\n"), "DIAL error this desktop follows no line"_ba);
    raw.write("FOLLOW 8002\n");
    QCOMPARE(request("DIAL 8001;13800138000\n"), "DIAL error not a number that can be dialled"_ba);
    QCOMPARE(request("DIAL +8613800138000\n"), "DIAL ok"_ba);

    // The control socket dials for any line.
    QCOMPARE(askControl(dir.filePath(u"control"_s), "dial 8003 021-5555 1234\n"), "ok"_ba);
    QCOMPARE(askControl(dir.filePath(u"control"_s), "dial 0 123\n"), "error bad line"_ba);
    QCOMPARE(pbx.dialled, (QStringList{u"8001 075586001234"_s, u"8002 +8613800138000"_s,
                                       u"8003 02155551234"_s}));

    // Without a telephone system that dials, nothing is offered.
    PhoneServer plain;
    QVERIFY(plain.listen(QHostAddress::LocalHost, 0, &error));
    TMNC_OCX other;
    other.setChanel(8001);
    QCOMPARE(other.ConnectServer(u"127.0.0.1:%1"_s.arg(plain.port())), short(1));
    QTest::qWait(100);
    QVERIFY(!other.canDial());
    QVERIFY(!other.Dial(u"13800138000"_s));
    // The link lost, the button goes.
    desktop.DisconnectServer();
    QVERIFY(!desktop.canDial());
    QCOMPARE(can.last().first().toBool(), false);
}

void TestPhoneServer::onlyAllowedAddressesConnect()
{
    PhoneServer server;
    const auto allowed = [&](const char *address) {
        return server.isAllowed(QHostAddress(QString::fromLatin1(address)));
    };
    QVERIFY(allowed("127.0.0.1"));
    QVERIFY(allowed("::1"));
    QVERIFY(allowed("::ffff:127.0.0.1"));
    QVERIFY(!allowed("192.168.1.5"));
    server.setAllowed(
        {QHostAddress::parseSubnet(u"192.168.1.0/24"_s), QHostAddress::parseSubnet(u"10.1.2.3"_s)});
    QVERIFY(allowed("192.168.1.5"));
    QVERIFY(allowed("::ffff:192.168.1.200"));
    QVERIFY(allowed("10.1.2.3"));
    QVERIFY(!allowed("10.1.2.4"));
    QVERIFY(!allowed("127.0.0.1"));

    // A desktop from elsewhere is let go without a word.
    QString error;
    QVERIFY(server.listen(QHostAddress::LocalHost, 0, &error));
    TMNC_OCX desktop;
    QCOMPARE(desktop.ConnectServer(u"127.0.0.1:%1"_s.arg(server.port())), short(0));
    QCOMPARE(server.clientCount(), 0);
}

QTEST_GUILESS_MAIN(TestPhoneServer)
#include "tst_phoneserver.moc"
