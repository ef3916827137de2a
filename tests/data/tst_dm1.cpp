/*
 * Exercises TDM1, the data module that connects through Connect.udl, opens its shared cursors and
 * keeps master and detail rows, lookup lists and a vocabulary cache in step. init gives each test
 * a fresh TestDatabase and a MessageRecorder. The recorder keeps the message boxes the module asks
 * for and the files it asks to open, and supplies queued answers. createModule then builds a
 * module on that folder, names the current user and runs DataModuleCreate. Tests that create or
 * share the embedded file database skip themselves when TestDatabase runs on PostgreSQL.
 */
#include "common/messagerecorder.h"
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "data/dm1.h"
#include "data/reminderqueries.h"
#include "data/tablewriter.h"
#include "data/transaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDM1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstRunCreatesTheDatabase();
    void firstStartStates_data();
    void firstStartStates();
    void firstStartsRacing();
    void connectionFailures_data();
    void connectionFailures();
    void startupOpensCursorsInOrder();
    void editsRefreshAndRememberKeys();
    void failedSaveIsReportedAndDiscarded();
    void twoWorkstations_data();
    void twoWorkstations();
    void orderLineMoney_data();
    void orderLineMoney();
    void categoryListsStartWithTheFixedModes();
    void cityListFollowsTheProvince();
    void detailRowsCarryTheirLinks();
    void followUpRequeries();
    void vocabularyCacheRules();
    void showMsgBoxKinds_data();
    void showMsgBoxKinds();
    void goToDataSet();
    void openModuleLeavesTheFileFreeForOthers();

private:
    // Builds a module on the test folder. The user name is set before DataModuleCreate, and detail
    // and scheduler rows appended later carry it as their UserName.
    std::unique_ptr<TDM1> createModule();
    // Runs SQL, with optional bound values, on the current module's connection, so m_dm has to
    // exist first.
    bool exec(const QString &sql, const QVariantList &values = {});

    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<MessageRecorder> m_boxes;
    std::unique_ptr<TDM1> m_dm;
};

