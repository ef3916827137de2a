#include "amicalls.h"
#include "amisource.h"
#include "phonedprograms.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "DialBegin Channel=PJSIP/trunk-00000001 DestUniqueid=100.2": an event as
// the manager interface sends it, in a line.
AmiMessage amiEvent(const QString &line)
{
    const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
    AmiMessage m{{u"Event"_s, parts.value(0)}};
    for (const QString &pair : parts.mid(1))
        m.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    return m;
}

QByteArray wireForm(const QString &line)
{
    // Key order as Asterisk writes it: Event first.
    const QStringList parts = line.split(u' ', Qt::SkipEmptyParts);
    QByteArray text = "Event: " + parts.value(0).toUtf8() + "\r\nPrivilege: call,all\r\n";
    for (const QString &pair : parts.mid(1))
        text += pair.section(u'=', 0, 0).toUtf8() + ": " + pair.section(u'=', 1).toUtf8() + "\r\n";
    return text + "\r\n";
}

QString text(const AmiCalls::Happened &h)
{
    QString t = LineEvent::kindName(h.kind) + u' ' + QString::number(h.line);
    if (!h.number.isEmpty())
        t += u' ' + h.number;
    return t;
}

// A PBX's manager interface as the tests script it: greets, answers the
// login as told, keeps what it was sent and sends the events it is given.
class ScriptedPbx : public QObject
{
public:
    ScriptedPbx()
    {
        listen();
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = server.nextPendingConnection()) {
                peer = s;
                ++connections;
                s->write("Asterisk Call Manager/5.0.1\r\n");
                connect(s, &QTcpSocket::readyRead, this, [this, s] { read(s); });
            }
        });
    }
    void listen(quint16 at = 0) { server.listen(QHostAddress::LocalHost, at); }
    quint16 port() const { return server.serverPort(); }

    void read(QTcpSocket *s)
    {
        received += s->readAll();
        int end;
        while ((end = received.indexOf("\r\n\r\n")) >= 0) {
            const QByteArray action = received.left(end + 4);
            received.remove(0, end + 4);
            actions << action;
            if (action.startsWith("Action: Login")) {
                s->write(refuseLogin ? "Response: Error\r\nActionID: tavrel-login\r\n"
                                       "Message: Authentication failed\r\n\r\n"
                                     : "Response: Success\r\nActionID: tavrel-login\r\n"
                                       "Message: Authentication accepted\r\n\r\n"
                                       "Event: FullyBooted\r\nPrivilege: system,all\r\n"
                                       "Status: Fully Booted\r\n\r\n");
                if (refuseLogin)
                    s->disconnectFromHost();
            } else if (answerOriginate && action.startsWith("Action: Originate")) {
                const QByteArray id = action.mid(action.indexOf("ActionID: ") + 10).split('\r')[0];
                s->write("Response: Success\r\nActionID: " + id + "\r\n\r\n");
            }
        }
    }
    void play(const QStringList &events)
    {
        for (const QString &e : events)
            peer->write(wireForm(e));
    }
    // Stops as a restarting PBX does: connections cut, nobody listening.
    void stop()
    {
        const quint16 was = port();
        server.close();
        if (peer)
            peer->abort();
        restartPort = was;
    }

    QTcpServer server;
    QPointer<QTcpSocket> peer;
    QByteArray received;
    QList<QByteArray> actions;
    int connections = 0;
    bool refuseLogin = false;
    bool answerOriginate = false;
    quint16 restartPort = 0;
};

// What a source reported, one text per event.
struct Reported
{
    explicit Reported(EventSource &source)
    {
        QObject::connect(&source, &EventSource::happened, &source,
                         [this](LineEvent::Kind kind, int line, const QString &number) {
                             events << text({kind, line, number});
                         });
    }
    QStringList events;
};

QString secretFile(const QTemporaryDir &dir, QFile::Permissions permissions)
{
    const QString path = dir.filePath(u"ami.secret"_s);
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write("s3cret-pass\n");
    file.close();
    file.setPermissions(permissions);
    return path;
}

