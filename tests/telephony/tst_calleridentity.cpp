#include "common/usersfixture.h"
#include "telephony/calleridentity.h"
#include "telephony/phonenumbers.h"

#include <QTest>

using namespace Qt::StringLiterals;
using CallerIdentity::Search;

// Who calls and from where, through the indexes and through the plain rule.
class TestCallerIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_f.reset(); }
    void identify_data();
    void identify();
    void unknownClientMadeOnce();
    void indexFollowsEveryWrite();
    void nationalForm_data();
    void nationalForm();
    void region_data();
    void region();

private:
    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_f->scalar(sql, values).toInt();
    }
    std::unique_ptr<UsersFixture> m_f;
};

void TestCallerIdentity::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestCallerIdentity::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    const QString client = u"INSERT INTO ClientData (CoName, TEL, FAX) VALUES (?, ?, ?)"_s;
    QVERIFY(m_f->exec(client, {u"甲公司"_s, u"02588886666"_s, u"02588886667"_s}));
    QVERIFY(m_f->exec(client, {u"乙公司"_s, u"075586001234转801"_s, {}}));
    QVERIFY(m_f->exec(client, {u"丙公司"_s, u"0755-33334444"_s, {}}));
    const QString contact = u"INSERT INTO LinkMan (ClientName, LinkManID, OfficeTEL, MobileTEL, "
                            "HomeTEL, FAX) VALUES (?, ?, ?, ?, ?, ?)"_s;
    QVERIFY(
        m_f->exec(contact, {u"甲公司"_s, u"张三"_s, {}, u"13800138000"_s, u"02588886666"_s, {}}));
    QVERIFY(m_f->exec(contact, {u"丙公司"_s, u"李四"_s, u"010-6655 4433"_s, {}, {}, u"1234%5"_s}));
}

void TestCallerIdentity::identify_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("contact");

    QTest::newRow("mobile of a contact") << u"13800138000"_s << u"甲公司"_s << u"张三"_s;
    QTest::newRow("contact wins over client") << u"02588886666"_s << u"甲公司"_s << u"张三"_s;
    QTest::newRow("client's fax") << u"02588886667"_s << u"甲公司"_s << QString();
    QTest::newRow("extension behind the number") << u"075586001234"_s << u"乙公司"_s << QString();
    QTest::newRow("part of a number") << u"8600123"_s << u"乙公司"_s << QString();
    QTest::newRow("dash not received") << u"075533334444"_s << u"未知客户"_s << QString();
    QTest::newRow("dash received") << u"0755-33334444"_s << u"丙公司"_s << QString();
    QTest::newRow("blank inside") << u"6655 4433"_s << u"丙公司"_s << u"李四"_s;
    QTest::newRow("two digits") << u"38"_s << u"甲公司"_s << u"张三"_s;
    QTest::newRow("nowhere") << u"13912345678"_s << u"未知客户"_s << QString();
    // Sent as part of a number, % and _ are characters, not wildcards.
    QTest::newRow("percent") << u"%138%"_s << u"未知客户"_s << QString();
    QTest::newRow("underscore") << u"_3800138000"_s << u"未知客户"_s << QString();
    QTest::newRow("with the country code") << u"+8613800138000"_s << u"甲公司"_s << u"张三"_s;
    QTest::newRow("with 0086 and blanks") << u"0086 25 8888 6667"_s << u"甲公司"_s << QString();
}

void TestCallerIdentity::identify()
{
    QFETCH(QString, number);
    QFETCH(QString, client);
    QFETCH(QString, contact);
    // The indexes answer as the plain rule does.
    for (Search search : {Search::Indexed, Search::Scan}) {
        CallerIdentity::Caller caller;
        QVERIFY(CallerIdentity::IdentifyCaller(m_f->dm(), number, &caller, search));
        QCOMPARE(caller.clientName, client);
        QCOMPARE(caller.contactName, contact);
        if (contact.isEmpty())
            QCOMPARE(caller.contactKey, u"0"_s);
        else
            QCOMPARE(caller.contactKey,
                     m_f->scalar(u"SELECT Num FROM LinkMan WHERE LinkManID = ?"_s, {contact})
                         .toString());
    }
}