void TestDM1::initTestCase()
{
    // The whole class is skipped when TestDatabase reports a reason it cannot run.
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestDM1::init()
{
    // DbConnectFailed is global state set by a failed start-up, so it is cleared before each test;
    // several tests assert its value.
    DbConnectFailed = false;
    m_boxes = std::make_unique<MessageRecorder>();
    m_test = std::make_unique<TestDatabase>();
    QVERIFY(m_test->create());
}

void TestDM1::cleanup()
{
    // The module is destroyed first, then the database it was opened on, then the recorder of its
    // boxes.
    m_dm.reset();
    m_test.reset();
    m_boxes.reset();
}

std::unique_ptr<TDM1> TestDM1::createModule()
{
    auto dm = std::make_unique<TDM1>(m_test->folder());
    dm->setCurrentUserName(u"管理员"_s);
    dm->DataModuleCreate();
    return dm;
}

bool TestDM1::exec(const QString &sql, const QVariantList &values)
{
    return execSql(m_dm->database().connection(), sql, values);
}

void TestDM1::firstRunCreatesTheDatabase()
{
    if (TestDatabase::isPostgres())
        QSKIP("the first run creates the embedded database");
    // An empty folder, so DataModuleCreate has to write the default link, the database and the
    // vocabulary cache there itself, without showing any box.
    QTemporaryDir empty;
    TDM1 dm(empty.path());
    QSignalSpy birthdays(&dm, &TDM1::birthdaysRequested);
    QVERIFY(dm.DataModuleCreate());
    QVERIFY(!DbConnectFailed);
    QVERIFY(m_boxes->shown.isEmpty());
    QVERIFY(QFile::exists(empty.filePath(u"Connect.udl"_s)));
    QVERIFY(QFile::exists(empty.filePath(u"ZAVO.db"_s)));
    QVERIFY(QFile::exists(empty.filePath(u"ZAV.pfADTG"_s)));
    // A successful start-up asks once for the birthday reminder.
    QCOMPARE(birthdays.count(), 1);
    QVERIFY(dm.isFileDatabase());
    QVERIFY(dm.ADOTable1->rowCount() >= 34);
    QCOMPARE(dm.TransformTable.captions(u"LinkMan"_s).size(), 11);
}

namespace {

QByteArray fileContent(const QString &path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened, so a missing file and an empty one
    // compare equal.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Files a new database was built in, left behind.
QStringList hiddenFiles(const QString &folder)
{
    // Keeps every file name that begins with a dot, hidden ones included; the start-up tests
    // expect none to remain.
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)
        .filter(QRegularExpression(u"^\\."_s));
}

} // namespace

void TestDM1::firstStartStates_data()
{
    // defaultLink writes the default Connect.udl beforehand. database names what sits at ZAVO.db
    // before start-up. starts says whether DataModuleCreate must succeed.
    QTest::addColumn<bool>("defaultLink");
    QTest::addColumn<QString>("database"); // none, empty, foreign or ours
    QTest::addColumn<bool>("starts");
    // A link without its database ends with the database created, and a database without its link
    // gets the link written. A zero-byte file, or a file with another program's tables, is left
    // alone and start-up fails, with or without the link.
    QTest::newRow("interrupted first start") << true << u"none"_s << true;
    QTest::newRow("database without its link") << false << u"ours"_s << true;
    QTest::newRow("empty file") << false << u"empty"_s << false;
    QTest::newRow("empty file with the default link") << true << u"empty"_s << false;
    QTest::newRow("another program's file") << false << u"foreign"_s << false;
}

void TestDM1::firstStartStates()
{
    if (TestDatabase::isPostgres())
        QSKIP("the first start creates the embedded database");
    QFETCH(bool, defaultLink);
    QFETCH(QString, database);
    QFETCH(bool, starts);
    QTemporaryDir dir;
    const QString udl = dir.filePath(u"Connect.udl"_s);
    const QString file = dir.filePath(u"ZAVO.db"_s);
    QString error;
    if (defaultLink)
        QVERIFY(DataLink::defaultLink().writeFile(udl, &error));
    if (database == u"empty"_s) {
        QFile empty(file);
        QVERIFY(empty.open(QIODevice::WriteOnly));
    } else if (database == u"ours"_s) {
        // A database built by the module's own Database class, holding one client row. That row
        // later proves the module opened this file rather than building a new one.
        Database ours(u"ours"_s);
        QVERIFY2(
            ours.open(DataLink::defaultLink(), dir.path(), Database::Create::IfMissing, &error),
            qPrintable(error));
        QVERIFY(execSql(ours.connection(), u"insert into ClientData (CoName) values ('甲')"_s));
    } else if (database == u"foreign"_s) {
        {
            // The inner scope ends the QSqlDatabase handle before removeDatabase, which Qt
            // requires to drop the connection without a warning.
            QSqlDatabase foreign = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"foreign"_s);
            foreign.setDatabaseName(file);
            QVERIFY(foreign.open());
            QVERIFY(execSql(foreign, u"create table Kunden (Name text)"_s));
        }
        QSqlDatabase::removeDatabase(u"foreign"_s);
    }
    // The bytes before start-up, kept to prove that a refused file is not written to.
    const QByteArray before = fileContent(file);

    TDM1 dm(dir.path());
    QCOMPARE(dm.DataModuleCreate(), starts);
    QCOMPARE(DbConnectFailed, !starts);
    // Whether start-up succeeds or not, no dot file left from building a database may remain in
    // the folder.
    QCOMPARE(hiddenFiles(dir.path()), QStringList());
    if (!starts) {
        QCOMPARE(m_boxes->shown.size(), 1);
        QCOMPARE(m_boxes->last().text, u"请先正确设置数据库连接！"_s);
        // On failure the module shows exactly one box and requests that the link file's URL be
        // opened.
        QCOMPARE(m_boxes->opened, QList<QUrl>{QUrl::fromLocalFile(udl)});
        // Not a byte written into a file that is not ours, nor a link to it.
        QCOMPARE(fileContent(file), before);
        QCOMPARE(QFile::exists(udl), defaultLink);
        return;
    }
    QVERIFY(m_boxes->shown.isEmpty());
    // On success the link on disk is byte for byte the default link's file content, whether it was
    // written now or before.
    QCOMPARE(fileContent(udl), DataLink::defaultLink().toFileContent());
    QVERIFY(dm.ADOTable1->rowCount() >= 34);
    // ADODataSet1 shows the one client inserted into the existing database, or nothing in a newly
    // built one.
    QCOMPARE(dm.ADODataSet1->rowCount(), database == u"ours"_s ? 1 : 0);
}

void TestDM1::firstStartsRacing()
{
    if (TestDatabase::isPostgres())
        QSKIP("the first start creates the embedded database");
    QTemporaryDir dir;
    // A second first start finishes while the first is about to place its
    // database: the first must take the second's rather than replace it.
    bool raced = false;
    // The hook runs just before the first module places its newly built database. std::exchange
    // lets only its first call start the second module, so the second module's own placing passes
    // through without starting a third.
    Database::setBeforePlacingHook([&](const QString &) {
        if (std::exchange(raced, true))
            return;
        TDM1 second(dir.path());
        QVERIFY(second.DataModuleCreate());
        QVERIFY(execSql(second.database().connection(),
                        u"insert into ClientData (CoName) values ('先到')"_s));
    });
    TDM1 first(dir.path());
    const bool started = first.DataModuleCreate();
    // The hook is cleared before the checks below, which return early on failure, so it never
    // stays set for later tests.
    Database::setBeforePlacingHook({});
    QVERIFY(raced);
    QVERIFY(started);
    QVERIFY(!DbConnectFailed);
    QVERIFY(m_boxes->shown.isEmpty());
    // The single row is the client the second module inserted, which shows the first module took
    // that database instead of replacing it.
    QCOMPARE(first.ADODataSet1->rowCount(), 1);
    QCOMPARE(first.ADODataSet1->value(u"CoName"_s).toString(), u"先到"_s);
    QCOMPARE(fileContent(dir.filePath(u"Connect.udl"_s)), DataLink::defaultLink().toFileContent());
    QCOMPARE(hiddenFiles(dir.path()), QStringList());
}