// The channels of the calls below: a trunk bringing calls in, the phones
// of extensions 8001 and 8002, and a ring group's Local channels.
const QString Trunk = u"Channel=PJSIP/trunk-00000001 Uniqueid=100.1 Linkedid=100.1"_s;
const QString Ext8001 = u"Channel=PJSIP/8001-00000002 Uniqueid=100.2 Linkedid=100.1"_s;
const QString Ring8001 = u"DialBegin Channel=PJSIP/trunk-00000001 Uniqueid=100.1 "
                         "Linkedid=100.1 CallerIDNum=13800138000 DestChannel=PJSIP/8001-00000002 "
                         "DestUniqueid=100.2 DestLinkedid=100.1 DialString=8001"_s;

QStringList answeredCall()
{
    return {u"Newchannel ChannelState=4 CallerIDNum=13800138000 Exten=s "_s + Trunk,
            u"Newchannel ChannelState=0 CallerIDNum=8001 Exten=s "_s + Ext8001,
            Ring8001,
            u"Newstate ChannelState=5 "_s + Ext8001,
            u"Newstate ChannelState=6 "_s + Ext8001,
            u"DialEnd DestUniqueid=100.2 DestChannel=PJSIP/8001-00000002 DialStatus=ANSWER"_s,
            u"BridgeEnter "_s + Trunk,
            u"BridgeEnter "_s + Ext8001,
            u"Hangup Cause=16 "_s + Ext8001,
            u"Hangup Cause=16 "_s + Trunk};
}

} // namespace

// The Asterisk manager interface source: what a PBX's call events mean for
// each extension, and the link to the PBX.
class TestAmiSource : public QObject
{
    Q_OBJECT

private slots:
    void calls_data();
    void calls();
    void extensions();
    void dialledCallsAreOutgoing();
    void linkLostEndsTheCalls();
    void followsAPbx();
    void refusedLoginIsSaidAndTriedAgain();
    void silentPbxIsTriedAgain();
    void pbxRestartsMidCall();
    void garbageAndOversizedLinesAreDropped();
    void secretFile();
    void dialSendsAnOriginate();
    void programsEndToEnd();
};

