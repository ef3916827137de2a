/*
 * Checks the database schema and how it is opened. A fresh database must have every listed table
 * and column, resolve names in any letter case, carry its reference data and refuse newer or
 * foreign databases. Each test gets a new TestDatabase and an opened Database from init, and
 * cleanup drops them in reverse order. The upgrade tests load a fixture script of an earlier
 * version into a separate TestDatabase, open it through Database, and compare its schema snapshot
 * and rows with those of the fresh database. Most checks use QSqlQuery or scalarSql on the
 * Database's connection, and one goes through SharedCursor.
 */
#include "common/schemasnapshot.h"
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "data/database.h"
#include "data/migrations.h"
#include "data/schema.h"
#include "data/sharedcursor.h"
#include "data/usernamecase.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <thread>

using namespace Qt::StringLiterals;

class TestSchema : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void everyTableAndColumn();
    void namesResolveInAnyCase_data();
    void namesResolveInAnyCase();
    void referenceData();
    void reopeningKeepsDataAndVersion();
    void newerSchemaIsRefused();
    void upgradesADatabaseOfThePreviousVersion_data();
    void upgradesADatabaseOfThePreviousVersion();
    void caseDuplicateRenames_data();
    void caseDuplicateRenames();
    void upgradesOneAtATime();
    void databasesNotOursAreRefused_data();
    void databasesNotOursAreRefused();
    void storedValueRules();
    void widthsAreEnforced();
    void dependentRowsRenameBeforeTheClient();

private:
    static QString fixture(int version);
    // The newest version kept as a fixture; later ones are reached by upgrading it.
    static constexpr int NewestFixture = 4;
    // This is the connection of the Database opened in init. It is usable only between init and
    // cleanup.
    QSqlDatabase db() const { return m_database->connection(); }
    QVariant scalar(const QString &sql);

    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<Database> m_database;
};

void TestSchema::initTestCase()
{
    // The whole class is skipped with TestDatabase's reason when no test database can be had.
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestSchema::init()
{
    m_test = std::make_unique<TestDatabase>();
    m_database = std::make_unique<Database>();
    QVERIFY(m_test->open(m_database.get()));
}

void TestSchema::cleanup()
{
    // The Database goes first, so its connection is closed before the test database it points at
    // is released.
    m_database.reset();
    m_test.reset();
}

QVariant TestSchema::scalar(const QString &sql)
{
    return scalarSql(db(), sql);
}

void TestSchema::everyTableAndColumn()
{
    for (const TableDef &table : Schema::tables()) {
        QSqlQuery q(db());
        // WHERE 1 = 0 returns no rows but still gives the column record, so each column can be
        // checked without any data.
        QVERIFY2(q.exec(u"SELECT * FROM %1 WHERE 1 = 0"_s.arg(table.name)),
                 qPrintable(q.lastError().text()));
        const QSqlRecord record = q.record();
        for (const ColumnDef &column : table.columns)
            QVERIFY2(record.indexOf(column.name) >= 0, qPrintable(table.name + u'.' + column.name));
    }
    // A database made new is already at the latest version.
    QCOMPARE(Migrations::currentVersion(db()), Migrations::latestVersion());
}

void TestSchema::namesResolveInAnyCase_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("Z_Csmc") << u"select Z_Csmc from ZoneInfo_Cs"_s;
    QTest::newRow("ZoneInfo_sf") << u"select sfName from ZoneInfo_sf"_s;
    QTest::newRow("upper") << u"SELECT CONAME, CLIENTTIER FROM CLIENTDATA"_s;
    QTest::newRow("tb_client_rc") << u"select num, rc_type from tb_client_rc"_s;
    QTest::newRow("users") << u"select 用户名, 密码, 用户类型, 权限管理 from 用户"_s;
    QTest::newRow("log") << u"select degree, username, loaddate, outdate from LOG"_s;
}

void TestSchema::namesResolveInAnyCase()
{
    QFETCH(QString, sql);
    QSqlQuery q(db());
    QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
    // A name given in lower case maps back to its declared spelling.
    QCOMPARE(Schema::canonicalColumn(u"clientdata"_s, u"coname"_s), u"CoName"_s);
}