void TestDM1::connectionFailures_data()
{
    QTest::addColumn<QByteArray>("udl");
    // Each row is written over the test's link file. The rows give bytes that are no data link, a
    // SQLite file that does not exist, a server that cannot be reached, and a SQLite source that
    // is the link file itself, which is no database.
    QTest::newRow("not a data link") << QByteArray("hello");
    QTest::newRow("missing database file")
        << QByteArray("[oledb]\nProvider=SQLite;Data Source=nowhere.db\n");
    QTest::newRow("unreachable server") << TestDatabase::unreachableLink().toFileContent();
    QTest::newRow("not a database")
        << QByteArray("[oledb]\nProvider=SQLite;Data Source=Connect.udl\n");
}

void TestDM1::connectionFailures()
{
    QFETCH(QByteArray, udl);
    QFile file(m_test->udlPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(udl);
    file.close();

    // createModule ignores DataModuleCreate's result. The failure shows instead in
    // DbConnectFailed, in the single information box and in the link file's URL requested for
    // opening.
    m_dm = createModule();
    QVERIFY(DbConnectFailed);
    QCOMPARE(m_boxes->shown.size(), 1);
    QCOMPARE(m_boxes->last().text, u"请先正确设置数据库连接！"_s);
    QCOMPARE(m_boxes->last().caption, u"提示"_s);
    QCOMPARE(m_boxes->last().icon, MessageIcon::Information);
    QCOMPARE(m_boxes->opened, QList<QUrl>{QUrl::fromLocalFile(m_test->udlPath())});
    // After a failed connection the first cursor stays closed and connectError holds a reason.
    QVERIFY(!m_dm->ADODataSet1->isOpen());
    QVERIFY(!m_dm->connectError().isEmpty());
}

void TestDM1::startupOpensCursorsInOrder()
{
    auto dm = std::make_unique<TDM1>(m_test->folder());
    QStringList opened;
    // Each cursor's afterOpen appends its name, recording the order in which start-up opens them.
    for (SharedCursor *c : dm->cursors())
        connect(c, &SharedCursor::afterOpen, this, [&opened, c] { opened << c->name(); });
    QVERIFY(dm->DataModuleCreate());
    // Details follow their masters, so only each cursor's first opening counts.
    opened.removeDuplicates();
    // ADODataSet9 and Ado_DsRc1 are absent and checked closed below; they open only when a test
    // asks, as followUpRequeries does.
    QCOMPARE(opened,
             (QStringList{u"ADODataSet1"_s, u"ADODataSet2"_s, u"ADODataSet3"_s, u"ADODataSet4"_s,
                          u"ADODataSet5"_s, u"ADODataSet6"_s, u"ADODataSet7"_s, u"ADODataSet8"_s,
                          u"ADODataSet10"_s, u"ADOTable1"_s, u"LinkManList"_s, u"SellList"_s,
                          u"ADODataSet11"_s, u"Ado_DsRc"_s, u"LogData"_s, u"ADOSort"_s}));
    QVERIFY(!dm->ADODataSet9->isOpen());
    QVERIFY(!dm->Ado_DsRc1->isOpen());
    // isFileDatabase is true exactly when the tests run on the embedded SQLite file.
    QCOMPARE(dm->isFileDatabase(), !TestDatabase::isPostgres());
    QVERIFY(m_boxes->shown.isEmpty());
}

void TestDM1::editsRefreshAndRememberKeys()
{
    m_dm = createModule();
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('K2', '乙'), ('K1', '甲')"_s));
    QVERIFY(exec(u"insert into ProductInfo (ID, ProductName) values ('P1', '笔')"_s));
    QVERIFY(exec(u"insert into 用户 (用户名, 用户类型) values ('lisi', '普通用户')"_s));
    QVERIFY(m_dm->ADODataSet1->requery());
    QCOMPARE(m_dm->ADODataSet1->value(u"ID"_s).toString(), u"K1"_s); // sorted by ID

    // Another workstation renamed the client meanwhile: the edit starts from that.
    QVERIFY(exec(u"update ClientData set CoName = '甲方' where ID = 'K1'"_s));
    // edit starts from the row as stored. So OldClientID and OldCoName hold the key and the
    // renamed name, not the name the cursor read before the update.
    QVERIFY(m_dm->ADODataSet1->edit());
    QCOMPARE(m_dm->OldClientID, u"K1"_s);
    QCOMPARE(m_dm->OldCoName, u"甲方"_s);
    QCOMPARE(m_dm->ADODataSet1->value(u"CoName"_s).toString(), u"甲方"_s);
    m_dm->ADODataSet1->cancel();

    QVERIFY(m_dm->ADODataSet5->requery());
    QVERIFY(m_dm->ADODataSet5->edit());
    // Editing a product likewise keeps its key and name from before the edit in OldProductID and
    // OldProductName.
    QCOMPARE(m_dm->OldProductID, u"P1"_s);
    QCOMPARE(m_dm->OldProductName, u"笔"_s);
    QVERIFY(m_dm->ADODataSet11->requery());
    QVERIFY(m_dm->ADODataSet11->setValue(u"用户名"_s, u"wangwu"_s)); // typing begins the edit
    // OldUserName keeps the name from before setValue began the edit; the post then stores the new
    // name, as the requery shows.
    QCOMPARE(m_dm->OldUserName, u"lisi"_s);
    QVERIFY(m_dm->ADODataSet11->post());
    QVERIFY(m_dm->ADODataSet11->requery());
    QCOMPARE(m_dm->ADODataSet11->value(u"用户名"_s).toString(), u"wangwu"_s);
}

void TestDM1::failedSaveIsReportedAndDiscarded()
{
    m_dm = createModule();
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('K1', '甲')"_s));
    SharedCursor *clients = m_dm->ADODataSet1;
    QVERIFY(clients->requery());
    QVERIFY(clients->edit());
    // A CoName of 51 characters makes post fail. The module reports that failure itself in a
    // single warning box, which the caller can learn from lastErrorHandled.
    clients->setValue(u"CoName"_s, QString(51, u'名'));
    QVERIFY(!clients->post());
    QVERIFY(clients->lastErrorHandled()); // the caller stops without a box of its own
    QCOMPARE(m_boxes->shown.size(), 1);
    const MessageRequest &box = m_boxes->last();
    QCOMPARE(box.caption, u"错误"_s);
    QCOMPARE(box.icon, MessageIcon::Warning);
    QCOMPARE(box.buttons, QList<int>{MbOk});
    QVERIFY(!box.ownedByActiveWindow);
    // The box text starts with a fixed heading, a CR-LF pair, 41 dashes and two CRs, and more text
    // follows it.
    const QString head =
        u"您在对数据进行保存操作时，发生了如下错误：\r\n"_s + QString(41, u'-') + u"\r\r"_s;
    QVERIFY2(box.text.startsWith(head), qPrintable(box.text));
    QVERIFY(box.text.size() > head.size());
    // The failed edit is discarded: the cursor is back in Browse and shows the stored name.
    QCOMPARE(clients->state(), SharedCursor::State::Browse);
    QCOMPARE(clients->value(u"CoName"_s).toString(), u"甲"_s);
}

// What one workstation sees when another changed or deleted the row it
// edits: never a silent overwrite, never a success that did not happen.
void TestDM1::twoWorkstations_data()
{
    QTest::addColumn<QString>("other");  // what the other workstation does first
    QTest::addColumn<QString>("column"); // what this one then changes
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("storedName"); // CoName afterwards
    QTest::addColumn<QString>("storedTel");
    // A change by the other workstation to the same column makes this save fail and keeps the
    // other value. A change to another column lets both changes stand. A deleted row makes any
    // save fail, even one with no value changed.
    QTest::newRow("same column") << u"update ClientData set CoName = '乙' where ID = 'K1'"_s
                                 << u"CoName"_s << false << u"乙"_s << QString();
    QTest::newRow("another column") << u"update ClientData set CoName = '乙' where ID = 'K1'"_s
                                    << u"TEL"_s << true << u"乙"_s << u"010-1"_s;
    QTest::newRow("row deleted") << u"delete from ClientData where ID = 'K1'"_s << u"TEL"_s << false
                                 << QString() << QString();
    QTest::newRow("row deleted, nothing changed") << u"delete from ClientData where ID = 'K1'"_s
                                                  << QString() << false << QString() << QString();
}

void TestDM1::twoWorkstations()
{
    QFETCH(QString, other);
    QFETCH(QString, column);
    QFETCH(bool, saved);
    QFETCH(QString, storedName);
    QFETCH(QString, storedTel);
    m_dm = createModule();
    // K0 is inserted as well, so a row remains in the list after K1 is deleted.
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('K0', '零'), ('K1', '甲')"_s));
    SharedCursor *clients = m_dm->ADODataSet1;
    QVERIFY(clients->requery());
    QVERIFY(clients->locate(u"ID"_s, u"K1"_s));
    QVERIFY(clients->edit());

    auto second = createModule(); // the other workstation, on a connection of its own
    QVERIFY(execSql(second->database().connection(), other));

    // With an empty column nothing is changed before post.
    if (!column.isEmpty())
        clients->setValue(column, column == u"TEL"_s ? u"010-1"_s : u"丙"_s);
    QCOMPARE(clients->post(), saved);
    if (!saved) {
        // The one report of the data module, then the stored row is shown.
        QVERIFY(clients->lastErrorHandled());
        QCOMPARE(m_boxes->shown.size(), 1);
        QVERIFY(m_boxes->last().text.endsWith(TableWriter::conflictMessage()));
        QCOMPARE(clients->state(), SharedCursor::State::Browse);
    }
    // Read through the connection rather than the cursor, so the stored row is checked, not the
    // cursor's copy.
    const QVariant name = scalarSql(m_dm->database().connection(),
                                    u"select CoName from ClientData where ID = 'K1'"_s);
    const QVariant tel =
        scalarSql(m_dm->database().connection(), u"select TEL from ClientData where ID = 'K1'"_s);
    QCOMPARE(name.toString(), storedName);
    QCOMPARE(tel.toString(), storedTel);
    if (storedName.isEmpty()) {
        QCOMPARE(clients->rowCount(), 1); // the deleted row left the list
        QCOMPARE(clients->value(u"ID"_s).toString(), u"K0"_s);
    } else {
        QCOMPARE(clients->value(u"CoName"_s).toString(), storedName);
    }

    // A delete of a row changed meanwhile is refused and shows the stored row.
    if (!storedName.isEmpty()) {
        QVERIFY(execSql(second->database().connection(),
                        u"update ClientData set Address = '新址' where ID = 'K1'"_s));
        QVERIFY(!clients->remove());
        // The refusal's error is exactly conflictMessage, the same text that ends the box when a
        // save is refused above.
        QCOMPARE(clients->lastError(), TableWriter::conflictMessage());
        QCOMPARE(clients->value(u"Address"_s).toString(), u"新址"_s);
        QVERIFY(clients->remove()); // now it is the row as stored
    }
}

void TestDM1::orderLineMoney_data()
{
    QTest::addColumn<QVariant>("number");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("agio");
    QTest::addColumn<double>("money");
    // Money is Number × UnitPrice × Agio / 10. For example, 3 × 100 × 9.5 / 10 = 285 and 2 × 12.5
    // × 10 / 10 = 25. A zero or empty Number or Agio gives 0.
    QTest::newRow("discount") << QVariant(3) << QVariant(100.0) << QVariant(9.5) << 285.0;
    QTest::newRow("full price") << QVariant(2) << QVariant(12.5) << QVariant(10) << 25.0;
    QTest::newRow("no units") << QVariant(0) << QVariant(100.0) << QVariant(10) << 0.0;
    QTest::newRow("empty agio") << QVariant(3) << QVariant(100.0) << QVariant() << 0.0;
    QTest::newRow("empty number") << QVariant() << QVariant(100.0) << QVariant(10) << 0.0;
}

void TestDM1::orderLineMoney()
{
    QFETCH(QVariant, number);
    QFETCH(QVariant, price);
    QFETCH(QVariant, agio);
    QFETCH(double, money);
    m_dm = createModule();
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('K1', '甲')"_s));
    QVERIFY(exec(
        u"insert into ProductSell (OrderFormID, ClientName) values ('XS20261213001', '甲')"_s));
    QVERIFY(
        exec(u"insert into SellDetail (OrderFormID, ClientName, Number, UnitPrice, Agio) values "
             "('XS20261213001', '甲', ?, ?, ?)"_s,
             {number, price, agio}));
    // ADODataSet7 follows the clients through its masters, so requerying the client list is enough
    // to bring the inserted line in.
    QVERIFY(m_dm->ADODataSet1->requery());
    QCOMPARE(m_dm->ADODataSet7->rowCount(), 1);
    QCOMPARE(m_dm->ADODataSet7->value(u"Money"_s).toDouble(), money);
    // The amount follows the values while a line is edited.
    QVERIFY(m_dm->ADODataSet7->setValue(u"Number"_s, 4));
    QVERIFY(m_dm->ADODataSet7->setValue(u"Agio"_s, 10));
    QCOMPARE(m_dm->ADODataSet7->value(u"Money"_s).toDouble(), 4 * price.toDouble());
}

void TestDM1::categoryListsStartWithTheFixedModes()
{
    m_dm = createModule();
    // Each of the four lists begins with the same two fixed modes and then continues with its own
    // entries, as the last check here shows for one of them.
    const QStringList fixed{u"电话联系客户"_s, u"客户来电"_s};
    for (const QString &list : {u"客户类型"_s, u"职务设置"_s, u"部门设置"_s, u"联系方式"_s})
        QCOMPARE(m_dm->categoryList(list).mid(0, 2), fixed);
    QVERIFY(m_dm->categoryList(u"联系方式"_s).contains(u"会面"_s));

    QStringList target{u"old"_s};
    // A list name with a statement appended replaces the target's old contents with just the fixed
    // modes. The Sort table still exists afterwards, as the drop that follows succeeds.
    m_dm->AddClientTypeList(u"Sorts; drop table Sort"_s, u"联系方式"_s, &target);
    QCOMPARE(target, fixed);
    QVERIFY(exec(u"drop table Sort"_s));
    // With the Sort table gone, AddClientTypeList and LoadSortData still leave just the fixed
    // modes, with no box expected.
    m_dm->AddClientTypeList(u"Sorts"_s, u"联系方式"_s, &target);
    QCOMPARE(target, fixed);
    m_dm->LoadSortData();
    QCOMPARE(m_dm->categoryList(u"客户类型"_s), fixed);
}

void TestDM1::cityListFollowsTheProvince()
{
    m_dm = createModule();
    // Locating a province moves ADODataSet3 to that province's cities, fills CityList and emits
    // cityListChanged once.
    QSignalSpy changed(m_dm.get(), &TDM1::cityListChanged);
    QVERIFY(m_dm->ADOTable1->locate(u"SfName"_s, u"广东省"_s));
    QVERIFY(m_dm->CityList.contains(u"深圳市"_s));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_dm->ADODataSet3->value(u"Z_Sfid"_s), m_dm->ADOTable1->value(u"ID"_s));
    // A province without cities empties CityList, and the signal carries an empty list.
    QVERIFY(m_dm->ADOTable1->locate(u"SfName"_s, u"台湾省"_s));
    QVERIFY(m_dm->CityList.isEmpty());
    QCOMPARE(changed.last().first().toStringList(), QStringList());
}

