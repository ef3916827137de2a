#include "ncidsource.h"
#include "phonedprograms.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A client's start-up as the NCID API shows it: greeting, API version, the
// call log (history: never events), options, end of start-up.
const QByteArray Startup =
    "200 Server: ncidd (NCID) 1.13\n"
    "210 API: 1.12 Feature Set 1 2 3 4 5\n"
    "254 Start of call log\n"
    "CIDLOG: *DATE*03032022*TIME*0928*LINE*1*NMBR*4075550000*MESG*NONE*NAME*JOHN DOE*\n"
    "HUPLOG: *DATE*03032022*TIME*0931*LINE*1*NMBR*8005551212*MESG*NONE*NAME*TELEMARKETER*\n"
    "OUTLOG: *DATE*03032022*TIME*0935*LINE*1*NMBR*4185558765*MESG*NONE*NAME*WIRELESS CALLER*\n"
    "ENDLOG: *HTYPE*BYE*DATE*03032022*TIME*0935*SCALL*03/03/2022 09:34:59*ECALL*03/03/2022 "
    "09:37:38*CTYPE*OUT*LINE*1*NMBR*4185558765*NAME*WIRELESS CALLER*\n"
    "MSGLOG: Caller ID Logfile too big ***DATE*03032022*TIME*0940*NAME*-*NMBR*-*LINE*-*MTYPE*SYS*\n"
    "LOG: # Aug  1 00:30:01 localhost newsyslog[35020]: logfile turned over\n"
    "250 End of call log\n"
    "OPT: hangup-1\n"
    "OPT: country: US\n"
    "300 End of connection startup\n"_ba;

QByteArray cid(const QByteArray &line, const QByteArray &number)
{
    return "CID: *DATE*03032022*TIME*0935*LINE*" + line + "*NMBR*" + number + "*MESG*NONE*FNMBR*" +
           number + "*NTYPE*FIX*CTRY*US*LOCA*-*CARI*-*NAME*JOHN DOE*\n";
}

QByteArray out(const QByteArray &line, const QByteArray &number)
{
    return "OUT: *DATE*03032022*TIME*0935*LINE*" + line + "*NMBR*" + number +
           "*MESG*NONE*NAME*WIRELESS CALLER*\n";
}

QByteArray ring(const QByteArray &line, const QByteArray &count)
{
    return "CIDINFO: *LINE*" + line + "*RING*" + count + "*TIME*09:35:20*\n";
}

QByteArray end(const QByteArray &line, const QByteArray &htype)
{
    return "END: *HTYPE*" + htype +
           "*DATE*03032022*TIME*0937*SCALL*03/03/2022 09:35:10*ECALL*03/03/2022 "
           "09:37:38*CTYPE*IN*LINE*" +
           line + "*NMBR*4075550000*NAME*JOHN DOE*\n";
}

// An NCID server: every client gets the start-up, then what the test plays.
class NcidPeer : public QObject
{
public:
    NcidPeer() { connect(&m_server, &QTcpServer::newConnection, this, &NcidPeer::accept); }
    ~NcidPeer() override { stop(); }
    bool listen(quint16 port = 0) { return m_server.listen(QHostAddress::LocalHost, port); }
    QString address() const { return u"127.0.0.1:%1"_s.arg(m_server.serverPort()); }
    void play(const QByteArray &lines)
    {
        for (QTcpSocket *client : std::as_const(m_clients))
            client->write(lines);
    }
    // The server goes away, its clients' connections with it.
    void stop()
    {
        m_server.close();
        const QList<QTcpSocket *> clients = m_clients;
        for (QTcpSocket *client : clients)
            client->abort();
    }

    QByteArray startup = Startup;
    bool answerYo = false;
    int connections = 0;
    QByteArrayList received; // what the clients sent, a line each

private:
    void accept()
    {
        while (QTcpSocket *client = m_server.nextPendingConnection()) {
            ++connections;
            m_clients.append(client);
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                m_clients.removeOne(client);
                client->deleteLater();
            });
            connect(client, &QTcpSocket::readyRead, this, [this, client] {
                while (client->canReadLine()) {
                    const QByteArray line = client->readLine().chopped(1);
                    received << line;
                    if (answerYo && line == "REQ: YO")
                        client->write("ACK: REQ YO\n");
                }
            });
            client->write(startup);
        }
    }

    QTcpServer m_server;
    QList<QTcpSocket *> m_clients;
};