void TestSchema::referenceData()
{
    QCOMPARE(scalar(u"select count(*) from ZoneInfo_Sf where SfName = '北京市'"_s).toInt(), 1);
    QCOMPARE(scalar(u"select Z_dhqh from ZoneInfo_Cs c, ZoneInfo_Sf s where c.Z_Sfid = s.ID "
                    "and s.SfName = '广东省' and c.Z_csmc = '深圳市'"_s)
                 .toString(),
             u"0755"_s);
    QCOMPARE(scalar(u"select Z_csmc from ZoneInfo_Cs where Z_dhqh = '010'"_s).toString(),
             u"北京市"_s);
    QVERIFY(scalar(u"select count(*) from ZoneInfo_Cs"_s).toInt() > 300);
    QCOMPARE(scalar(u"select count(*) from Transforms where Tables = 'LinkMan'"_s).toInt(), 11);
    QCOMPARE(scalar(u"select Fields from Transforms where Tables = 'ClientVisit' "
                    "and TransformFields = '我方人员'"_s)
                 .toString(),
             u"Personnel"_s);
    QCOMPARE(
        scalar(u"select count(*) from Sort where Sorts = '联系方式' and Items = '会面'"_s).toInt(),
        1);
    QCOMPARE(scalar(u"select count(*) from 用户"_s).toInt(), 0);

    // New provinces continue after the ones that came with the database.
    QSqlQuery q(db());
    QVERIFY2(q.exec(u"insert into ZoneInfo_Sf (SfName) values ('测试省')"_s),
             qPrintable(q.lastError().text()));
    QVERIFY(scalar(u"select ID from ZoneInfo_Sf where SfName = '测试省'"_s).toInt() > 34);
}

void TestSchema::reopeningKeepsDataAndVersion()
{
    const int provinces = scalar(u"select count(*) from ZoneInfo_Sf"_s).toInt();
    QString error;
    // The same database is opened again with Create::Never. Reopening must keep its rows and add
    // no further SchemaVersion row.
    QVERIFY2(m_database->open(m_test->link(), m_test->folder(), Database::Create::Never, &error),
             qPrintable(error));
    QCOMPARE(scalar(u"select count(*) from ZoneInfo_Sf"_s).toInt(), provinces);
    // A new database has the latest version at once, and reopening stamps nothing.
    QCOMPARE(scalar(u"select max(Version) from SchemaVersion"_s).toInt(),
             Migrations::latestVersion());
    QCOMPARE(scalar(u"select count(*) from SchemaVersion"_s).toInt(), 1);
}

void TestSchema::newerSchemaIsRefused()
{
    QSqlQuery q(db());
    // Recording a version far above the latest makes the stored schema newer than the code knows.
    QVERIFY(q.exec(u"insert into SchemaVersion (Version) values (999)"_s));
    QString error;
    QVERIFY(!m_database->open(m_test->link(), m_test->folder(), Database::Create::Never, &error));
    QVERIFY2(error.contains(u"newer"_s), qPrintable(error));
}

// A database as an earlier version of the program made it.
QString TestSchema::fixture(int version)
{
    // Version 3 on SQLite, for example, gives the fixtures folder followed by
    // "/schema-v3-sqlite.sql".
    return QString::fromUtf8(TAVREL_FIXTURES) +
           u"/schema-v%1-%2.sql"_s.arg(version).arg(TestDatabase::isPostgres() ? u"postgres"_s
                                                                               : u"sqlite"_s);
}

void TestSchema::upgradesADatabaseOfThePreviousVersion_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("users"); // name and type after the upgrade
    // A version 3 database has one user, whose name needs no change.
    QTest::newRow("version 3") << 3 << QStringList{u"admin 系统管理员"_s};
    // Version 4 let names through that differ only in case: the first in
    // code-point order keeps its name, the other takes the first free suffix.
    QTest::newRow("version 4") << 4
                               << QStringList{u"Admin 普通用户"_s, u"admin_2 普通用户"_s,
                                              u"admin_3 系统管理员"_s};
}

