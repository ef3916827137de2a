#include "common/messagerecorder.h"
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "customers/clientfocus.h"
#include "customers/clientrecords.h"
#include "data/dm1.h"
#include "data/keywordsearch.h"
#include "data/tablewriter.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The client cascades, checks and lists, the focus on one client and the
// keyword search, on a data module over a small database: two clients,
// one with a quote in its name, each with contacts, visits, an order with
// lines and appointments.
class TestClientRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void deleteCascade_data();
    void deleteCascade();
    void deleteFailureChangesNothing();
    void deleteOfAClientAddedElsewhere();
    void renameCascade_data();
    void renameCascade();
    void unchangedNameRewritesNothing();
    void failedRenameChangesNothing();
    void nameTaken_data();
    void nameTaken();
    void codeConflict_data();
    void codeConflict();
    void categoryEntriesAreStoredOnce();
    void cityIsAddedOnceUnderTheProvince();
    void focus_data();
    void focus();
    void focusLeavesAnEditAlone();
    void keywordSearch_data();
    void keywordSearch();

private:
    bool exec(const QString &sql, const QVariantList &values = {});
    QVariant scalar(const QString &sql, const QVariantList &values = {});
    bool fill();
    // "table name" of every row of the client table and the five linked
    // tables, by table and key: what a cascade may change.
    QStringList names();
    bool locateClient(const QString &name) { return m_dm->ADODataSet1->locate(u"CoName"_s, name); }

    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_boxes;
    std::unique_ptr<TDM1> m_dm;
};