void TestAmiSource::calls_data()
{
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("answered") << answeredCall()
                              << QStringList{u"callin 8001 13800138000"_s, u"hookoff 8001"_s,
                                             u"hookon 8001"_s};

    QTest::newRow("rings out") << QStringList{Ring8001,
                                              u"DialEnd DestUniqueid=100.2 DialStatus=NOANSWER"_s,
                                              u"Hangup "_s + Ext8001, u"Hangup "_s + Trunk}
                               << QStringList{u"callin 8001 13800138000"_s, u"noanswer 8001"_s};

    QTest::newRow("busy") << QStringList{Ring8001, u"DialEnd DestUniqueid=100.2 DialStatus=BUSY"_s}
                          << QStringList{u"callin 8001 13800138000"_s, u"noanswer 8001"_s};

    QTest::newRow("caller gives up")
        << QStringList{Ring8001, u"Hangup "_s + Ext8001, u"Hangup "_s + Trunk}
        << QStringList{u"callin 8001 13800138000"_s, u"noanswer 8001"_s};

    QTest::newRow("withheld") << QStringList{QString(Ring8001).replace(u"CallerIDNum=13800138000"_s,
                                                                       u"CallerIDNum=<unknown>"_s),
                                             u"DialEnd DestUniqueid=100.2 DialStatus=CANCEL"_s}
                              << QStringList{u"callin 8001"_s, u"noanswer 8001"_s};

    QTest::newRow("outgoing")
        << QStringList{u"Newchannel Channel=PJSIP/8001-00000005 ChannelState=4 CallerIDNum=8001 "
                       "Exten=13900139000 Uniqueid=200.1 Linkedid=200.1"_s,
                       u"DialBegin Channel=PJSIP/8001-00000005 Uniqueid=200.1 "
                       "DestChannel=PJSIP/trunk-00000006 DestUniqueid=200.2 "
                       "DialString=trunk/13900139000"_s,
                       u"DialEnd Uniqueid=200.1 DestUniqueid=200.2 DialStatus=ANSWER"_s,
                       u"Hangup Channel=PJSIP/trunk-00000006 Uniqueid=200.2 Linkedid=200.1"_s,
                       u"Hangup Channel=PJSIP/8001-00000005 Uniqueid=200.1 Linkedid=200.1"_s}
        << QStringList{u"hookoff 8001"_s, u"callout 8001 13900139000"_s, u"hookon 8001"_s};

    QTest::newRow("outgoing, number known when dialled")
        << QStringList{u"Newchannel Channel=SIP/8001-00000005 ChannelState=4 Exten=s "
                       "Uniqueid=200.1 Linkedid=200.1"_s,
                       u"DialBegin Channel=SIP/8001-00000005 Uniqueid=200.1 "
                       "DestChannel=SIP/trunk-00000006 DestUniqueid=200.2 "
                       "DialString=trunk/02588886666"_s,
                       u"Hangup Channel=SIP/8001-00000005 Uniqueid=200.1 Linkedid=200.1"_s}
        << QStringList{u"hookoff 8001"_s, u"callout 8001 02588886666"_s, u"hookon 8001"_s};

    // A ring group: the trunk rings a Local channel, which rings two phones;
    // the Local channel has lost the caller's number.
    QTest::newRow("ring group")
        << QStringList{u"Newchannel ChannelState=4 CallerIDNum=02588886666 Exten=600 "_s + Trunk,
                       u"Newchannel Channel=Local/600@from-internal-00000001;2 ChannelState=4 "
                       "Uniqueid=100.4 Linkedid=100.1"_s,
                       u"DialBegin Channel=Local/600@from-internal-00000001;2 Uniqueid=100.4 "
                       "Linkedid=100.1 CallerIDNum= DestChannel=PJSIP/8001-00000002 "
                       "DestUniqueid=100.2 DestLinkedid=100.1"_s,
                       u"DialBegin Channel=Local/600@from-internal-00000001;2 Uniqueid=100.4 "
                       "Linkedid=100.1 CallerIDNum= DestChannel=PJSIP/8002-00000003 "
                       "DestUniqueid=100.3 DestLinkedid=100.1"_s,
                       u"Newstate ChannelState=6 "_s + Ext8001,
                       u"DialEnd DestUniqueid=100.3 DialStatus=CANCEL"_s,
                       u"DialEnd DestUniqueid=100.2 DialStatus=ANSWER"_s,
                       u"Hangup "_s + Ext8001,
                       u"Hangup "_s + Trunk}
        << QStringList{u"callin 8001 02588886666"_s, u"callin 8002 02588886666"_s,
                       u"hookoff 8001"_s, u"noanswer 8002"_s, u"hookon 8001"_s};

    QTest::newRow("extension to extension")
        << QStringList{u"Newchannel Channel=PJSIP/8001-00000007 ChannelState=4 CallerIDNum=8001 "
                       "Exten=8002 Uniqueid=300.1 Linkedid=300.1"_s,
                       u"Newchannel Channel=PJSIP/8002-00000008 ChannelState=0 Uniqueid=300.2 "
                       "Linkedid=300.1"_s,
                       u"DialBegin Channel=PJSIP/8001-00000007 Uniqueid=300.1 CallerIDNum=8001 "
                       "DestChannel=PJSIP/8002-00000008 DestUniqueid=300.2 DialString=8002"_s,
                       u"BridgeEnter Channel=PJSIP/8002-00000008 Uniqueid=300.2"_s,
                       u"Hangup Channel=PJSIP/8002-00000008 Uniqueid=300.2 Linkedid=300.1"_s,
                       u"Hangup Channel=PJSIP/8001-00000007 Uniqueid=300.1 Linkedid=300.1"_s}
        << QStringList{u"hookoff 8001"_s, u"callout 8001 8002"_s, u"callin 8002 8001"_s,
                       u"hookoff 8002"_s, u"hookon 8002"_s,       u"hookon 8001"_s};

    QTest::newRow("two calls at once")
        << QStringList{Ring8001,
                       u"DialBegin Channel=PJSIP/trunk-0000000a Uniqueid=400.1 "
                       "CallerIDNum=02112345678 DestChannel=PJSIP/8002-0000000b "
                       "DestUniqueid=400.2"_s,
                       u"BridgeEnter Channel=PJSIP/8002-0000000b Uniqueid=400.2"_s,
                       u"BridgeEnter "_s + Ext8001,
                       u"Hangup "_s + Ext8001,
                       u"DialEnd DestUniqueid=400.2 DialStatus=ANSWER"_s,
                       u"Hangup Channel=PJSIP/8002-0000000b Uniqueid=400.2"_s}
        << QStringList{u"callin 8001 13800138000"_s,
                       u"callin 8002 02112345678"_s,
                       u"hookoff 8002"_s,
                       u"hookoff 8001"_s,
                       u"hookon 8001"_s,
                       u"hookon 8002"_s};

    // Call waiting: a second call to a busy phone is not followed, so the
    // first one's events stay whole.
    QTest::newRow("second call on a busy line")
        << QStringList{Ring8001, u"BridgeEnter "_s + Ext8001,
                       u"DialBegin Channel=PJSIP/trunk-0000000a Uniqueid=400.1 "
                       "CallerIDNum=02112345678 DestChannel=PJSIP/8001-0000000b "
                       "DestUniqueid=400.2"_s,
                       u"Hangup Channel=PJSIP/8001-0000000b Uniqueid=400.2"_s,
                       u"Hangup "_s + Ext8001}
        << QStringList{u"callin 8001 13800138000"_s, u"hookoff 8001"_s, u"hookon 8001"_s};

    // A desk phone and a softphone of one extension ring together; the
    // softphone answers, the desk phone stops ringing.
    QTest::newRow("two phones of one extension")
        << QStringList{Ring8001,
                       u"DialBegin Channel=PJSIP/trunk-00000001 Uniqueid=100.1 Linkedid=100.1 "
                       "CallerIDNum=13800138000 DestChannel=PJSIP/8001-00000003 "
                       "DestUniqueid=100.3 DestLinkedid=100.1"_s,
                       u"Newstate ChannelState=6 Channel=PJSIP/8001-00000003 Uniqueid=100.3"_s,
                       u"DialEnd DestUniqueid=100.2 DialStatus=CANCEL"_s,
                       u"Hangup "_s + Ext8001,
                       u"DialEnd DestUniqueid=100.3 DialStatus=ANSWER"_s,
                       u"Hangup Channel=PJSIP/8001-00000003 Uniqueid=100.3 Linkedid=100.1"_s}
        << QStringList{u"callin 8001 13800138000"_s, u"hookoff 8001"_s, u"hookon 8001"_s};

    QTest::newRow("two phones of one extension, neither answers")
        << QStringList{Ring8001,
                       u"DialBegin Uniqueid=100.1 Linkedid=100.1 CallerIDNum=13800138000 "
                       "DestChannel=PJSIP/8001-00000003 DestUniqueid=100.3 DestLinkedid=100.1"_s,
                       u"DialEnd DestUniqueid=100.2 DialStatus=NOANSWER"_s,
                       u"DialEnd DestUniqueid=100.3 DialStatus=NOANSWER"_s}
        << QStringList{u"callin 8001 13800138000"_s, u"noanswer 8001"_s};

    // An analog line brings the call in: it is no extension calling out.
    QTest::newRow("analog trunk")
        << QStringList{u"Newchannel Channel=DAHDI/1-1 ChannelState=4 CallerIDNum=13800138000 "
                       "Exten=s Uniqueid=600.1 Linkedid=600.1"_s,
                       u"DialBegin Channel=DAHDI/1-1 Uniqueid=600.1 Linkedid=600.1 "
                       "CallerIDNum=13800138000 DestChannel=PJSIP/8001-00000002 "
                       "DestUniqueid=600.2 DestLinkedid=600.1"_s,
                       u"Hangup Channel=DAHDI/1-1 Uniqueid=600.1 Linkedid=600.1"_s,
                       u"Hangup Channel=PJSIP/8001-00000002 Uniqueid=600.2 Linkedid=600.1"_s}
        << QStringList{u"callin 8001 13800138000"_s, u"noanswer 8001"_s};

    QTest::newRow("events of other calls")
        << QStringList{u"Newchannel Channel=PJSIP/trunk-00000001 ChannelState=4 Uniqueid=9"_s,
                       u"Hangup Channel=PJSIP/8001-00000002 Uniqueid=unknown"_s,
                       u"DialEnd DestUniqueid=nobody DialStatus=ANSWER"_s,
                       u"PeerStatus Peer=PJSIP/8001 PeerStatus=Reachable"_s}
        << QStringList{};
}