void TestDM1::detailRowsCarryTheirLinks()
{
    m_dm = createModule();
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('K1', '甲')"_s));
    QVERIFY(m_dm->ADODataSet1->requery());
    // Appending to a detail cursor fills its link fields from the current rows. ClientName comes
    // from the client, OrderFormID from the current order in ADODataSet6, and UserName from the
    // name createModule set.
    QVERIFY(m_dm->ADODataSet2->append());
    QCOMPARE(m_dm->ADODataSet2->value(u"ClientName"_s).toString(), u"甲"_s);
    m_dm->ADODataSet2->cancel();

    QVERIFY(m_dm->ADODataSet6->append());
    m_dm->ADODataSet6->setValue(u"OrderFormID"_s, u"XS20261213001"_s);
    QVERIFY(m_dm->ADODataSet6->post());
    QVERIFY(m_dm->ADODataSet7->append());
    QCOMPARE(m_dm->ADODataSet7->value(u"OrderFormID"_s).toString(), u"XS20261213001"_s);
    QCOMPARE(m_dm->ADODataSet7->value(u"ClientName"_s).toString(), u"甲"_s);
    m_dm->ADODataSet7->cancel();

    QVERIFY(m_dm->ADODataSet8->append());
    QCOMPARE(m_dm->ADODataSet8->value(u"UserName"_s).toString(), u"管理员"_s);
    QCOMPARE(m_dm->ADODataSet8->value(u"ClientName"_s).toString(), u"甲"_s);
    m_dm->ADODataSet8->cancel();
}