// The events a source raised, as `tavrel-phone monitor` prints them.
struct Heard
{
    explicit Heard(EventSource &source)
    {
        QObject::connect(&source, &EventSource::happened, &source,
                         [this](LineEvent::Kind kind, int line, const QString &number) {
                             events << LineEvent::kindName(kind) + u' ' + QString::number(line) +
                                           (number.isEmpty() ? QString() : u' ' + number);
                         });
    }
    QStringList events;
};

// True once some client holds an open connection to the port.
bool someoneConnectedTo(quint16 port)
{
    QFile table(u"/proc/net/tcp"_s);
    if (!table.open(QIODevice::ReadOnly))
        return false;
    const QByteArray remote = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &row : table.readAll().split('\n')) {
        const QList<QByteArray> columns = row.simplified().split(' ');
        if (columns.size() > 3 && columns[2].endsWith(remote) && columns[3] == "01")
            return true;
    }
    return false;
}

} // namespace

// The NCID source against a scripted NCID server, and tavrel-phoned following
// one end to end.
class TestNcidSource : public QObject
{
    Q_OBJECT

private slots:
    void configuration_data();
    void configuration();
    void calls_data();
    void calls();
    void followsOnlyAnNcidServer();
    void reconnectsAndEndsCallsInProgress();
    void keepAlive_data();
    void keepAlive();
    void programsEndToEnd();
};

void TestNcidSource::configuration_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<bool>("valid");
    // A server nobody runs is no wrong configuration: it is waited for.
    QTest::newRow("host, default port") << u"127.0.0.1"_s << QStringList() << true;
    QTest::newRow("host and port, labels")
        << u"127.0.0.1:1"_s << QStringList{u"POTS=3"_s, u"WORK 1=4"_s, u"=2"_s, u"-=5"_s} << true;
    QTest::newRow("no host") << u":3333"_s << QStringList() << false;
    QTest::newRow("empty") << QString() << QStringList() << false;
    QTest::newRow("bad port") << u"127.0.0.1:99999"_s << QStringList() << false;
    QTest::newRow("port 0") << u"127.0.0.1:0"_s << QStringList() << false;
    QTest::newRow("label without line") << u"127.0.0.1"_s << QStringList{u"POTS"_s} << false;
    QTest::newRow("line 0") << u"127.0.0.1"_s << QStringList{u"POTS=0"_s} << false;
    QTest::newRow("line not a number") << u"127.0.0.1"_s << QStringList{u"POTS=two"_s} << false;
    QTest::newRow("line too big") << u"127.0.0.1"_s << QStringList{u"POTS=1234567"_s} << false;
}

void TestNcidSource::configuration()
{
    QFETCH(QString, server);
    QFETCH(QStringList, labels);
    NcidSource source(server, labels);
    QString error;
    QTEST(source.start(&error), "valid");
}

