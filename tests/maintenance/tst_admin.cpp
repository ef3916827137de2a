/*
 * Runs the tavrel-admin executable, whose path comes from TAVREL_ADMIN, as a child process. Each
 * test gets a freshly created TestDatabase and a temporary backup folder. The tests check exit
 * codes (2 for bad command lines, 1 for refused or failed work, 0 for success), the standard
 * output and error texts, the files in the backup folder and the client rows read back over a
 * plain connection. BackupFiles::folder and BackupFiles::sizeText are called directly. init()
 * builds the database and folder before each test, and cleanup() destroys them.
 */
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "maintenance/backupfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// tavrel-admin as a schedule runs it: its exit status, its output, and the
// database and backup folder it leaves.
class TestAdmin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void wrongCommandLines_data();
    void wrongCommandLines();
    void backupListRestore();
    void badRestoresFailAndKeepTheData();
    void refusedWhileAnotherWorkstationIsConnected();
    void compact();
    void backupFolderRule();
    void listAndRestoreOnlyRead();
    void sizeText_data();
    void sizeText();

private:
    // exitCode stays -1 when the process did not exit normally, so a crash never looks like a
    // success.
    struct Run
    {
        int exitCode = -1;
        QString out, err;
    };
    Run admin(const QStringList &arguments);
    void setClients(const QStringList &names);
    QStringList clients();
    // Sends every run that uses it to the temporary folder instead of the default backup location.
    QStringList withBackupDir(QStringList arguments) const
    {
        return arguments << u"--backup-dir"_s << m_backups->path();
    }

    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<QTemporaryDir> m_backups;
};