void TestAmiSource::calls()
{
    QFETCH(QStringList, events);
    AmiCalls calls;
    QStringList heard;
    for (const QString &e : std::as_const(events)) {
        for (const AmiCalls::Happened &h : calls.take(amiEvent(e)))
            heard << text(h);
    }
    QTEST(heard, "expected");
    QVERIFY(calls.endAll().isEmpty()); // every call ended
}

void TestAmiSource::extensions()
{
    QCOMPARE(AmiCalls::extensionOf(u"PJSIP/8001-0000002a"_s), 8001);
    QCOMPARE(AmiCalls::extensionOf(u"SIP/201-00000001"_s), 201);
    QCOMPARE(AmiCalls::extensionOf(u"IAX2/8001-1234"_s), 8001);
    QCOMPARE(AmiCalls::extensionOf(u"PJSIP/trunk-00000001"_s), 0);
    QCOMPARE(AmiCalls::extensionOf(u"Local/8001@from-internal-00000001;1"_s), 0);
    QCOMPARE(AmiCalls::extensionOf(u"PJSIP/8001"_s), 0);
    QCOMPARE(AmiCalls::extensionOf(u"PJSIP/0-00000001"_s), 0);
    QCOMPARE(AmiCalls::extensionOf(u"DAHDI/1-1"_s), 0);
}