void TestNcidSource::calls_data()
{
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;

    // NCID may send both an END and a CIDINFO for one hang-up, in either order.
    QTest::newRow("answered") << none
                              << cid("1", "13800138000") + ring("1", "1") + ring("1", "2") +
                                     ring("1", "0") + end("1", "BYE") + ring("1", "-2")
                              << QStringList{u"callin 1 13800138000"_s, u"hookoff 1"_s,
                                             u"hookon 1"_s};
    QTest::newRow("answered, CIDINFO first")
        << none << cid("1", "13800138000") + ring("1", "0") + ring("1", "-2") + end("1", "BYE")
        << QStringList{u"callin 1 13800138000"_s, u"hookoff 1"_s, u"hookon 1"_s};
    // A gateway tells the answer only with the hang-up.
    QTest::newRow("answered, no ring 0")
        << none << cid("1", "13800138000") + end("1", "BYE") + ring("1", "-2")
        << QStringList{u"callin 1 13800138000"_s, u"hookoff 1"_s, u"hookon 1"_s};
    QTest::newRow("not answered, CIDINFO -1")
        << none << cid("1", "13800138000") + ring("1", "1") + ring("1", "-1") + end("1", "CANCEL")
        << QStringList{u"callin 1 13800138000"_s, u"noanswer 1"_s};
    QTest::newRow("not answered, END CANCEL")
        << none << cid("1", "13800138000") + end("1", "CANCEL") + ring("1", "-1")
        << QStringList{u"callin 1 13800138000"_s, u"noanswer 1"_s};
    // Whatever the far end did, the handset goes down.
    QTest::newRow("outgoing") << none
                              << out("1", "075586001234") + ring("1", "0") + end("1", "BYE") +
                                     ring("1", "-2") + out("1", "110") + ring("1", "-1") +
                                     end("1", "CANCEL")
                              << QStringList{u"hookoff 1"_s,     u"callout 1 075586001234"_s,
                                             u"hookon 1"_s,      u"hookoff 1"_s,
                                             u"callout 1 110"_s, u"hookon 1"_s};
    QTest::newRow("two lines at once")
        << none
        << cid("1", "13800138000") + cid("2", "02588886666") + ring("2", "0") + ring("1", "-1") +
               end("1", "CANCEL") + end("2", "BYE") + ring("2", "-2")
        << QStringList{u"callin 1 13800138000"_s, u"callin 2 02588886666"_s, u"hookoff 2"_s,
                       u"noanswer 1"_s, u"hookon 2"_s};
    QTest::newRow("withheld numbers")
        << none
        << cid("1", "PRIVATE") + end("1", "CANCEL") + cid("1", "OUT-OF-AREA") + end("1", "CANCEL") +
               cid("1", "anonymous") + end("1", "CANCEL") + cid("1", "-") + end("1", "CANCEL") +
               cid("1", "NO-NUMBER") + end("1", "CANCEL")
        << QStringList{u"callin 1"_s, u"noanswer 1"_s, u"callin 1"_s, u"noanswer 1"_s,
                       u"callin 1"_s, u"noanswer 1"_s, u"callin 1"_s, u"noanswer 1"_s,
                       u"callin 1"_s, u"noanswer 1"_s};
    // A mapping wins over a LINE that is a number; an unmapped name is line 1.
    QTest::newRow("line labels") << QStringList{u"POTS=3"_s, u"WORK 1=4"_s, u"-=5"_s, u"2=6"_s}
                                 << cid("POTS", "1") + ring("POTS", "-1") + cid("WORK 1", "2") +
                                        ring("WORK 1", "-1") + cid("-", "3") + ring("-", "-1") +
                                        cid("2", "4") + ring("2", "-1") + cid("7", "5") +
                                        ring("7", "-1") + cid("VOIP", "6") + ring("VOIP", "-1") +
                                        "CID: *NMBR*7*NAME*NO LINE*\nCIDINFO: *RING*-1*\n"
                                 << QStringList{u"callin 3 1"_s, u"noanswer 3"_s, u"callin 4 2"_s,
                                                u"noanswer 4"_s, u"callin 5 3"_s, u"noanswer 5"_s,
                                                u"callin 6 4"_s, u"noanswer 6"_s, u"callin 7 5"_s,
                                                u"noanswer 7"_s, u"callin 1 6"_s, u"noanswer 1"_s,
                                                u"callin 1 7"_s, u"noanswer 1"_s};
    QTest::newRow("fields in any order, unknown ones")
        << none
        << "CID: ***NMBR*13800138000*XYZZY*1*LINE*2*DATE*03032022*\n"
           "CIDINFO: *TIME*09:35:20*RING*-1*NEW*x*LINE*2*\n"_ba
        << QStringList{u"callin 2 13800138000"_s, u"noanswer 2"_s};
    // Ends of calls not going on, a second answer, ring counts, busy.
    QTest::newRow("events without a call")
        << none
        << end("1", "BYE") + ring("1", "-2") + ring("1", "0") + ring("1", "3") + ring("1", "-1") +
               cid("1", "13800138000") + ring("1", "0") + ring("1", "0") + ring("1", "-3") +
               ring("1", "-4") + end("1", "BYE") + end("1", "BYE")
        << QStringList{u"callin 1 13800138000"_s, u"hookoff 1"_s, u"hookon 1"_s};
    QTest::newRow("other line types")
        << none
        << "HUP: *DATE*03032022*TIME*0931*LINE*1*NMBR*8005551212*MESG*NONE*NAME*SPAM*\n"
           "BLK: *DATE*03032022*TIME*0931*LINE*1*NMBR*8005551212*MESG*NONE*NAME*SPAM*\n"
           "WID: *DATE*03032022*TIME*0931*LINE*1*NMBR*8005551212*MESG*NONE*NAME*SPAM*\n"
           "PID: *DATE*03032022*TIME*0931*LINE*CELL*NMBR*8005551212*MESG*NONE*NAME*SPAM*\n"
           "+CID: *DATE*03032022*TIME*0931*LINE*1*NMBR*8005551212*MESG*NONE*NAME*SPAM*\n"
           "MSG: This is a user message ***DATE*03032022*TIME*0940*NAME*-*NMBR*-*LINE*-*\n"
           "NOT: PHONE 4012: PING Test notification ***DATE*03032022*TIME*0940*\n"
           "ACK: REQ YO\n"
           "OPT: hangup-1\n"
           "250 End of call log\n"_ba
        << QStringList();
    // A call still open on the line when the next comes missed its end.
    QTest::newRow("new call on a busy line")
        << none
        << cid("1", "13800138000") + ring("1", "0") + cid("1", "02588886666") +
               out("1", "075586001234") + end("1", "BYE")
        << QStringList{u"callin 1 13800138000"_s,   u"hookoff 1"_s,  u"hookon 1"_s,
                       u"callin 1 02588886666"_s,   u"noanswer 1"_s, u"hookoff 1"_s,
                       u"callout 1 075586001234"_s, u"hookon 1"_s};
    // Dropped with their ends, which then end nothing.
    QTest::newRow("bad numbers") << none
                                 << cid("1", "138\x01"
                                             "00138000") +
                                        ring("1", "-1") + cid("1", QByteArray(65, '1')) +
                                        ring("1", "-1") + cid("1", "\xff\xfe") + ring("1", "-1") +
                                        out("1", "-") + end("1", "BYE") +
                                        "CID: *LINE*1*NAME*NO NUMBER FIELD*\n" + ring("1", "-1")
                                 << QStringList();
    QTest::newRow("garbage and oversized lines")
        << none
        << "CID: *LINE*1*NMBR*13800138000*NAME*" + QByteArray(2000, 'A') + "*\n" +
               QByteArray(100000, 'x') + "\n" + "\x00\x01\xff\xfe garbage\n"_ba +
               "GET / HTTP/1.1\r\n" + "CIDINFO: *LINE*1*RING*often*\n" + "END: *LINE*1*\n" +
               cid("1", "13800138000") + "END: *LINE*1*\n" + ring("1", "-1")
        << QStringList{u"callin 1 13800138000"_s, u"noanswer 1"_s};
}