void TestAdmin::initTestCase()
{
    // Skips the whole case when no test database can be had.
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestAdmin::init()
{
    m_test = std::make_unique<TestDatabase>();
    QVERIFY(m_test->create());
    m_backups = std::make_unique<QTemporaryDir>();
}

void TestAdmin::cleanup()
{
    m_test.reset();
    m_backups.reset();
}

TestAdmin::Run TestAdmin::admin(const QStringList &arguments)
{
    QProcess p;
    p.start(QStringLiteral(TAVREL_ADMIN), arguments);
    // Waits up to two minutes before output and status are read.
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

void TestAdmin::setClients(const QStringList &names)
{
    // Replaces the table's contents, with each name used as both ID and CoName. Names are pasted
    // into the SQL text, so they must not contain a quote.
    QStringList statements{u"DELETE FROM ClientData"_s};
    for (const QString &name : names)
        statements << u"INSERT INTO ClientData (ID, CoName) VALUES ('%1', '%1')"_s.arg(name);
    QVERIFY(m_test->execPlain(statements));
}

QStringList TestAdmin::clients()
{
    QStringList names;
    {
        // Scoped so the handle is destroyed before removeDatabase below releases the named
        // connection.
        QSqlDatabase db = m_test->openPlain(u"admin-check"_s);
        QSqlQuery q(db);
        // Sorted by CoName in the database's own order, which the tests expect to put 乙 before 甲.
        q.exec(u"SELECT CoName FROM ClientData ORDER BY CoName"_s);
        while (q.next())
            names << q.value(0).toString();
    }
    QSqlDatabase::removeDatabase(u"admin-check"_s);
    return names;
}

void TestAdmin::wrongCommandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Usage errors exit with 2; the last two rows are well-formed commands that fail at run time
    // and exit with 1.
    QTest::newRow("nothing") << QStringList{} << 2;
    QTest::newRow("unknown command") << QStringList{u"frobnicate"_s, u"."_s} << 2;
    QTest::newRow("restore without file") << QStringList{u"restore"_s, u"."_s} << 2;
    QTest::newRow("level out of range")
        << QStringList{u"backup"_s, u"."_s, u"--compress"_s, u"9"_s} << 2;
    QTest::newRow("compress on list")
        << QStringList{u"list"_s, u"."_s, u"--compress"_s, u"1"_s} << 2;
    QTest::newRow("folder without Connect.udl") << QStringList{u"backup"_s, u"/"_s} << 1;
    QTest::newRow("no such folder") << QStringList{u"list"_s, u"/nonexistent/x"_s} << 1;
}

void TestAdmin::wrongCommandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    const Run run = admin(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // Every rejected command line must say something on standard error.
    QVERIFY(!run.err.isEmpty());
}

void TestAdmin::backupListRestore()
{
    setClients({u"甲"_s});
    // Level 0 is checked to give a .Jbk file and "off" a .Zbk file; the printed path is the last
    // output line.
    const Run archived =
        admin(withBackupDir({u"backup"_s, m_test->folder(), u"--compress"_s, u"0"_s}));
    QCOMPARE(archived.exitCode, 0);
    QVERIFY2(archived.out.trimmed().endsWith(u".Jbk"_s), qPrintable(archived.out + archived.err));
    setClients({u"乙"_s});
    // A little over a second apart, so the second backup has a later modification time and lists
    // first.
    QTest::qWait(1100); // a later modification time
    const Run plain =
        admin(withBackupDir({u"backup"_s, m_test->folder(), u"--compress"_s, u"off"_s}));
    QCOMPARE(plain.exitCode, 0);
    QVERIFY(plain.out.trimmed().endsWith(u".Zbk"_s));

    const Run list = admin(withBackupDir({u"list"_s, m_test->folder()}));
    QCOMPARE(list.exitCode, 0);
    const QStringList lines = list.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // Each list line is the file name, a tab, the size in bytes, a tab and a timestamp to the
    // second; the size is checked against the file itself.
    static const QRegularExpression format(
        u"^([^\t]+)\t(\\d+)\t(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d)$"_s);
    QStringList names;
    for (const QString &line : lines) {
        const QRegularExpressionMatch m = format.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        names << m.captured(1);
        QCOMPARE(m.captured(2).toLongLong(), QFileInfo(m_backups->filePath(m.captured(1))).size());
    }
    // Newest first.
    QCOMPARE(names, (QStringList{QFileInfo(plain.out.trimmed()).fileName(),
                                 QFileInfo(archived.out.trimmed()).fileName()}));

    setClients({u"丙"_s});
    // By name in the backup folder, and by path.
    Run restore = admin(withBackupDir({u"restore"_s, m_test->folder(), names[1]}));
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(clients(), QStringList{u"甲"_s});
    restore = admin({u"restore"_s, m_test->folder(), plain.out.trimmed()});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(clients(), QStringList{u"乙"_s});
}

void TestAdmin::badRestoresFailAndKeepTheData()
{
    setClients({u"今天"_s});
    // A name not in the backup folder fails with exit 1, and the error names the file.
    Run run = admin(withBackupDir({u"restore"_s, m_test->folder(), u"gone.Zbk"_s}));
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.err.contains(u"gone.Zbk"_s));
    QFile junk(m_backups->filePath(u"junk.Jbk"_s));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // Starts like a ZIP archive but is cut short, so the restore fails while reading it.
    junk.write("PK\x03\x04 broken");
    junk.close();
    run = admin(withBackupDir({u"restore"_s, m_test->folder(), u"junk.Jbk"_s}));
    QCOMPARE(run.exitCode, 1);
    // The error must say that the existing data were not changed, and the check below confirms it.
    QVERIFY(run.err.contains(u"现有数据没有改变"_s));
    QCOMPARE(clients(), QStringList{u"今天"_s});
}

void TestAdmin::refusedWhileAnotherWorkstationIsConnected()
{
    setClients({u"甲"_s});
    const Run backup =
        admin(withBackupDir({u"backup"_s, m_test->folder(), u"--compress"_s, u"off"_s}));
    QCOMPARE(backup.exitCode, 0);
    setClients({u"乙"_s});
    {
        // A second connection held open for the block stands for another workstation; restore and
        // compact must both be refused with exit 1.
        Database other(u"other-workstation"_s);
        QVERIFY(m_test->open(&other));
        for (const QString &command : {u"restore"_s, u"compact"_s}) {
            // compact is left out on the server, where it fails anyway as compact() shows.
            if (command == u"compact"_s && TestDatabase::isPostgres())
                continue;
            QStringList arguments{command, m_test->folder()};
            if (command == u"restore"_s)
                arguments << backup.out.trimmed();
            const Run run = admin(arguments);
            QCOMPARE(run.exitCode, 1);
            QVERIFY2(run.err.contains(u"工作站"_s), qPrintable(run.err));
        }
    }
    // Neither refused command changed the data.
    QCOMPARE(clients(), QStringList{u"乙"_s});
}