void TestDM1::followUpRequeries()
{
    m_dm = createModule();
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('K1', '甲')"_s));
    QVERIFY(m_dm->ADODataSet1->requery());
    // ADODataSet9 is not opened by start-up, so it is opened here before its updates can be
    // checked.
    QVERIFY(m_dm->ADODataSet9->open());

    // A visit saved or deleted anywhere shows at once in the list of today's calls.
    QVERIFY(m_dm->ADODataSet4->append());
    m_dm->ADODataSet4->setValue(u"Motif"_s, u"来电"_s);
    QVERIFY(m_dm->ADODataSet4->post());
    // Only ADODataSet4 is posted to and removed from; ADODataSet9's count changes without any call
    // on it.
    QCOMPARE(m_dm->ADODataSet9->rowCount(), 1);
    QVERIFY(m_dm->ADODataSet4->remove());
    QCOMPARE(m_dm->ADODataSet9->rowCount(), 0);

    // A scheduler event deleted there leaves the appointment lists as well.
    QVERIFY(m_dm->Ado_DsRc1->open());
    QVERIFY(m_dm->Ado_DsRc1->append());
    QCOMPARE(m_dm->Ado_DsRc1->value(u"UserName"_s).toString(), u"管理员"_s);
    m_dm->Ado_DsRc1->setValue(u"ClientName"_s, u"甲"_s);
    m_dm->Ado_DsRc1->setValue(u"Rc_Type"_s, 1);
    QVERIFY(m_dm->Ado_DsRc1->post());
    // Ado_DsRc and ADODataSet8 are requeried once to pick up the new event. After the remove they
    // drop it without another requery.
    QVERIFY(m_dm->Ado_DsRc->requery());
    QVERIFY(m_dm->ADODataSet8->requery());
    QCOMPARE(m_dm->Ado_DsRc->rowCount(), 1);
    QCOMPARE(m_dm->ADODataSet8->rowCount(), 1);
    QVERIFY(m_dm->Ado_DsRc1->remove());
    QCOMPARE(m_dm->Ado_DsRc->rowCount(), 0);
    QCOMPARE(m_dm->ADODataSet8->rowCount(), 0);
}