void TestSchema::upgradesADatabaseOfThePreviousVersion()
{
    QFETCH(int, version);
    QFETCH(QStringList, users);
    TestDatabase old;
    QVERIFY(old.loadScript(fixture(version)));
    Database upgraded(u"upgraded"_s);
    QString error;
    QVERIFY2(upgraded.open(old.link(), old.folder(), Database::Create::Never, &error),
             qPrintable(error));
    QSqlDatabase db = upgraded.connection();
    QCOMPARE(Migrations::currentVersion(db), Migrations::latestVersion());

    // The same tables, columns and indexes as a database made new.
    const QString difference = schemaDifference(schemaSnapshot(this->db()), schemaSnapshot(db));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));

    // The rows are all still there and still link up.
    QCOMPARE(scalarSql(db, u"select count(*) from ClientData"_s).toInt(), 2);
    QCOMPARE(scalarSql(db, u"select count(*) from ClientVisit where Personnel = 'admin'"_s).toInt(),
             2);
    QCOMPARE(scalarSql(db, u"select LinkManID from LinkMan where ClientName = "
                           "'深圳市南方电子有限公司'"_s)
                 .toString(),
             u"张三"_s);
    QStringList found;
    QSqlQuery q(db);
    // On PostgreSQL "C" collation orders by bytes, matching SQLite's default BINARY order. Admin
    // therefore comes before admin_2 and admin_3 on both engines.
    QVERIFY(q.exec(TestDatabase::isPostgres()
                       ? u"select 用户名, 用户类型 from 用户 order by 用户名 collate \"C\""_s
                       : u"select 用户名, 用户类型 from 用户 order by 用户名"_s));
    while (q.next())
        found << q.value(0).toString() + u' ' + q.value(1).toString();
    QCOMPARE(found, users);
    // From now on no name may come back in another case.
    QVERIFY(!execSql(db, u"insert into 用户 (用户名) values ('ADMIN')"_s));
    // The stored Log time comes through the upgrade unchanged.
    QCOMPARE(scalarSql(db, u"select OutDate from Log"_s).toDateTime(),
             QDateTime(QDate(2025, 3, 1), QTime(18, 2)));
    QCOMPARE(scalarSql(db, u"select Z_dhqh from ZoneInfo_Cs c, ZoneInfo_Sf s where "
                           "c.Z_Sfid = s.ID and s.SfName = '广东省' and c.Z_csmc = '深圳市'"_s)
                 .toString(),
             u"0755"_s);
    // New rows still number on after the old ones.
    QVERIFY(execSql(db, u"insert into ZoneInfo_Sf (SfName) values ('测试省')"_s));
    QVERIFY(scalarSql(db, u"select ID from ZoneInfo_Sf where SfName = '测试省'"_s).toInt() > 34);
    QVERIFY(execSql(db, u"insert into ClientData (ID, CoName) values ('K003', '新客户')"_s));
    // The two old clients hold Num 1 and 2, so a new client must get 3.
    QCOMPARE(scalarSql(db, u"select Num from ClientData where ID = 'K003'"_s).toInt(), 3);
}

void TestSchema::upgradesOneAtATime()
{
    TestDatabase old;
    QVERIFY(old.loadScript(fixture(NewestFixture)));
    // Another program holds the lock while two more start: each must read
    // the version only once it has the lock, or both would upgrade.
    const QString holder = u"holder"_s;
    {
        QSqlDatabase other = old.openPlain(holder);
        QSqlQuery q(other);
        // The holder takes PostgreSQL's advisory lock, or on SQLite a write lock through BEGIN
        // IMMEDIATE, before the two openers start.
        QVERIFY(q.exec(TestDatabase::isPostgres() ? u"SELECT pg_advisory_lock(7150)"_s
                                                  : u"BEGIN IMMEDIATE"_s));
        bool opened[2] = {false, false};
        QString errors[2];
        auto start = [&](int i) {
            // Each thread uses its own connection name, because a Qt connection belongs to one
            // thread.
            Database database(u"starting-%1"_s.arg(i));
            opened[i] =
                database.open(old.link(), old.folder(), Database::Create::Never, &errors[i]);
        };
        std::thread first(start, 0), second(start, 1);
        // The wait gives both threads time to reach the lock before it is released.
        QTest::qWait(300);
        QVERIFY(q.exec(TestDatabase::isPostgres() ? u"SELECT pg_advisory_unlock(7150)"_s
                                                  : u"COMMIT"_s));
        first.join();
        second.join();
        QVERIFY2(opened[0], qPrintable(errors[0]));
        QVERIFY2(opened[1], qPrintable(errors[1]));
        QVERIFY(q.exec(u"select Version from SchemaVersion order by Version"_s));
        QList<int> versions;
        while (q.next())
            versions << q.value(0).toInt();
        QList<int> expected;
        for (int v = 1; v <= Migrations::latestVersion(); ++v)
            expected << v;
        // Each version must be recorded exactly once. An upgrade run twice would stamp its
        // versions twice.
        QCOMPARE(versions, expected);
    }
    // The connection is removed only after the block has ended, which ends the QSqlDatabase and
    // QSqlQuery that use it.
    QSqlDatabase::removeDatabase(holder);
}