void TestAdmin::compact()
{
    setClients({u"甲"_s, u"乙"_s});
    const Run run = admin({u"compact"_s, m_test->folder()});
    // On the server compact fails with an error; on the file database it succeeds and leaves no
    // _afs.da file in the folder.
    if (TestDatabase::isPostgres()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.err.isEmpty());
    } else {
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(QDir(m_test->folder()).filePath(u"_afs.da"_s)));
    }
    // Either way, both rows remain.
    QCOMPARE(clients(), (QStringList{u"乙"_s, u"甲"_s}));
}

void TestAdmin::backupFolderRule()
{
    // Test mode sends writableLocation to test folders, so the fallback below does not land in the
    // real user data folder.
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir program;
    QString error;
    // Beside the program, made when missing.
    QCOMPARE(BackupFiles::folder(program.path(), {}, &error), program.filePath(u"BackUp"_s));
    QVERIFY(QFileInfo(program.filePath(u"BackUp"_s)).isDir());
    // A program folder that cannot hold one: the user's data folder.
    QFile blocker(program.filePath(u"file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString fallback = BackupFiles::folder(blocker.fileName(), {}, &error);
    QVERIFY2(fallback.endsWith(u"Tavrel/BackUp"_s), qPrintable(fallback + error));
    QVERIFY(
        fallback.startsWith(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)));
    QVERIFY(QFileInfo(fallback).isDir());
    // An override that cannot be made is an error, not a fallback.
    QVERIFY(BackupFiles::folder(program.path(), blocker.fileName() + u"/x"_s, &error).isEmpty());
    QVERIFY(!error.isEmpty());
    QStandardPaths::setTestModeEnabled(false);
}

void TestAdmin::listAndRestoreOnlyRead()
{
    setClients({u"甲"_s});
    const Run backup =
        admin(withBackupDir({u"backup"_s, m_test->folder(), u"--compress"_s, u"off"_s}));
    QCOMPARE(backup.exitCode, 0);
    setClients({u"乙"_s});
    // A backup folder that is not there: an empty list, and it stays away.
    const QString missing = m_backups->filePath(u"not/there"_s);
    const Run list = admin({u"list"_s, m_test->folder(), u"--backup-dir"_s, missing});
    QVERIFY2(list.exitCode == 0, qPrintable(list.err));
    QCOMPARE(list.out, QString());
    QVERIFY(!QFileInfo::exists(m_backups->filePath(u"not"_s)));
    // One that cannot be made at all does not stop a restore by path.
    QFile blocker(m_backups->filePath(u"file"_s));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Restoring by full path does not need the backup folder, so a folder that cannot be made does
    // not stop it.
    const Run restore = admin({u"restore"_s, m_test->folder(), backup.out.trimmed(),
                               u"--backup-dir"_s, blocker.fileName() + u"/x"_s});
    QVERIFY2(restore.exitCode == 0, qPrintable(restore.err));
    QCOMPARE(clients(), QStringList{u"甲"_s});
    QVERIFY(!QFileInfo::exists(missing));
}

void TestAdmin::sizeText_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    // Below 1048576 bytes the text is whole KB rounded down (1023 gives 0 KB, 1048575 gives 1023
    // KB). From there it is MB with two decimals and no larger unit, so 3 GiB gives 3072.00 MB.
    QTest::newRow("0") << qint64(0) << u"0 KB"_s;
    QTest::newRow("1023") << qint64(1023) << u"0 KB"_s;
    QTest::newRow("512 KB") << qint64(512 * 1024 + 1) << u"512 KB"_s;
    QTest::newRow("1048575") << qint64(1048575) << u"1023 KB"_s;
    QTest::newRow("1048576") << qint64(1048576) << u"1.00 MB"_s;
    QTest::newRow("1.5 MB") << qint64(1572864) << u"1.50 MB"_s;
    QTest::newRow("3 GiB") << qint64(3) * 1024 * 1024 * 1024 << u"3072.00 MB"_s;
}

void TestAdmin::sizeText()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(BackupFiles::sizeText(bytes), text);
}

QTEST_GUILESS_MAIN(TestAdmin)
#include "tst_admin.moc"