namespace {

const QString Acme = u"Acme"_s;
const QString OBrien = u"O'Brien & Co"_s;

// The tables holding a client's name, with their key.
const QList<QPair<QString, QString>> &namedTables()
{
    static const QList<QPair<QString, QString>> tables{
        {u"ClientData"_s, u"CoName"_s},      {u"LinkMan"_s, u"ClientName"_s},
        {u"ClientVisit"_s, u"ClientName"_s}, {u"ProductSell"_s, u"ClientName"_s},
        {u"SellDetail"_s, u"ClientName"_s},  {u"tb_Client_rc"_s, u"ClientName"_s}};
    return tables;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The names a cascade should leave: rows of the client (whatever the case
// they spell it in) renamed, or gone when newName is null.
QStringList afterCascade(const QStringList &before, const QString &client, const QString &newName)
{
    QStringList rows;
    for (const QString &row : before) {
        const QString name = row.section(u'|', 2);
        if (!sameName(name, client))
            rows << row;
        else if (!newName.isNull())
            rows << row.section(u'|', 0, 1) + u'|' + newName;
    }
    return rows;
}

QStringList columnValues(SharedCursor &cursor, const QString &column)
{
    QStringList values;
    for (int row = 0; row < cursor.rowCount(); ++row)
        values << cursor.valueAt(row, column).toString();
    values.sort();
    return values;
}

} // namespace

void TestClientRecords::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestClientRecords::init()
{
    DbConnectFailed = false;
    m_boxes = std::make_unique<MessageRecorder>();
    m_test = std::make_unique<TestDatabase>();
    QVERIFY(m_test->create());
    m_dm = std::make_unique<TDM1>(m_test->folder());
    m_dm->setCurrentUserName(u"管理员"_s);
    QVERIFY(m_dm->DataModuleCreate());
    QVERIFY(fill());
    QString error;
    QVERIFY2(m_dm->refreshAll(&error), qPrintable(error));
    QVERIFY(m_boxes->shown.isEmpty());
}

void TestClientRecords::cleanup()
{
    m_dm.reset();
    m_test.reset();
    m_boxes.reset();
}

bool TestClientRecords::exec(const QString &sql, const QVariantList &values)
{
    return execSql(m_dm->database().connection(), sql, values);
}

QVariant TestClientRecords::scalar(const QString &sql, const QVariantList &values)
{
    return scalarSql(m_dm->database().connection(), sql, values);
}

bool TestClientRecords::fill()
{
    const QVariant none;
    bool ok = exec(u"insert into ClientData (ID, CoName) values (?, ?)"_s, {u"AC-01"_s, Acme}) &&
              exec(u"insert into ClientData (ID, CoName) values (?, ?)"_s, {u"OB-02"_s, OBrien});
    const QList<QVariantList> contacts{
        {Acme, u"Zhang San"_s, u"经理"_s, u"1980-05-04 00:00:00"_s},
        {Acme, u"O'Neil"_s, none, none},
        {Acme, u"100%纯"_s, u""_s, none},
        {Acme, u"a_b"_s, u"职员"_s, none},
        {OBrien, u"Li Si"_s, u"经理"_s, none},
        {OBrien, u"axb"_s, none, none},
        {OBrien, u"1005号"_s, u"主管"_s, u"1975-01-01 00:00:00"_s},
        {OBrien, u"路\\径"_s, u""_s, none},
    };
    for (const QVariantList &c : contacts)
        ok = ok && exec(u"insert into LinkMan (ClientName, LinkManID, Duty, Birthday) "
                        "values (?, ?, ?, ?)"_s,
                        c);
    const QList<QVariantList> visits{
        {Acme, u"2008-01-01 00:00:00"_s, u"新年拜访"_s},
        {Acme, u"2008-01-01 14:30:00"_s, u"午后回访"_s},
        {OBrien, u"2007-12-31 23:59:59"_s, u"年末"_s},
        {OBrien, u"2008-01-02 00:00:00"_s, u"次日"_s},
    };
    for (const QVariantList &v : visits)
        ok =
            ok && exec(u"insert into ClientVisit (ClientName, Dates, Motif) values (?, ?, ?)"_s, v);
    for (const QVariantList &o : {QVariantList{u"XS001"_s, Acme}, QVariantList{u"XS002"_s, OBrien}})
        ok = ok && exec(u"insert into ProductSell (OrderFormID, ClientName) values (?, ?)"_s, o);
    for (const QVariantList &l :
         {QVariantList{u"XS001"_s, Acme, u"P1"_s}, QVariantList{u"XS001"_s, Acme, u"P2"_s},
          QVariantList{u"XS002"_s, OBrien, u"P1"_s}})
        ok = ok &&
             exec(u"insert into SellDetail (OrderFormID, ClientName, ID) values (?, ?, ?)"_s, l);
    // Links are case-blind: one appointment spells its client in capitals.
    for (const QString &client : {Acme, u"ACME"_s, OBrien})
        ok = ok &&
             exec(u"insert into tb_Client_rc (Rc_Type, ClientName, Caption) values (1, ?, ?)"_s,
                  {client, u"约见"_s});
    return ok;
}

QStringList TestClientRecords::names()
{
    QStringList rows;
    for (const auto &[table, column] : namedTables()) {
        const QString key = table == u"tb_Client_rc"_s ? u"NUM"_s : u"Num"_s;
        QSqlQuery q(m_dm->database().connection());
        if (!q.exec(u"select %1, %2 from %3 order by %1"_s.arg(key, column, table)))
            return {u"error reading "_s + table};
        while (q.next())
            rows << u"%1|%2|%3"_s.arg(table, q.value(0).toString(), q.value(1).toString());
    }
    return rows;
}

void TestClientRecords::deleteCascade_data()
{
    QTest::addColumn<QString>("client");
    QTest::addColumn<QString>("other");
    QTest::addColumn<int>("otherAppointments");
    QTest::newRow("plain name") << Acme << OBrien << 1;
    QTest::newRow("name with a quote") << OBrien << Acme << 2;
}

void TestClientRecords::deleteCascade()
{
    QFETCH(QString, client);
    QFETCH(QString, other);
    QFETCH(int, otherAppointments);
    const QStringList before = names();
    QVERIFY(locateClient(client));
    QString error;
    QVERIFY2(ClientRecords::deleteCurrentClient(*m_dm, &error), qPrintable(error));

    QCOMPARE(names(), afterCascade(before, client, QString()));
    QVERIFY(m_boxes->shown.isEmpty());
    // The windows show what is stored now.
    QCOMPARE(m_dm->ADODataSet1->rowCount(), 1);
    QCOMPARE(m_dm->ADODataSet1->value(u"CoName"_s).toString(), other);
    QCOMPARE(m_dm->ADODataSet2->rowCount(), 4);
    QCOMPARE(m_dm->LinkManList->rowCount(), 4);
    QCOMPARE(m_dm->ADODataSet10->rowCount(), 2);
    QCOMPARE(m_dm->Ado_DsRc->rowCount(), otherAppointments);
    for (int row = 0; row < m_dm->LinkManList->rowCount(); ++row)
        QCOMPARE(m_dm->LinkManList->valueAt(row, u"ClientName"_s).toString(), other);
}

void TestClientRecords::deleteFailureChangesNothing()
{
    QVERIFY(locateClient(Acme));
    // Another workstation changes the client after this one read it: the
    // client row's delete is refused after its contacts, visits and orders
    // were deleted, and all of it must come back.
    Database other(u"other"_s);
    QVERIFY(m_test->open(&other));
    QVERIFY(
        execSql(other.connection(), u"update ClientData set TEL = '010-1' where ID = 'AC-01'"_s));
    const QStringList before = names();

    QString error;
    QVERIFY(!ClientRecords::deleteCurrentClient(*m_dm, &error));
    QCOMPARE(error, TableWriter::conflictMessage());
    QCOMPARE(names(), before);
    QCOMPARE(m_dm->ADODataSet1->rowCount(), 2);
    QCOMPARE(m_dm->ADODataSet1->value(u"TEL"_s).toString(), u"010-1"_s);
    // The current client's tabs and the lists still show its rows.
    QCOMPARE(m_dm->ADODataSet2->rowCount(), 4);
    QCOMPARE(m_dm->ADODataSet4->rowCount(), 2);
    QCOMPARE(m_dm->ADODataSet8->rowCount(), 2);
    QCOMPARE(m_dm->LinkManList->rowCount(), 8);
}

void TestClientRecords::deleteOfAClientAddedElsewhere()
{
    // More clients than the client list places by counting from the top,
    // and the user has looked at the end of the list.
    QVERIFY(exec(u"WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM s WHERE g < 6000) "
                 "INSERT INTO ClientData (ID, CoName) SELECT 'C' || (100000 + g), '客户' || g "
                 "FROM s"_s));
    SharedCursor *clients = m_dm->ADODataSet1;
    QVERIFY(clients->requery());
    QVERIFY(clients->last());
    QCOMPARE(clients->value(u"CoName"_s).toString(), OBrien);

    // Another workstation adds a client near the end; this one finds it
    // (as a call or a list's row leads to it) and deletes it.
    Database other(u"other"_s);
    QVERIFY(m_test->open(&other));
    QVERIFY(execSql(other.connection(),
                    u"insert into ClientData (ID, CoName) values ('C106001', '新客户')"_s));
    QVERIFY(clients->locate(u"CoName"_s, u"新客户"_s));
    QCOMPARE(clients->value(u"CoName"_s).toString(), u"新客户"_s);
    QString error;
    QVERIFY2(ClientRecords::deleteCurrentClient(*m_dm, &error), qPrintable(error));
    QCOMPARE(scalar(u"select count(*) from ClientData where CoName = '新客户'"_s).toInt(), 0);
    QCOMPARE(scalar(u"select count(*) from ClientData"_s).toInt(), 6002);
}

void TestClientRecords::renameCascade_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("new name with a quote") << Acme << u"Acme's"_s;
    QTest::newRow("letter case only") << Acme << u"ACME"_s;
    QTest::newRow("old name with a quote") << OBrien << u"OBC"_s;
}

void TestClientRecords::renameCascade()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    const QStringList before = names();
    SharedCursor *clients = m_dm->ADODataSet1;
    QVERIFY(locateClient(from));
    QVERIFY(clients->edit());
    QCOMPARE(m_dm->OldCoName, from);
    QVERIFY(clients->setValue(u"CoName"_s, to));
    QString error;
    QVERIFY2(ClientRecords::renameAndSave(*m_dm, m_dm->OldCoName, to, &error), qPrintable(error));