void TestSchema::caseDuplicateRenames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("renames"); // "from>to"
    QTest::newRow("none") << QStringList{u"admin"_s, u"李四"_s, u"admin2"_s} << QStringList{};
    QTest::newRow("two") << QStringList{u"admin"_s, u"Admin"_s} << QStringList{u"admin>admin_2"_s};
    // Code-point order is ADMIN, Admin, admin, since 'D' comes before 'd'. ADMIN keeps its name,
    // Admin takes _2, and admin takes _3.
    QTest::newRow("three, in any order") << QStringList{u"admin"_s, u"ADMIN"_s, u"Admin"_s}
                                         << QStringList{u"Admin>Admin_2"_s, u"admin>admin_3"_s};
    // BOB_2 already holds bob's first suffix in another case, so bob moves on to _3.
    QTest::newRow("suffix taken in another case")
        << QStringList{u"Bob"_s, u"BOB_2"_s, u"bob"_s} << QStringList{u"bob>bob_3"_s};
    // É and é are not Latin A to Z, so these names stay apart and nothing is renamed.
    QTest::newRow("only latin letters fold")
        << QStringList{u"Émile"_s, u"émile"_s, u"王五"_s} << QStringList{};
}

void TestSchema::caseDuplicateRenames()
{
    QFETCH(QStringList, names);
    QStringList renames;
    for (const UserNameCase::Rename &r : UserNameCase::renamesFor(names))
        renames << r.from + u'>' + r.to;
    QTEST(renames, "renames");
}

void TestSchema::databasesNotOursAreRefused_data()
{
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<bool>("serverToo");
    QTest::newRow("another program's tables")
        << QStringList{u"CREATE TABLE Kunden (Name text)"_s,
                       u"INSERT INTO Kunden (Name) VALUES ('Alpha')"_s}
        << true;
    // The file is created with zero bytes.
    QTest::newRow("empty SQLite file") << QStringList() << false;
    // A database file with a header and no tables.
    QTest::newRow("SQLite file without tables")
        << QStringList{u"CREATE TABLE t (x)"_s, u"DROP TABLE t"_s} << false;
    // A SchemaVersion table among another program's tables is still not enough to accept the
    // database.
    QTest::newRow("SchemaVersion among another program's tables")
        << QStringList{u"CREATE TABLE SchemaVersion (Version integer NOT NULL)"_s,
                       u"CREATE TABLE Kunden (Name text)"_s}
        << true;
}