void TestAmiSource::dialledCallsAreOutgoing()
{
    // Our Originate rings 8001 first; picked up, it dials the number.
    const QString phone = u"Channel=PJSIP/8001-00000009 Uniqueid=tavrel-x-call-1 "
                          "Linkedid=tavrel-x-call-1"_s;
    AmiCalls calls;
    calls.expectDial(u"tavrel-x-call-1"_s, 8001, u"13800138000"_s);
    QStringList heard;
    for (const QString &e :
         {u"Newchannel ChannelState=0 CallerIDNum=8001 "_s + phone,
          u"DialBegin DestChannel=PJSIP/8001-00000009 DestUniqueid=tavrel-x-call-1"_s,
          u"Newstate ChannelState=5 "_s + phone, u"Newstate ChannelState=6 "_s + phone,
          u"DialEnd DestUniqueid=tavrel-x-call-1 DialStatus=ANSWER"_s,
          u"DialBegin Uniqueid=tavrel-x-call-1 DestChannel=PJSIP/trunk-0000000a "
          "DestUniqueid=500.2 DialString=trunk/13800138000"_s,
          u"Hangup "_s + phone}) {
        for (const AmiCalls::Happened &h : calls.take(amiEvent(e)))
            heard << text(h);
    }
    QCOMPARE(heard,
             (QStringList{u"hookoff 8001"_s, u"callout 8001 13800138000"_s, u"hookon 8001"_s}));

    // Not picked up: no call took place.
    calls.expectDial(u"tavrel-x-call-2"_s, 8001, u"13800138000"_s);
    const QString again = u"Channel=PJSIP/8001-0000000c Uniqueid=tavrel-x-call-2"_s;
    QVERIFY(calls.take(amiEvent(u"Newchannel ChannelState=0 "_s + again)).isEmpty());
    QVERIFY(calls.take(amiEvent(u"Hangup "_s + again)).isEmpty());
}