    QCOMPARE(names(), afterCascade(before, from, to));
    QCOMPARE(clients->state(), SharedCursor::State::Browse);
    QCOMPARE(clients->value(u"CoName"_s).toString(), to);
    // The current client's tabs show its rows under the new name.
    const QList<QPair<SharedCursor *, int>> details{{m_dm->ADODataSet2, 4},
                                                    {m_dm->ADODataSet4, 2},
                                                    {m_dm->ADODataSet6, 1},
                                                    {m_dm->ADODataSet8, from == Acme ? 2 : 1}};
    for (const auto &[cursor, rows] : details) {
        QCOMPARE(cursor->rowCount(), rows);
        QCOMPARE(columnValues(*cursor, u"ClientName"_s), QStringList(rows, to));
    }
    QCOMPARE(columnValues(*m_dm->ADODataSet7, u"ClientName"_s),
             QStringList(from == Acme ? 2 : 1, to));
}

void TestClientRecords::unchangedNameRewritesNothing()
{
    const QStringList before = names();
    SharedCursor *clients = m_dm->ADODataSet1;
    QVERIFY(locateClient(Acme));
    QVERIFY(clients->setValue(u"TEL"_s, u"010-2"_s));
    QString error;
    QVERIFY2(ClientRecords::renameAndSave(*m_dm, Acme, Acme, &error), qPrintable(error));
    // The appointment spelling the client in capitals keeps its spelling.
    QCOMPARE(names(), before);
    QCOMPARE(scalar(u"select TEL from ClientData where ID = 'AC-01'"_s).toString(), u"010-2"_s);
}