void TestDM1::vocabularyCacheRules()
{
    // The cache sits in the database folder and is written on the first start, when the vocabulary
    // comes from the table.
    const QString cache = QDir(m_test->folder()).filePath(u"ZAV.pfADTG"_s);
    m_dm = createModule();
    QCOMPARE(m_dm->TransformTable.source(), Vocabulary::Source::Database);
    QVERIFY(QFile::exists(cache));
    QCOMPARE(m_dm->TransformTable.column(u"LinkMan"_s, u"手机"_s), u"MobileTEL"_s);
    // The caption is changed only in the table. The next start still finds the old caption, which
    // shows the cache was read instead.
    QVERIFY(exec(
        u"update Transforms set TransformFields = '移动电话' where TransformFields = '手机'"_s));
    m_dm.reset();

    // The cache wins while it exists.
    m_dm = createModule();
    QCOMPARE(m_dm->TransformTable.source(), Vocabulary::Source::Cache);
    QCOMPARE(m_dm->TransformTable.column(u"LinkMan"_s, u"手机"_s), u"MobileTEL"_s);
    m_dm.reset();

    // A damaged cache is rebuilt from the table, without complaint.
    QFile file(cache);
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Bytes at offset 20 are overwritten to damage the cache. The next start must then read the
    // table, with its new caption, and write a fresh cache that the start after it uses.
    file.seek(20);
    file.write("garbage");
    file.close();
    m_dm = createModule();
    QVERIFY(m_boxes->shown.isEmpty());
    QCOMPARE(m_dm->TransformTable.source(), Vocabulary::Source::Database);
    QCOMPARE(m_dm->TransformTable.column(u"LinkMan"_s, u"移动电话"_s), u"MobileTEL"_s);
    m_dm.reset();
    m_dm = createModule();
    QCOMPARE(m_dm->TransformTable.source(), Vocabulary::Source::Cache);
    QCOMPARE(m_dm->TransformTable.captions(u"LinkMan"_s).size(), 11);
}