void TestAmiSource::linkLostEndsTheCalls()
{
    AmiCalls calls;
    calls.take(amiEvent(u"DialBegin CallerIDNum=1 DestChannel=PJSIP/8003-00000001 "
                        "DestUniqueid=3"_s));
    calls.take(amiEvent(Ring8001));
    calls.take(amiEvent(u"BridgeEnter "_s + Ext8001));
    calls.take(amiEvent(u"Newchannel Channel=PJSIP/8002-00000005 ChannelState=4 Exten=110 "
                        "Uniqueid=5"_s));
    QStringList heard;
    for (const AmiCalls::Happened &h : calls.endAll())
        heard << text(h);
    QCOMPARE(heard, (QStringList{u"hookon 8001"_s, u"hookon 8002"_s, u"noanswer 8003"_s}));
    QVERIFY(calls.endAll().isEmpty());
}

void TestAmiSource::followsAPbx()
{
    ScriptedPbx pbx;
    AmiSource source(u"127.0.0.1"_s, pbx.port(), u"tavrel"_s, u"s3cret-pass"_s);
    Reported reported(source);
    QString error;
    QVERIFY2(source.start(&error), qPrintable(error));
    QTRY_VERIFY(source.isLoggedIn());
    QCOMPARE(pbx.actions.value(0), "Action: Login\r\nActionID: tavrel-login\r\nUsername: tavrel\r\n"
                                   "Secret: s3cret-pass\r\nEvents: call\r\n\r\n"_ba);
    pbx.play(answeredCall());
    QTRY_COMPARE(reported.events,
                 (QStringList{u"callin 8001 13800138000"_s, u"hookoff 8001"_s, u"hookon 8001"_s}));
}

void TestAmiSource::refusedLoginIsSaidAndTriedAgain()
{
    ScriptedPbx pbx;
    pbx.refuseLogin = true;
    AmiSource source(u"127.0.0.1"_s, pbx.port(), u"tavrel"_s, u"wrong"_s);
    source.setRetryDelays(50, 200);
    Reported reported(source);
    QString error;
    QVERIFY(source.start(&error));
    QTRY_VERIFY(pbx.connections >= 3); // tried again, pausing longer each time
    QVERIFY(!source.isLoggedIn());
    pbx.refuseLogin = false; // the administrator mended the secret
    QTRY_VERIFY_WITH_TIMEOUT(source.isLoggedIn(), 3000);
    QVERIFY(reported.events.isEmpty());
}

void TestAmiSource::silentPbxIsTriedAgain()
{
    // Something takes the connection and says nothing, as a hung PBX does.
    QTcpServer mute;
    QVERIFY(mute.listen(QHostAddress::LocalHost));
    int connections = 0;
    connect(&mute, &QTcpServer::newConnection, &mute, [&] {
        while (mute.nextPendingConnection())
            ++connections;
    });
    AmiSource source(u"127.0.0.1"_s, mute.serverPort(), u"tavrel"_s, u"s3cret-pass"_s);
    source.setRetryDelays(50, 100);
    source.setHandshakeTimeout(200);
    QString error;
    QVERIFY(source.start(&error));
    QTRY_VERIFY_WITH_TIMEOUT(connections >= 2, 3000);
    QVERIFY(!source.isLoggedIn());
}

void TestAmiSource::pbxRestartsMidCall()
{
    ScriptedPbx pbx;
    AmiSource source(u"127.0.0.1"_s, pbx.port(), u"tavrel"_s, u"s3cret-pass"_s);
    source.setRetryDelays(50, 200);
    Reported reported(source);
    QString error;
    QVERIFY(source.start(&error));
    QTRY_VERIFY(source.isLoggedIn());
    pbx.play({Ring8001, u"BridgeEnter "_s + Ext8001,
              u"DialBegin CallerIDNum=02112345678 DestChannel=PJSIP/8002-00000003 "
              "DestUniqueid=100.3"_s});
    QTRY_COMPARE(reported.events.size(), 3);

    pbx.stop();
    // The calls end with the link: no desktop keeps a busy line.
    QTRY_COMPARE(reported.events.mid(3), (QStringList{u"hookon 8001"_s, u"noanswer 8002"_s}));
    QVERIFY(!source.isLoggedIn());
    QTest::qWait(300); // nobody there

    pbx.listen(pbx.restartPort);
    QTRY_VERIFY_WITH_TIMEOUT(source.isLoggedIn(), 3000);
    pbx.play(answeredCall());
    QTRY_COMPARE(reported.events.mid(5),
                 (QStringList{u"callin 8001 13800138000"_s, u"hookoff 8001"_s, u"hookon 8001"_s}));
}