void TestClientRecords::failedRenameChangesNothing()
{
    SharedCursor *clients = m_dm->ADODataSet1;
    QVERIFY(locateClient(Acme));
    QVERIFY(clients->edit());
    QVERIFY(clients->setValue(u"CoName"_s, u"Acme Group"_s));
    // Another workstation renames the client first, its own row only: this
    // save is refused after the linked tables were rewritten, and they
    // must come back.
    Database other(u"other"_s);
    QVERIFY(m_test->open(&other));
    QVERIFY(execSql(other.connection(),
                    u"update ClientData set CoName = 'Acme Group' where ID = 'AC-01'"_s));
    const QStringList before = names();

    QString error;
    QVERIFY(!ClientRecords::renameAndSave(*m_dm, m_dm->OldCoName, u"Acme Group"_s, &error));
    QCOMPARE(names(), before);
    QCOMPARE(m_boxes->shown.size(), 1); // the data module's report of the failed save
    QVERIFY(m_boxes->last().text.endsWith(TableWriter::conflictMessage()));
    QCOMPARE(clients->state(), SharedCursor::State::Browse);
    QCOMPARE(clients->value(u"CoName"_s).toString(), u"Acme Group"_s);
    // No row under that name is stored: the tabs show none, nor rows
    // renamed by the work rolled back.
    for (SharedCursor *detail :
         {m_dm->ADODataSet2, m_dm->ADODataSet4, m_dm->ADODataSet6, m_dm->ADODataSet8})
        QCOMPARE(detail->rowCount(), 0);
    QCOMPARE(m_dm->LinkManList->rowCount(), 8);
}

void TestClientRecords::nameTaken_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("saving"); // the client being saved; empty for a new one
    QTest::addColumn<bool>("taken");
    QTest::newRow("another client's name in capitals") << u"ACME"_s << OBrien << true;
    QTest::newRow("another client's name with a quote") << u"o'brien & co"_s << Acme << true;
    QTest::newRow("own name in another case") << u"ACME"_s << Acme << false;
    QTest::newRow("new client, name in use") << u"acme"_s << QString() << true;
    QTest::newRow("new client, free name") << u"Acme Group"_s << QString() << false;
}

void TestClientRecords::nameTaken()
{
    QFETCH(QString, name);
    QFETCH(QString, saving);
    QFETCH(bool, taken);
    QVariant own;
    if (!saving.isEmpty()) {
        QVERIFY(locateClient(saving));
        own = m_dm->ADODataSet1->value(u"Num"_s);
    }
    bool ok = false;
    QCOMPARE(ClientRecords::isNameTaken(*m_dm, name, own, &ok), taken);
    QVERIFY(ok);
}