void TestCallerIdentity::unknownClientMadeOnce()
{
    // Numbers without a digit name nobody: "-" is in many stored numbers,
    // an empty one in all of them.
    for (const QString &number :
         {QString(), u"-"_s, u"anonymous"_s, u"NO-NUMBER"_s, u"13912345678"_s, u"%"_s}) {
        CallerIdentity::Caller caller;
        QVERIFY(CallerIdentity::IdentifyCaller(m_f->dm(), number, &caller));
        QCOMPARE(caller.clientName, CallerIdentity::UnknownClient);
        QCOMPARE(caller.contactKey, u"0"_s);
        if (!CallerIdentity::hasDigit(number))
            QCOMPARE(CallerIdentity::LookupPhoneRegion(m_f->dm(), number),
                     CallerIdentity::UnknownRegion);
    }
    QCOMPARE(count(u"SELECT count(*) FROM ClientData WHERE CoName = ?"_s,
                   {CallerIdentity::UnknownClient}),
             1);
}

void TestCallerIdentity::indexFollowsEveryWrite()
{
    CallerIdentity::Caller caller;
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID, HomeTEL) VALUES "
                      "('乙公司', '王五', '02166667777')"_s));
    QVERIFY(CallerIdentity::IdentifyCaller(m_f->dm(), u"66667777"_s, &caller));
    QCOMPARE(caller.contactName, u"王五"_s);
    QVERIFY(m_f->exec(u"UPDATE LinkMan SET HomeTEL = '02199990000' WHERE LinkManID = '王五'"_s));
    QVERIFY(CallerIdentity::IdentifyCaller(m_f->dm(), u"66667777"_s, &caller));
    QCOMPARE(caller.clientName, CallerIdentity::UnknownClient);
    QVERIFY(CallerIdentity::IdentifyCaller(m_f->dm(), u"99990000"_s, &caller));
    QCOMPARE(caller.contactName, u"王五"_s);
    QVERIFY(m_f->exec(u"DELETE FROM LinkMan WHERE LinkManID = '王五'"_s));
    QVERIFY(CallerIdentity::IdentifyCaller(m_f->dm(), u"99990000"_s, &caller));
    QVERIFY(caller.contactName.isEmpty());
    QVERIFY(m_f->exec(u"UPDATE ClientData SET FAX = '031188889999' WHERE CoName = '丙公司'"_s));
    QVERIFY(CallerIdentity::IdentifyCaller(m_f->dm(), u"88889999"_s, &caller));
    QCOMPARE(caller.clientName, u"丙公司"_s);
}

void TestCallerIdentity::nationalForm_data()
{
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("national"); // empty: no second try
    QTest::newRow("+86 mobile") << u"+8613800138000"_s << u"13800138000"_s;
    QTest::newRow("0086 fixed line") << u"0086 755 8600 1234"_s << u"075586001234"_s;
    QTest::newRow("bare 86, valid after") << u"8613800138000"_s << u"13800138000"_s;
    QTest::newRow("local number starting 86") << u"86001234"_s << QString();
    QTest::newRow("already national") << u"13800138000"_s << QString();
    QTest::newRow("abroad") << u"+12125551234"_s << QString();
}

void TestCallerIdentity::nationalForm()
{
    QFETCH(QString, received);
    QTEST(PhoneNumbers::nationalForm(received), "national");
}

void TestCallerIdentity::region_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("region");
    QTest::newRow("three-character code") << u"01066554433"_s << u"固定电话：北京市 北京市"_s;
    QTest::newRow("four-character code") << u"075586001234"_s << u"固定电话：广东省 深圳市"_s;
    QTest::newRow("three before four") << u"0211234567"_s << u"固定电话：上海市 上海市"_s;
    QTest::newRow("mobile block") << u"13800138000"_s << u"移动电话：北京 全球通"_s;
    // Where the tables know nothing, the phone number library's places.
    QTest::newRow("plus takes the mobile path") << u"+8613800138000"_s << u"移动电话：*"_s;
    QTest::newRow("block not in the table") << u"13912345678"_s << u"移动电话：*"_s;
    QTest::newRow("from abroad") << u"+12125551234"_s << u"国际电话：美国"_s;
    QTest::newRow("blank") << u"   "_s << u"未知"_s;
    QTest::newRow("no such code") << u"0000123"_s << u"未知"_s;
}

void TestCallerIdentity::region()
{
    QVERIFY(m_f->exec(u"INSERT INTO PhoneArea (AreaNum, Area, PhoneType) VALUES "
                      "('1380013', '北京', '全球通')"_s));
    QFETCH(QString, number);
    QFETCH(QString, region);
    const QString found = CallerIdentity::LookupPhoneRegion(m_f->dm(), number);
    if (region.endsWith(u'*')) // any place the library names
        QVERIFY2(found.startsWith(region.chopped(1)) && found.size() > region.size(),
                 qPrintable(found));
    else
        QCOMPARE(found, region);
}

QTEST_MAIN(TestCallerIdentity)
#include "tst_calleridentity.moc"