void TestSchema::databasesNotOursAreRefused()
{
    QFETCH(QStringList, statements);
    QFETCH(bool, serverToo);
    // A server database with no tables counts as a new one, so only the cases with tables run
    // there.
    if (TestDatabase::isPostgres() && !serverToo)
        QSKIP("an empty server database is a new one");
    TestDatabase foreign;
    if (statements.isEmpty()) {
        // With no statements, opening the file for writing leaves a zero-byte file in place.
        QFile file(foreign.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(foreign.execPlain(statements));
    // The QSqlDatabase goes out of scope before removeDatabase is called, so no connection is
    // still in use when it is removed.
    auto plainTables = [&foreign] {
        QStringList tables;
        {
            QSqlDatabase plain = foreign.openPlain(u"foreign"_s);
            tables = plain.tables();
        }
        QSqlDatabase::removeDatabase(u"foreign"_s);
        return tables;
    };
    // On SQLite the raw bytes are compared, so even a changed header would show. On PostgreSQL the
    // result is always empty.
    auto fileBytes = [&foreign] {
        if (TestDatabase::isPostgres())
            return QByteArray();
        QFile file(foreign.filePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QStringList tablesBefore = plainTables();
    const QByteArray bytesBefore = fileBytes();

    Database database(u"refusing"_s);
    QString error;
    // Even with Create::IfMissing, a database that exists but is not recognised is refused rather
    // than built into.
    QVERIFY(!database.open(foreign.link(), foreign.folder(), Database::Create::IfMissing, &error));
    QVERIFY2(error.contains(u"not a Tavrel database"_s), qPrintable(error));
    QVERIFY(!database.isOpen());
    // Nothing was added to it.
    QCOMPARE(plainTables(), tablesBefore);
    QCOMPARE(fileBytes(), bytesBefore);
}

void TestSchema::storedValueRules()
{
    SharedCursor clients(u"clients"_s);
    clients.setConnection(m_database->connectionName());
    clients.setStatement(u"select * from ClientData"_s);
    QVERIFY(clients.open());
    QVERIFY(clients.append());
    clients.setValue(u"CoName"_s, u"北方公司"_s);
    clients.setValue(u"Postalcode"_s, u"012345"_s);
    QVERIFY2(clients.post(), qPrintable(clients.lastError()));
    // "012345" is stored as the number 12345, so the leading zero is not kept.
    QCOMPARE(clients.value(u"Postalcode"_s), QVariant(12345));

    SharedCursor log(u"log"_s);
    log.setConnection(m_database->connectionName());
    log.setStatement(u"select * from Log"_s);
    QVERIFY(log.open());
    QVERIFY(log.append());
    log.setValue(u"UserName"_s, u"张三"_s);
    log.setValue(u"LoadDate"_s, QDateTime(QDate(2026, 12, 13), QTime(9, 30, 15)));
    QVERIFY2(log.post(), qPrintable(log.lastError()));
    // A two-character name comes back padded with spaces to 50 characters.
    QCOMPARE(log.value(u"UserName"_s).toString(), u"张三"_s.leftJustified(50, u' '));
    QCOMPARE(log.value(u"LoadDate"_s).toDateTime(),
             QDateTime(QDate(2026, 12, 13), QTime(9, 30, 15)));
    QVERIFY(log.value(u"OutDate"_s).isNull());
}

void TestSchema::widthsAreEnforced()
{
    QSqlQuery q(db());
    q.prepare(u"insert into ClientData (CoName) values (?)"_s);
    // The 50 characters, at three UTF-8 bytes each, make 150 bytes and are still accepted. The
    // limit therefore counts characters.
    q.addBindValue(QString(50, u'长'));
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    // The same prepared insert runs again with one character more, which must be refused.
    q.addBindValue(QString(51, u'长'));
    QVERIFY(!q.exec());
    QVERIFY(!q.lastError().text().isEmpty());
}

void TestSchema::dependentRowsRenameBeforeTheClient()
{
    // No declared reference may stop the rename from writing the copies first.
    QSqlQuery q(db());
    QVERIFY(q.exec(u"insert into ClientData (ID, CoName) values ('A1', '旧名')"_s));
    const QStringList dependents{u"LinkMan"_s, u"ClientVisit"_s, u"ProductSell"_s, u"SellDetail"_s,
                                 u"tb_Client_rc"_s};
    for (const QString &table : dependents)
        QVERIFY(q.exec(u"insert into %1 (ClientName) values ('旧名')"_s.arg(table)));
    // The dependent rows are renamed before the client. Any declared reference from these
    // ClientName columns to CoName would make these updates fail.
    for (const QString &table : dependents)
        QVERIFY2(
            q.exec(u"update %1 set ClientName = '新名' where ClientName = '旧名'"_s.arg(table)),
            qPrintable(q.lastError().text()));
    QVERIFY(q.exec(u"update ClientData set CoName = '新名' where CoName = '旧名'"_s));
    QCOMPARE(scalar(u"select count(*) from LinkMan where ClientName = '新名'"_s).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