void TestAmiSource::garbageAndOversizedLinesAreDropped()
{
    ScriptedPbx pbx;
    AmiSource source(u"127.0.0.1"_s, pbx.port(), u"tavrel"_s, u"s3cret-pass"_s);
    Reported reported(source);
    QString error;
    QVERIFY(source.start(&error));
    QTRY_VERIFY(source.isLoggedIn());
    pbx.peer->write("no colon here\r\n\r\n\xff\xfe garbage\r\n\r\n");
    pbx.peer->write("Event: Newchannel\r\nChannel: " + QByteArray(10000, 'x') + "\r\n\r\n");
    pbx.peer->write("Event: DialBegin\r\nCallerIDNum: " + QByteArray(200, '1') +
                    "\r\nDestChannel: PJSIP/8002-00000009\r\nDestUniqueid: 7\r\n\r\n");
    pbx.play(answeredCall());
    QTRY_COMPARE(reported.events, (QStringList{u"callin 8002"_s, u"callin 8001 13800138000"_s,
                                               u"hookoff 8001"_s, u"hookon 8001"_s}));
    QVERIFY(source.isLoggedIn());
}

void TestAmiSource::secretFile()
{
    QTemporaryDir dir;
    QString secret, error;
    QVERIFY(AmiSource::readSecretFile(::secretFile(dir, QFile::ReadOwner | QFile::WriteOwner),
                                      &secret, &error));
    QCOMPARE(secret, u"s3cret-pass"_s);
    QVERIFY(!AmiSource::readSecretFile(::secretFile(dir, QFile::ReadOwner | QFile::WriteOwner |
                                                             QFile::ReadGroup | QFile::ReadOther),
                                       &secret, &error));
    QVERIFY2(error.contains(u"chmod 600"_s), qPrintable(error));
    QVERIFY(!AmiSource::readSecretFile(dir.filePath(u"missing"_s), &secret, &error));
    QVERIFY(error.contains(u"not found"_s));
    // Values that would add lines to an action.
    QVERIFY(AmiSource::isSafeValue(u"tavrel"_s));
    QVERIFY(!AmiSource::isSafeValue(u"tavrel\r\nAction: Originate"_s));
    QVERIFY(!AmiSource::isSafeValue(QString()));
    AmiSource bad(u"127.0.0.1"_s, 1, u"a\nb"_s, u"x"_s);
    QVERIFY(!bad.start(&error));
}