void TestClientRecords::codeConflict_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("inserting"); // otherwise Acme ("AC-01") is edited
    QTest::addColumn<bool>("conflict");
    QTest::newRow("new client, code in use") << u"OB-02"_s << true << true;
    QTest::newRow("new client, code in use in another case") << u"ob-02"_s << true << true;
    QTest::newRow("new client, free code") << u"NEW-9"_s << true << false;
    QTest::newRow("edit keeping its code") << u"AC-01"_s << false << false;
    QTest::newRow("edit changing the case of its code") << u"ac-01"_s << false << false;
    QTest::newRow("edit taking another's code") << u"OB-02"_s << false << true;
    QTest::newRow("edit taking another's code in another case") << u"ob-02"_s << false << true;
}

void TestClientRecords::codeConflict()
{
    QFETCH(QString, code);
    QFETCH(bool, inserting);
    QVERIFY(locateClient(Acme));
    if (inserting)
        QVERIFY(m_dm->ADODataSet1->append());
    else
        QVERIFY(m_dm->ADODataSet1->edit());
    QTEST(ClientRecords::isCodeConflict(*m_dm, code, inserting, m_dm->OldClientID), "conflict");
}

void TestClientRecords::categoryEntriesAreStoredOnce()
{
    const QString list = u"客户类型"_s;
    auto stored = [&](const QString &l, const QString &text) {
        return scalar(u"select count(*) from Sort where Sorts = ? and Items = ?"_s, {l, text})
            .toInt();
    };
    const int entries = scalar(u"select count(*) from Sort"_s).toInt();
    QStringList items;
    QVERIFY(ClientRecords::TestDataType(*m_dm, u"VIP客户"_s, list, &items));
    QCOMPARE(items, QStringList{u"VIP客户"_s});
    QCOMPARE(stored(list, u"VIP客户"_s), 1);
    QVERIFY(m_dm->categoryList(list).contains(u"VIP客户"_s));

    // Once only, whatever the letter case; the same text in another list is new there.
    QVERIFY(!ClientRecords::TestDataType(*m_dm, u"VIP客户"_s, list, &items));
    QVERIFY(!ClientRecords::TestDataType(*m_dm, u"vip客户"_s, list, &items));
    QVERIFY(!ClientRecords::TestDataType(*m_dm, QString(), list, &items));
    QCOMPARE(items, QStringList{u"VIP客户"_s});
    QCOMPARE(scalar(u"select count(*) from Sort"_s).toInt(), entries + 1);
    QCOMPARE(m_dm->categoryList(list).count(u"VIP客户"_s), 1);
    QVERIFY(ClientRecords::TestDataType(*m_dm, u"VIP客户"_s, u"职务设置"_s, nullptr));
    QCOMPARE(stored(u"职务设置"_s, u"VIP客户"_s), 1);
}

void TestClientRecords::cityIsAddedOnceUnderTheProvince()
{
    QVERIFY(m_dm->ADOTable1->locate(u"SfName"_s, u"台湾省"_s));
    const QVariant province = m_dm->ADOTable1->value(u"ID"_s);
    QVERIFY(m_dm->CityList.isEmpty());
    const QString cities = u"select count(*) from ZoneInfo_Cs where Z_csmc = ?"_s;

    QVERIFY(ClientRecords::addCityIfNew(*m_dm, u"台北市"_s));
    QCOMPARE(m_dm->CityList, QStringList{u"台北市"_s});
    QCOMPARE(scalar(u"select Z_Sfid from ZoneInfo_Cs where Z_csmc = ?"_s, {u"台北市"_s}).toInt(),
             province.toInt());
    QCOMPARE(columnValues(*m_dm->ADODataSet3, u"Z_csmc"_s), QStringList{u"台北市"_s});

    QVERIFY(!ClientRecords::addCityIfNew(*m_dm, u"台北市"_s));
    QVERIFY(!ClientRecords::addCityIfNew(*m_dm, QString()));
    QCOMPARE(scalar(cities, {u"台北市"_s}).toInt(), 1);

    // A city the province has already is not stored again.
    QVERIFY(m_dm->ADOTable1->locate(u"SfName"_s, u"广东省"_s));
    const int shenzhen = scalar(cities, {u"深圳市"_s}).toInt();
    QVERIFY(!ClientRecords::addCityIfNew(*m_dm, u"深圳市"_s));
    QCOMPARE(scalar(cities, {u"深圳市"_s}).toInt(), shenzhen);
}

