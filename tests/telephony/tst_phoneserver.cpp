#include "controlsource.h"
#include "phoneserver.h"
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

// A source the test drives directly.
class ScriptedSource : public EventSource
{
public:
    bool start(QString *) override { return true; }
    void send(LineEvent::Kind kind, int line, const QString &number = {})
    {
        emit happened(kind, line, number);
    }
};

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
        // The server answers from this thread's event loop.
        QLocalSocket socket;
        socket.connectToServer(dir.filePath(u"control"_s));
        socket.write(command);
        for (int i = 0; i < 200 && !socket.canReadLine(); ++i)
            QTest::qWait(10);
        return socket.readLine().trimmed();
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
    const QString bin = QStringLiteral(TAVREL_BIN_DIR);
    QTemporaryDir dir;
    const QString control = dir.filePath(u"control"_s);
    QProcess daemon;
    daemon.start(bin + u"/tavrel-phoned"_s,
                 {u"--listen"_s, u"127.0.0.1:0"_s, u"--control"_s, control});
    QVERIFY(daemon.waitForStarted());
    QString announced;
    QTRY_VERIFY((announced += QString::fromUtf8(daemon.readAllStandardError()))
                    .contains(u"listening on"_s));
    const QString port = QRegularExpression(u":(\\d+)"_s).match(announced).captured(1);
    QVERIFY(!port.isEmpty());

    QProcess monitor, lineTwo;
    monitor.start(bin + u"/tavrel-phone"_s, {u"monitor"_s, u"--host"_s, u"127.0.0.1:"_s + port});
    lineTwo.start(bin + u"/tavrel-phone"_s,
                  {u"monitor"_s, u"--host"_s, u"127.0.0.1:"_s + port, u"--line"_s, u"2"_s});
    QVERIFY(monitor.waitForStarted() && lineTwo.waitForStarted());
    QTest::qWait(300); // both connected

    auto phone = [&](const QStringList &args) {
        QProcess p;
        p.start(bin + u"/tavrel-phone"_s, args + QStringList{u"--control"_s, control});
        p.waitForFinished();
        return p.exitCode();
    };
    QCOMPARE(phone({u"callin"_s, u"13800138000"_s}), 0);
    QCOMPARE(phone({u"hookoff"_s}), 0);
    QCOMPARE(phone({u"hookon"_s}), 0);
    QCOMPARE(phone({u"callin"_s, u"02588886666"_s, u"--line"_s, u"2"_s}), 0);
    QCOMPARE(phone({u"noanswer"_s, u"--line"_s, u"2"_s}), 0);
    QCOMPARE(phone({u"callin"_s}), 1); // no number
    QCOMPARE(phone({u"hookoff"_s, u"--line"_s, u"x"_s}), 1);

    QByteArray all, two;
    QTRY_VERIFY((all += monitor.readAllStandardOutput()).count('\n') >= 5);
    QTRY_VERIFY((two += lineTwo.readAllStandardOutput()).count('\n') >= 2);
    QCOMPARE(all,
             "callin 1 13800138000\nhookoff 1\nhookon 1\ncallin 2 02588886666\nnoanswer 2\n"_ba);
    QCOMPARE(two, "callin 2 02588886666\nnoanswer 2\n"_ba);

    daemon.terminate();
    daemon.waitForFinished();
    monitor.waitForFinished();
    QCOMPARE(monitor.exitCode(), 1); // the server went away
    lineTwo.waitForFinished();
}

QTEST_GUILESS_MAIN(TestPhoneServer)
#include "tst_phoneserver.moc"