void TestNcidSource::calls()
{
    QFETCH(QStringList, labels);
    QFETCH(QByteArray, script);
    QFETCH(QStringList, expected);
    NcidPeer peer;
    QVERIFY(peer.listen());
    NcidSource source(peer.address(), labels);
    Heard heard(source);
    QString error;
    QVERIFY2(source.start(&error), qPrintable(error));
    QTRY_COMPARE(peer.connections, 1);

    // A last call shows everything before it was read, and nothing more came.
    peer.play(script + cid("99", "99999"));
    expected << u"callin 99 99999"_s;
    QTRY_COMPARE(heard.events, expected);
}

void TestNcidSource::followsOnlyAnNcidServer()
{
    NcidPeer peer;
    peer.startup = "SSH-2.0-OpenSSH_9.6\r\n" + cid("1", "13800138000");
    QVERIFY(peer.listen());
    NcidSource source(peer.address(), {});
    source.setRetryDelays(20, 100);
    Heard heard(source);
    QString error;
    QVERIFY(source.start(&error));
    QTRY_VERIFY(peer.connections >= 2); // left, and tried again
    QVERIFY(heard.events.isEmpty());

    peer.startup = Startup;
    const int refused = peer.connections;
    QTRY_VERIFY(peer.connections > refused);
    peer.play(cid("1", "13800138000"));
    QTRY_COMPARE(heard.events, QStringList{u"callin 1 13800138000"_s});
}