void TestDM1::showMsgBoxKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QList<int>>("buttons");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("result");
    const int info = int(MessageIcon::Information), warn = int(MessageIcon::Warning),
              error = int(MessageIcon::Critical), ask = int(MessageIcon::Question);
    // Kinds 0 to 5 each set a caption, an icon and a button list. A queued answer comes back as
    // the result, and with no answer the result is 1. Kinds outside that range, such as 6 and -1,
    // show nothing and also return 1.
    QTest::newRow("0") << 0 << u"提示"_s << info << QList<int>{MbOk} << 0 << 1;
    QTest::newRow("1") << 1 << u"警告"_s << warn << QList<int>{MbOk} << 0 << 1;
    QTest::newRow("2") << 2 << u"错误"_s << error << QList<int>{MbOk} << 0 << 1;
    QTest::newRow("3 yes") << 3 << u"确认"_s << ask << QList<int>{MbYes, MbNo} << 6 << 6;
    QTest::newRow("3 no") << 3 << u"确认"_s << ask << QList<int>{MbYes, MbNo} << 7 << 7;
    QTest::newRow("4 cancel") << 4 << u"确认"_s << ask << QList<int>{MbYes, MbNo, MbCancel} << 2
                              << 2;
    QTest::newRow("5 retry") << 5 << u"警告"_s << warn << QList<int>{MbRetry, MbCancel} << 4 << 4;
    QTest::newRow("6 nothing") << 6 << QString() << 0 << QList<int>() << 0 << 1;
    QTest::newRow("-1 nothing") << -1 << QString() << 0 << QList<int>() << 0 << 1;
}