void TestAmiSource::dialSendsAnOriginate()
{
    ScriptedPbx pbx;
    AmiSource source(u"127.0.0.1"_s, pbx.port(), u"tavrel"_s, u"s3cret-pass"_s);
    source.setChannelTemplate(u"SIP/{line}"_s);
    source.setContext(u"tavrel-dial"_s);
    QString answer = u"none"_s;
    const auto done = [&answer](const QString &error) { answer = error; };
    source.dial(8001, u"13800138000"_s, done);
    QCOMPARE(answer, u"not connected to the PBX"_s);

    QString error;
    QVERIFY(source.start(&error));
    QTRY_VERIFY(source.isLoggedIn());
    answer = u"none"_s;
    source.dial(8001, u"13800138000"_s, done);
    QTRY_COMPARE(pbx.actions.size(), 2);
    const QByteArray action = pbx.actions.at(1);
    const QString actionId =
        QRegularExpression(u"ActionID: (\\S+)"_s).match(QString::fromLatin1(action)).captured(1);
    const QString channelId =
        QRegularExpression(u"ChannelId: (\\S+)"_s).match(QString::fromLatin1(action)).captured(1);
    QVERIFY(actionId.startsWith(u"tavrel-"_s) && !channelId.isEmpty());
    QCOMPARE(action, (u"Action: Originate\r\nActionID: %1\r\nChannelId: %2\r\n"
                      "Channel: SIP/8001\r\nContext: tavrel-dial\r\nExten: 13800138000\r\n"
                      "Priority: 1\r\nCallerID: \"13800138000\" <8001>\r\nAsync: true\r\n\r\n"_s
                          .arg(actionId, channelId)
                          .toLatin1()));
    pbx.peer->write("Response: Success\r\nActionID: " + actionId.toLatin1() +
                    "\r\nMessage: Originate successfully queued\r\n\r\n");
    QTRY_COMPARE(answer, QString());

    // The call it makes is an outgoing call of 8001.
    Reported reported(source);
    const QString phone = u"Channel=SIP/8001-00000009 Uniqueid="_s + channelId;
    pbx.play({u"Newchannel ChannelState=0 "_s + phone, u"Newstate ChannelState=6 "_s + phone,
              u"Hangup "_s + phone});
    QTRY_COMPARE(reported.events,
                 (QStringList{u"hookoff 8001"_s, u"callout 8001 13800138000"_s, u"hookon 8001"_s}));

    // A manager user without the originate right.
    answer = u"none"_s;
    source.dial(8001, u"110"_s, done);
    QTRY_COMPARE(pbx.actions.size(), 3);
    const QByteArray id = QRegularExpression(u"ActionID: (\\S+)"_s)
                              .match(QString::fromLatin1(pbx.actions.at(2)))
                              .captured(1)
                              .toLatin1();
    pbx.peer->write("Response: Error\r\nActionID: " + id +
                    "\r\nMessage: Permission denied\r\n\r\n");
    QTRY_COMPARE(answer, u"the PBX refused: Permission denied"_s);
}

void TestAmiSource::programsEndToEnd()
{
    ScriptedPbx pbx;
    QTemporaryDir dir;
    PhonedPrograms programs;
    QVERIFY(!programs
                 .startDaemon(dir.filePath(u"control"_s),
                              {u"--ami"_s, u"127.0.0.1:%1"_s.arg(pbx.port()), u"--ami-user"_s,
                               u"tavrel"_s, u"--ami-secret-file"_s,
                               ::secretFile(dir, QFile::ReadOwner | QFile::WriteOwner)})
                 .isEmpty());
    QTRY_VERIFY(pbx.peer && !pbx.actions.isEmpty()); // logged in
    QProcess *monitor = programs.monitor({u"--line"_s, u"8001"_s});
    QTest::qWait(300);

    // Answered and unanswered calls to 8001, and one to 8002.
    pbx.play(answeredCall());
    pbx.play({QString(Ring8001).replace(u"100."_s, u"101."_s),
              u"DialEnd DestUniqueid=101.2 DialStatus=NOANSWER"_s,
              u"DialBegin CallerIDNum=02112345678 DestChannel=PJSIP/8002-00000003 "
              "DestUniqueid=102.3"_s,
              u"BridgeEnter Channel=PJSIP/8002-00000003 Uniqueid=102.3"_s,
              u"Hangup Channel=PJSIP/8002-00000003 Uniqueid=102.3"_s});
    QByteArray seen;
    QTRY_VERIFY((seen += monitor->readAllStandardOutput()).count('\n') >= 5);
    QTest::qWait(200);
    seen += monitor->readAllStandardOutput();
    QCOMPARE(seen, "callin 8001 13800138000\nhookoff 8001\nhookon 8001\n"
                   "callin 8001 13800138000\nnoanswer 8001\n"_ba);

    // Dialling from a shell: the Originate reaches the PBX.
    pbx.answerOriginate = true;
    QCOMPARE(programs.phone({u"dial"_s, u"0755-8600 1234"_s, u"--line"_s, u"8001"_s}), 0);
    QByteArray said;
    QCOMPARE(programs.phone({u"dial"_s, u"call me"_s, u"--line"_s, u"8001"_s}, &said), 1);
    QVERIFY2(said.contains("not a number"), said.constData());
    const QByteArray originate = pbx.actions.last();
    QVERIFY2(originate.contains("Channel: PJSIP/8001\r\nContext: from-internal\r\n"
                                "Exten: 075586001234\r\n"),
             originate.constData());
}

QTEST_GUILESS_MAIN(TestAmiSource)
#include "tst_amisource.moc"