void TestNcidSource::reconnectsAndEndsCallsInProgress()
{
    // The server is not up yet when the source starts.
    quint16 port = 0;
    {
        QTcpServer free;
        QVERIFY(free.listen(QHostAddress::LocalHost));
        port = free.serverPort();
    }
    NcidSource source(u"127.0.0.1:%1"_s.arg(port), {});
    source.setRetryDelays(20, 100);
    Heard heard(source);
    QString error;
    QVERIFY(source.start(&error));
    QTest::qWait(200);
    NcidPeer peer;
    QVERIFY(peer.listen(port));
    QTRY_COMPARE(peer.connections, 1);

    // Ringing, answered and outgoing when the server restarts: each ends.
    peer.play(cid("1", "13800138000") + cid("2", "02588886666") + ring("2", "0") +
              out("3", "075586001234"));
    QTRY_COMPARE(heard.events.size(), 5);
    peer.stop();
    QTRY_COMPARE(heard.events,
                 (QStringList{u"callin 1 13800138000"_s, u"callin 2 02588886666"_s, u"hookoff 2"_s,
                              u"hookoff 3"_s, u"callout 3 075586001234"_s, u"noanswer 1"_s,
                              u"hookon 2"_s, u"hookon 3"_s}));
    QTest::qWait(200); // nobody there for a while

    QVERIFY(peer.listen(port));
    QTRY_COMPARE(peer.connections, 2);
    // The late end of a call already ended ends nothing; new calls come.
    peer.play(end("2", "BYE") + cid("1", "110") + ring("1", "-1"));
    QTRY_COMPARE(heard.events.size(), 10);
    QCOMPARE(heard.events.mid(8), (QStringList{u"callin 1 110"_s, u"noanswer 1"_s}));
}

void TestNcidSource::keepAlive_data()
{
    QTest::addColumn<QByteArray>("featureSets");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QByteArray>("probe");
    QTest::addColumn<bool>("staysUp");
    // Feature set 1 has only the empty line, which has no answer.
    QTest::newRow("empty line") << "1 2 3"_ba << false << QByteArray() << true;
    QTest::newRow("REQ: YO answered") << "1 2 3 4 5"_ba << true << "REQ: YO"_ba << true;
    QTest::newRow("REQ: YO unanswered") << "1 2 3 4 5"_ba << false << "REQ: YO"_ba << false;
}

void TestNcidSource::keepAlive()
{
    QFETCH(QByteArray, featureSets);
    QFETCH(bool, answers);
    QFETCH(QByteArray, probe);
    QFETCH(bool, staysUp);
    NcidPeer peer;
    peer.startup.replace("Feature Set 1 2 3 4 5", "Feature Set " + featureSets);
    peer.answerYo = answers;
    QVERIFY(peer.listen());
    NcidSource source(peer.address(), {});
    source.setProbeTimes(100, 300);
    source.setRetryDelays(50, 50);
    Heard heard(source);
    QString error;
    QVERIFY(source.start(&error));
    QTRY_COMPARE(peer.connections, 1);
    peer.play(cid("1", "13800138000"));

    if (staysUp) {
        QTRY_VERIFY(peer.received.count(probe) >= 3);
        QCOMPARE(peer.connections, 1);
        QCOMPARE(heard.events, QStringList{u"callin 1 13800138000"_s});
    } else {
        QTRY_VERIFY(peer.connections >= 2);
        QVERIFY(peer.received.contains(probe));
        QCOMPARE(heard.events, (QStringList{u"callin 1 13800138000"_s, u"noanswer 1"_s}));
    }
    // It said who it is, and that it wants no call log.
    QVERIFY(peer.received.value(0).startsWith("HELLO: IDENT: client tavrel-phoned "));
    QCOMPARE(peer.received.value(1), "HELLO: CMD: no_log"_ba);
}

void TestNcidSource::programsEndToEnd()
{
    NcidPeer peer;
    QVERIFY(peer.listen());
    QTemporaryDir dir;
    PhonedPrograms programs;
    const QString port =
        programs.startDaemon(dir.filePath(u"control"_s), {u"--ncid"_s, peer.address()});
    QVERIFY(!port.isEmpty());
    QTRY_VERIFY(peer.connections >= 1);
    QProcess *monitor = programs.monitor({u"--line"_s, u"8001"_s});
    QTRY_VERIFY(someoneConnectedTo(port.toUShort()));
    QTest::qWait(100); // and taken in by the server

    peer.play(cid("8001", "13800138000") + ring("8001", "1") + ring("8001", "0") +
              cid("8002", "075586001234") + ring("8002", "0") + end("8002", "BYE") +
              end("8001", "BYE") + ring("8001", "-2") + cid("8001", "02588886666") +
              cid("8002", "110") + ring("8001", "-1") + end("8001", "CANCEL") +
              end("8002", "CANCEL"));
    QByteArray printed;
    QTRY_VERIFY((printed += monitor->readAllStandardOutput()).count('\n') >= 5);
    QCOMPARE(printed, "callin 8001 13800138000\nhookoff 8001\nhookon 8001\n"
                      "callin 8001 02588886666\nnoanswer 8001\n"_ba);
}

QTEST_GUILESS_MAIN(TestNcidSource)
#include "tst_ncidsource.moc"