void TestClientRecords::focus_data()
{
    QTest::addColumn<QString>("client");
    // "#name" stands for the Num of the contact of that name.
    QTest::addColumn<QString>("contactNum");
    QTest::addColumn<QString>("contactName");
    QTest::addColumn<QString>("visitTime");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("clients");     // rows of the narrowed client cursor
    QTest::addColumn<QString>("current"); // the contact or visit made current

    const int nothing = int(ClientFocus::Found::Nothing),
              contact = int(ClientFocus::Found::Contact), visit = int(ClientFocus::Found::Visit);
    QTest::newRow("contact number")
        << Acme << u"#O'Neil"_s << QString() << QString() << contact << 1 << u"O'Neil"_s;
    QTest::newRow("contact number, client with a quote")
        << OBrien << u"#axb"_s << QString() << QString() << contact << 1 << u"axb"_s;
    QTest::newRow("contact of another client")
        << Acme << u"#axb"_s << QString() << QString() << nothing << 1 << QString();
    QTest::newRow("contact name") << Acme << u"0"_s << u"a_b"_s << QString() << contact << 1
                                  << u"a_b"_s;
    QTest::newRow("visit time") << Acme << u"0"_s << QString() << u"2008-01-01 14:30:00"_s << visit
                                << 1 << u"午后回访"_s;
    QTest::newRow("visit time matching no visit")
        << Acme << u"0"_s << QString() << u"2008-01-01 14:30:01"_s << nothing << 1 << QString();
    QTest::newRow("unknown client")
        << u"Nobody"_s << u"0"_s << u"a_b"_s << QString() << nothing << 0 << QString();
    QTest::newRow("contact number that is no number")
        << Acme << u"abc"_s << u"a_b"_s << QString() << nothing << 1 << QString();
}

void TestClientRecords::focus()
{
    QFETCH(QString, client);
    QFETCH(QString, contactNum);
    QFETCH(QString, contactName);
    QFETCH(QString, visitTime);
    QFETCH(int, found);
    QFETCH(QString, current);
    if (contactNum.startsWith(u'#')) {
        contactNum = scalar(u"select Num from LinkMan where LinkManID = ?"_s, {contactNum.mid(1)})
                         .toString();
    }
    const auto result = ClientFocus::focus(*m_dm, client, contactNum, contactName, visitTime);
    QCOMPARE(int(result), found);
    SharedCursor *clients = m_dm->ADODataSet1;
    QTEST(clients->rowCount(), "clients");
    if (clients->rowCount() > 0)
        QCOMPARE(clients->value(u"CoName"_s).toString(), client);
    else
        QCOMPARE(m_dm->ADODataSet2->rowCount(), 0);
    if (result == ClientFocus::Found::Contact)
        QCOMPARE(m_dm->ADODataSet2->value(u"LinkManID"_s).toString(), current);
    if (result == ClientFocus::Found::Visit)
        QCOMPARE(m_dm->ADODataSet4->value(u"Motif"_s).toString(), current);

    QVERIFY(ClientFocus::showAllClients(*m_dm));
    QCOMPARE(clients->rowCount(), 2);
    QVERIFY(clients->statementConditions().isEmpty());
}

void TestClientRecords::focusLeavesAnEditAlone()
{
    // A call coming in while a client is being edited takes nothing away.
    SharedCursor *clients = m_dm->ADODataSet1;
    QVERIFY(clients->locate(u"CoName"_s, Acme));
    QVERIFY(clients->edit());
    QVERIFY(clients->setValue(u"TEL"_s, u"010-9"_s));
    QCOMPARE(ClientFocus::focus(*m_dm, OBrien, u"0"_s, {}, {}), ClientFocus::Found::Busy);
    QCOMPARE(clients->state(), SharedCursor::State::Edit);
    QCOMPARE(clients->value(u"TEL"_s).toString(), u"010-9"_s);
    QCOMPARE(clients->rowCount(), 2);
    clients->cancel();
}