void TestDM1::showMsgBoxKinds()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, buttons);
    QFETCH(int, answer);
    // An answer of zero means nothing is queued for the recorder.
    if (answer)
        m_boxes->answers << answer;
    QTEST(TDM1::ShowMsgBox(u"文本"_s, kind), "result");
    if (buttons.isEmpty()) {
        QVERIFY(m_boxes->shown.isEmpty());
        return;
    }
    QCOMPARE(m_boxes->shown.size(), 1);
    QTEST(m_boxes->last().caption, "caption");
    QTEST(int(m_boxes->last().icon), "icon");
    QCOMPARE(m_boxes->last().buttons, buttons);
    QCOMPARE(m_boxes->last().text, u"文本"_s);
}

void TestDM1::goToDataSet()
{
    m_dm = createModule();
    // Two contacts belong to the second client, so finding the later one checks that the detail
    // lands on that contact rather than on the client's first.
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('K1', '甲'), ('K2', '乙')"_s));
    QVERIFY(exec(
        u"insert into LinkMan (ClientName, LinkManID) values ('甲', '张三'), ('乙', '李四'), ('乙', '王五')"_s));
    QVERIFY(m_dm->ADODataSet1->requery());
    QVERIFY(m_dm->LinkManList->requery());
    QVERIFY(m_dm->LinkManList->locate(u"LinkManID"_s, u"王五"_s));
    // GoToDataSet takes the row found in LinkManList. It moves the client master to that contact's
    // client and the detail cursor to the contact itself.
    m_dm->GoToDataSet(m_dm->LinkManList, m_dm->ADODataSet2);
    QCOMPARE(m_dm->ADODataSet1->value(u"CoName"_s).toString(), u"乙"_s);
    QCOMPARE(m_dm->ADODataSet2->value(u"LinkManID"_s).toString(), u"王五"_s);
}

void TestDM1::openModuleLeavesTheFileFreeForOthers()
{
    if (TestDatabase::isPostgres())
        QSKIP("readers block writers only in the file database");
    // More contacts than a cursor reads in one block, half of them born today.
    const QDate today(2026, 12, 13);
    {
        Database filler(u"filler"_s);
        QVERIFY(m_test->open(&filler));
        // All rows go in through one transaction, committed before the filler connection ends with
        // the scope.
        Transaction rows(filler.connection());
        QVERIFY(execSql(filler.connection(),
                        u"insert into ClientData (ID, CoName) values ('K1', '甲')"_s));
        // Birthdays fall 20 to 22 years back. Even i lands on today and odd i one day later, so
        // 300 of the 600 contacts have a birthday today.
        for (int i = 0; i < 600; ++i)
            QVERIFY(execSql(
                filler.connection(),
                u"insert into LinkMan (ClientName, LinkManID, Birthday) "
                "values (?, ?, ?)"_s,
                {u"甲"_s, u"联系人%1"_s.arg(i), today.addYears(-20 - i % 3).addDays(i % 2)}));
        QVERIFY(rows.commit());
    }

    // The program as it stands after start-up and its first reads.
    m_dm = createModule();
    QVERIFY(!DbConnectFailed);
    QCOMPARE(m_dm->TransformTable.source(), Vocabulary::Source::Database);
    QList<ReminderQueries::BirthdayContact> birthdays;
    QVERIFY(ReminderQueries::contactsWithBirthday(*m_dm, today, &birthdays));
    QCOMPARE(birthdays.size(), 300);
    QVERIFY(ReminderQueries::openTodaysLists(*m_dm, u"管理员"_s, today));
    QVERIFY(m_dm->ADOTable1->locate(u"SfName"_s, u"广东省"_s));
    QVERIFY(m_dm->ADODataSet2->locate(u"LinkManID"_s, u"联系人500"_s));
    // These reads leave cursors open part-way through the contacts and at the end of LinkManList,
    // the state the other program must write against.
    QVERIFY(m_dm->LinkManList->last());

    // Another program on the same file saves at once, not after a wait.
    const QString name = u"other-program"_s;
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        other.setDatabaseName(m_dm->database().filePath());
        // A busy timeout of 200 ms against a limit of 150 ms means a write that had to wait on a
        // lock would either fail or run past the limit.
        other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=200"_s);
        QVERIFY(other.open());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(execSql(other, u"insert into ClientData (ID, CoName) values ('K9', '乙')"_s));
        QVERIFY(execSql(other, u"update LinkMan set Duty = '经理' where LinkManID = '联系人1'"_s));
        QVERIFY(
            execSql(other, u"insert into ClientVisit (ClientName, Motif) values ('甲', '来电')"_s));
        QVERIFY2(timer.elapsed() < 150, qPrintable(u"%1 ms"_s.arg(timer.elapsed())));
    }
    // Called after the scope, so no QSqlDatabase handle for the name remains when it is removed.
    QSqlDatabase::removeDatabase(name);
}

QTEST_GUILESS_MAIN(TestDM1)
#include "tst_dm1.moc"