void TestClientRecords::keywordSearch_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QStringList>("found"); // contact names or visit subjects

    const int equal = int(KeywordSearch::Operator::Equal),
              resembles = int(KeywordSearch::Operator::Resembles),
              empty = int(KeywordSearch::Operator::Empty),
              notEmpty = int(KeywordSearch::Operator::NotEmpty);
    const int none = int(KeywordSearch::Problem::None),
              incomplete = int(KeywordSearch::Problem::Incomplete),
              badDate = int(KeywordSearch::Problem::BadDate),
              noColumn = int(KeywordSearch::Problem::NoColumn);
    const QString contacts = u"LinkMan"_s, visits = u"ClientVisit"_s;
    auto row = [&](const char *name, const QString &table, const QString &caption, int op,
                   const QString &keyword, int problem, const QStringList &found) {
        QTest::newRow(name) << table << caption << op << keyword << problem << found;
    };

    row("equal, quote", contacts, u"联系人"_s, equal, u"O'Neil"_s, none, {u"O'Neil"_s});
    row("resembles, quote", contacts, u"联系人"_s, resembles, u"'n"_s, none, {u"O'Neil"_s});
    row("resembles, percent sign", contacts, u"联系人"_s, resembles, u"100%"_s, none,
        {u"100%纯"_s});
    row("resembles, underscore", contacts, u"联系人"_s, resembles, u"a_b"_s, none, {u"a_b"_s});
    row("resembles, backslash", contacts, u"联系人"_s, resembles, u"\\"_s, none, {u"路\\径"_s});
    row("empty: null and blank", contacts, u"职务"_s, empty, QString(), none,
        {u"100%纯"_s, u"O'Neil"_s, u"axb"_s, u"路\\径"_s});
    row("not empty", contacts, u"职务"_s, notEmpty, QString(), none,
        {u"1005号"_s, u"Li Si"_s, u"Zhang San"_s, u"a_b"_s});
    row("birthday of a day", contacts, u"生日"_s, equal, u"1980-05-04"_s, none, {u"Zhang San"_s});
    // The date field reads its date whatever the operator.
    row("birthday, any operator", contacts, u"生日"_s, empty, u"1980-05-04"_s, none,
        {u"Zhang San"_s});
    row("birthday without a date", contacts, u"生日"_s, empty, QString(), badDate, {});
    row("visits of a day", visits, u"日期"_s, equal, u"2008-01-01"_s, none,
        {u"午后回访"_s, u"新年拜访"_s});
    row("visits of a day, resembles", visits, u"日期"_s, resembles, u"2008-01-02"_s, none,
        {u"次日"_s});
    row("month 13", visits, u"日期"_s, equal, u"2008-13-01"_s, badDate, {});
    row("date in another format", visits, u"日期"_s, equal, u"01/01/2008"_s, badDate, {});
    row("no field", visits, QString(), equal, u"年末"_s, incomplete, {});
    row("no operator", visits, u"主题"_s, -1, u"年末"_s, incomplete, {});
    row("equal without a key word", visits, u"主题"_s, equal, QString(), incomplete, {});
    row("resembles without a key word", contacts, u"联系人"_s, resembles, QString(), incomplete,
        {});
    row("caption of no column", contacts, u"备注"_s, equal, u"x"_s, noColumn, {});
    row("caption of another table", contacts, u"公司名称"_s, equal, Acme, noColumn, {});
}

void TestClientRecords::keywordSearch()
{
    QFETCH(QString, table);
    QFETCH(QString, caption);
    QFETCH(int, op);
    QFETCH(QString, keyword);
    QFETCH(int, problem);
    QFETCH(QStringList, found);
    const bool visits = table == u"ClientVisit"_s;
    const KeywordSearch::Request request{table, caption, op, keyword,
                                         visits ? u"日期"_s : u"生日"_s};
    QList<FilterCondition> conditions;
    QCOMPARE(int(KeywordSearch::conditions(m_dm->TransformTable, request, &conditions)), problem);
    if (problem != int(KeywordSearch::Problem::None)) {
        QVERIFY(conditions.isEmpty());
        return;
    }
    SharedCursor *list = visits ? m_dm->ADODataSet10 : m_dm->LinkManList;
    list->close();
    QVERIFY(list->setStatement(u"select * from "_s + table, conditions));
    QVERIFY2(list->open(), qPrintable(list->lastError()));
    found.sort();
    QCOMPARE(columnValues(*list, visits ? u"Motif"_s : u"LinkManID"_s), found);
}

QTEST_GUILESS_MAIN(TestClientRecords)
#include "tst_clientrecords.moc"
