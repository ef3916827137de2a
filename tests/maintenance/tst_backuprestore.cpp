/*
 * Tests for taking, listing, restoring and compacting database backups, run against a SQLite file
 * or a Postgres server as TestDatabase decides. Each test gets a fresh database and a backup
 * folder nested in a private temporary folder, so files that appear beside the backup folder can
 * be seen too. Backups go through Maintenance::backUp, and the restore() helper follows the lock,
 * prepareRestore, replaceDatabase, reopen order that a restore needs. Bad input is made either by
 * hand with libarchive (writeZip) or by damaging a real backup. After a refused restore, the tests
 * check that the data, the backup folder and its parent are left untouched.
 */
#include "common/databasetest.h"
#include "common/sqlhelpers.h"
#include "data/migrations.h"
#include "maintenance/backupfiles.h"
#include "maintenance/maintenancejobs.h"
#include "maintenance/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

using namespace Qt::StringLiterals;
using BackupFiles::Kind;

namespace {

// One entry of a hand-made zip, used as a data column of the bad-backup test.
struct Member
{
    // Stored as given, so it may hold "..", an absolute path or a name the program would never
    // choose.
    QString name;
    // For a regular entry, the bytes written. For a link, the link's target.
    QByteArray content;
    // When true, the entry is written as a symbolic link with no data.
    bool symlink = false;
};

// A zip made by hand, for archives the program would never write.
void writeZip(const QString &path, const QList<Member> &members)
{
    // Writes each member in list order with permission 0644. Only the open is verified, so a
    // QVERIFY failure there returns early and leaves the caller to see the missing or broken file.
    archive *a = archive_write_new();
    archive_write_set_format_zip(a);
    QVERIFY(archive_write_open_filename(a, QFile::encodeName(path).constData()) == ARCHIVE_OK);
    for (const Member &m : members) {
        archive_entry *e = archive_entry_new();
        archive_entry_set_pathname(e, m.name.toUtf8().constData());
        archive_entry_set_perm(e, 0644);
        if (m.symlink) {
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_symlink(e, m.content.constData());
            // A link carries no body, so its size is zero and no data is written for it below.
            archive_entry_set_size(e, 0);
        } else {
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_size(e, m.content.size());
        }
        // The header must come before the data. The entry is freed only after both are written.
        archive_write_header(a, e);
        if (!m.symlink)
            archive_write_data(a, m.content.constData(), size_t(m.content.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

// An unreadable or missing file yields an empty array, which the comparisons then treat as "no
// content".
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Lets QList<Member> serve as a QTest data column.
Q_DECLARE_METATYPE(Member)

class TestBackupRestore : public DatabaseTest
{
    Q_OBJECT

private slots:
    void init();
    void backupWithAndWithoutCompression_data();
    void backupWithAndWithoutCompression();
    void twoBackupsInOneSecond();
    void backupEndsWhileOthersKeepWriting();
    void backupUnderWayIsNotListedAndCanBeCancelled();
    void failingArchiveIsAFailureAndKeepsThePlainBackup();
    void restoresPlainAndArchivedBackups_data();
    void restoresPlainAndArchivedBackups();
    void upperCaseArchiveRestoresItsOwnMember();
    void badBackupsLeaveTheDataAlone_data();
    void badBackupsLeaveTheDataAlone();
    void olderBackupIsUpgradedNewerRefused();
    void foreignDatabaseWithOurVersionIsRefused();
    void refusedWhileAnotherWorkstationIsConnected();
    void serverRenameRefusedWhenSomeoneConnectsMeanwhile();
    void compaction();
    void compactionFailureLeavesTheDatabase();
    void restoreAndCompactionKeepTheFilesOwner();

private:
    // Built fresh on each call from the current connection, so it follows a database reopened by
    // restore().
    Maintenance::Source source() { return Maintenance::Source::of(database()); }
    void setClients(const QStringList &names);
    QStringList clients();
    // Passes no progress callback. The timestamp sets the backup's file name, so tests that pass a
    // fixed one know the name in advance.
    Maintenance::Result backUp(bool compress, const QDateTime &at = QDateTime::currentDateTime());
    // Restore as the windows do it: lock, prepare, replace, open again.
    Maintenance::Result restore(const QString &path);
    // Only files are listed, and hidden ones are included, so a leftover temporary or "*.part"
    // file also shows up. Sorting by name keeps comparisons stable.
    QStringList backupFolderFiles() const
    {
        return QDir(m_backups->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    // The backup folder inside a folder of the test's own, so that what
    // lands beside it can be told.
    std::unique_ptr<QTemporaryDir> m_root;
    // Created inside m_root, so tests can compare m_root's listing to see whether anything was
    // written beside the backup folder.
    std::unique_ptr<QTemporaryDir> m_backups;
};

// Runs before every test, so each test starts with its own database and empty folders. The
// previous folders are deleted when the unique_ptrs are reassigned.
void TestBackupRestore::init()
{
    QVERIFY(openDatabase());
    m_root = std::make_unique<QTemporaryDir>();
    // QTemporaryDir replaces the trailing XXXXXX with random characters.
    m_backups = std::make_unique<QTemporaryDir>(m_root->filePath(u"BackUp-XXXXXX"_s));
}

void TestBackupRestore::setClients(const QStringList &names)
{
    QVERIFY(exec(u"DELETE FROM ClientData"_s));
    for (const QString &name : names)
        QVERIFY(exec(u"INSERT INTO ClientData (ID, CoName) VALUES (?, ?)"_s, {name, name}));
}

QStringList TestBackupRestore::clients()
{
    QStringList names;
    QSqlQuery q(db());
    if (q.exec(u"SELECT CoName FROM ClientData ORDER BY CoName"_s)) {
        while (q.next())
            names << q.value(0).toString();
    }
    return names;
}

Maintenance::Result TestBackupRestore::backUp(bool compress, const QDateTime &at)
{
    return Maintenance::backUp(source(), m_backups->path(), compress, 3, at, {});
}

// When the lock is refused, it returns at once, and nothing is reopened because nothing was
// closed. Otherwise it prepares and replaces. If the connection was closed along the way, it
// reopens the database; if it is still open, it releases the lock. A reopen failure is reported
// with the prefix "reopen: ", so it can be told apart from a restore failure.
Maintenance::Result TestBackupRestore::restore(const QString &path)
{
    QString error;
    if (!database().lockForMaintenance(&error))
        return {false, error, {}};
    Maintenance::Replacement replacement;
    Maintenance::Result result = Maintenance::prepareRestore(source(), path, &replacement, {});
    // replaceDatabase runs only after a successful preparation. Its own error replaces the
    // prepared result.
    if (result.ok && !Maintenance::replaceDatabase(database(), replacement, &error))
        result = {false, error, {}};
    if (!database().isOpen()) {
        if (!testDatabase().open(&database(), &error))
            return {false, u"reopen: "_s + error, {}};
    } else {
        database().unlockForMaintenance();
    }
    return result;
}

// Runs both the plain and the compressed backup through each test that uses this table.
void TestBackupRestore::backupWithAndWithoutCompression_data()
{
    QTest::addColumn<bool>("compress");
    QTest::newRow("plain") << false;
    QTest::newRow("compressed") << true;
}

// A fixed timestamp gives a known name: year-month-day-hour-minute-second. ".Jbk" marks an archive
// and ".Zbk" a plain backup.
void TestBackupRestore::backupWithAndWithoutCompression()
{
    QFETCH(bool, compress);
    setClients({u"甲公司"_s});
    const QDateTime at(QDate(2009, 3, 5), QTime(14, 7, 9));
    const Maintenance::Result result = backUp(compress, at);
    QVERIFY2(result.ok, qPrintable(result.message));
    const QString name = compress ? u"2009-03-05-14-07-09.Jbk"_s : u"2009-03-05-14-07-09.Zbk"_s;
    QCOMPARE(backupFolderFiles(), QStringList{name});
    const QList<BackupFiles::Entry> rows = BackupFiles::list(m_backups->path());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].fileName, name);
    QCOMPARE(rows[0].kind, compress ? Kind::Archive : Kind::Plain);
    // The size that BackupFiles::list reports must match the file on disk.
    QCOMPARE(rows[0].size, QFileInfo(m_backups->filePath(name)).size());
    if (compress) {
        // The archive holds the plain backup under its bare name.
        const QString out = m_backups->filePath(u"out"_s);
        QString error;
        // The member's name is the plain backup's name, and extracting it must give a non-empty
        // file.
        QVERIFY2(ZipArchive::extractMember(m_backups->filePath(name), u"2009-03-05-14-07-09.Zbk"_s,
                                           out, {}, &error),
                 qPrintable(error));
        QVERIFY(QFileInfo(out).size() > 0);
    }
}

// Three backups in the same second must not overwrite one another. The first takes the bare name,
// and later ones get "-2" and "-3" whatever their kind, as the expected names show.
void TestBackupRestore::twoBackupsInOneSecond()
{
    const QDateTime at(QDate(2009, 3, 5), QTime(14, 7, 9));
    const Maintenance::Result first = backUp(true, at);
    const Maintenance::Result second = backUp(true, at);
    const Maintenance::Result third = backUp(false, at);
    QVERIFY(first.ok && second.ok && third.ok);
    // This order is the order of names, not of creation.
    QCOMPARE(backupFolderFiles(),
             (QStringList{u"2009-03-05-14-07-09-2.Jbk"_s, u"2009-03-05-14-07-09-3.Zbk"_s,
                          u"2009-03-05-14-07-09.Jbk"_s}));
    // Archives first, then plain backups.
    QCOMPARE(BackupFiles::list(m_backups->path()).last().kind, Kind::Plain);
}

// Shows that a SQLite backup copies in steps and finishes while another connection keeps
// inserting, instead of waiting for the writes to stop.
void TestBackupRestore::backupEndsWhileOthersKeepWriting()
{
    if (TestDatabase::isPostgres())
        QSKIP("the server's dump reads one snapshot");
    // Far more pages than one step copies, so that writes land between steps.
    QVERIFY(exec(u"CREATE TABLE Filler (Data blob)"_s));
    // 12000 blobs of 4000 bytes come to about 48 MB, which is what the 40 MB size check at the end
    // relies on.
    QVERIFY(exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                 "INSERT INTO Filler SELECT randomblob(4000) FROM n"_s));
    // Another workstation saves every 20 ms or so for as long as the backup
    // runs, for some 20 s at most.
    std::atomic_bool done = false;
    std::atomic_int writes = 0;
    const QString file = testDatabase().filePath();
    QThread *writer = QThread::create([&] {
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"writer"_s);
            other.setDatabaseName(file);
            // A 20 s busy timeout lets the writer wait out the backup's locks instead of failing
            // an insert.
            other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=20000"_s);
            if (other.open()) {
                QSqlQuery q(other);
                for (int i = 0; i < 600 && !done; ++i) {
                    if (q.exec(u"INSERT INTO Filler VALUES (randomblob(100))"_s))
                        ++writes;
                    QThread::msleep(20);
                }
            }
        }
        QSqlDatabase::removeDatabase(u"writer"_s);
    });
    writer->start();
    // Waits until at least one insert has landed, so the backup starts while writing is under way.
    QTRY_VERIFY(writes > 0);
    const Maintenance::Result result = backUp(false);
    // Read before done is set. If the writer had already run all of its loops, the backup only
    // ended after the writing stopped, and the test fails.
    const bool stillWriting = !writer->isFinished();
    done = true;
    writer->wait();
    delete writer;
    QVERIFY2(result.ok, qPrintable(result.message));
    QVERIFY2(stillWriting, "the backup ended only once the writes stopped");
    QVERIFY(QFileInfo(result.file).size() > 40'000'000);
}

// Shows that a backup being written exists only as a ".part" file that listing ignores, and that
// cancelling removes it.
void TestBackupRestore::backupUnderWayIsNotListedAndCanBeCancelled()
{
    if (TestDatabase::isPostgres())
        QSKIP("the server's dump is one step");
    QVERIFY(exec(u"CREATE TABLE Filler (Data blob)"_s));
    // About 12 MB of blobs, so the copy reports at least one progress value strictly between 0 and
    // 100.
    QVERIFY(exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO Filler SELECT randomblob(4000) FROM n"_s));
    const QDateTime at(QDate(2011, 2, 3), QTime(4, 5, 6));
    QStringList listedMeanwhile, filesMeanwhile;
    bool cancel = false;
    const Maintenance::Result result = Maintenance::backUp(
        source(), m_backups->path(), false, 0, at,
        [&](const QString &, int percent) {
            // Acts only on the first mid-way report. It records what is visible at that moment,
            // then asks for cancellation through the second callback.
            if (percent > 0 && percent < 100 && !cancel) {
                for (const BackupFiles::Entry &e : BackupFiles::list(m_backups->path()))
                    listedMeanwhile << e.fileName;
                filesMeanwhile = backupFolderFiles();
                cancel = true;
            }
        },
        [&] { return cancel; });
    QVERIFY(!result.ok);
    // The failure message must carry the cancellation wording.
    QVERIFY2(result.message.contains(u"取消"_s), qPrintable(result.message));
    QCOMPARE(filesMeanwhile, QStringList{u"2011-02-03-04-05-06.Zbk.part"_s});
    QCOMPARE(listedMeanwhile, QStringList{});
    // Nothing of it is left.
    QCOMPARE(backupFolderFiles(), QStringList{});
    // The next backup of that second takes the plain name.
    QVERIFY(backUp(false, at).ok);
    QCOMPARE(backupFolderFiles(), QStringList{u"2011-02-03-04-05-06.Zbk"_s});
}

// A compressed backup first writes the plain ".Zbk" and then packs it. If packing fails, the
// result is a failure that names the plain file, which stays, and no ".Jbk" is left.
void TestBackupRestore::failingArchiveIsAFailureAndKeepsThePlainBackup()
{
    const QDateTime at(QDate(2010, 1, 2), QTime(3, 4, 5));
    // The archive's temporary name is taken by a folder: packing fails.
    QVERIFY(QDir(m_backups->path()).mkdir(u"2010-01-02-03-04-05.Jbk.part"_s));
    const Maintenance::Result result = backUp(true, at);
    QVERIFY(!result.ok);
    QVERIFY(result.message.contains(u"2010-01-02-03-04-05.Zbk"_s));
    QVERIFY(!QFileInfo::exists(m_backups->filePath(u"2010-01-02-03-04-05.Jbk"_s)));
    QVERIFY(QFileInfo(m_backups->filePath(u"2010-01-02-03-04-05.Zbk"_s)).size() > 0);
}

void TestBackupRestore::restoresPlainAndArchivedBackups_data()
{
    backupWithAndWithoutCompression_data();
}

// The backup is taken with two clients, then the live data is changed, so a successful restore is
// visible in clients().
void TestBackupRestore::restoresPlainAndArchivedBackups()
{
    QFETCH(bool, compress);
    setClients({u"甲公司"_s, u"乙公司"_s});
    const Maintenance::Result backup = backUp(compress);
    QVERIFY2(backup.ok, qPrintable(backup.message));
    setClients({u"丙公司"_s});
    const QStringList before = backupFolderFiles();

    const Maintenance::Result result = restore(backup.file);
    QVERIFY2(result.ok, qPrintable(result.message));
    // The expected order follows the ORDER BY CoName in clients().
    QCOMPARE(clients(), (QStringList{u"乙公司"_s, u"甲公司"_s}));
    // The backup stays; nothing extracted is left anywhere.
    QCOMPARE(backupFolderFiles(), before);
    // On SQLite, nothing whose name contains "restore" may be left in the database's folder.
    if (!TestDatabase::isPostgres()) {
        const QStringList left =
            QDir(testDatabase().folder()).entryList(QDir::Files | QDir::Hidden);
        QVERIFY2(left.filter(u"restore"_s).isEmpty(), qPrintable(left.join(u' ')));
    }
    // The restored database takes new rows.
    QVERIFY(exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('x', '丁公司')"_s));
}

// Checks that the archive suffix is matched in any case, and that a restore takes the archive's
// own member even when a different plain backup with the member's name lies beside it.
void TestBackupRestore::upperCaseArchiveRestoresItsOwnMember()
{
    setClients({u"归档"_s});
    const Maintenance::Result archived = backUp(true);
    QVERIFY(archived.ok);
    setClients({u"普通"_s});
    // A day later, so that its name differs from the archive's and the rename below can give it
    // the archive's base name.
    const Maintenance::Result plain = backUp(false, QDateTime::currentDateTime().addDays(1));
    QVERIFY(plain.ok);
    setClients({u"今天"_s});
    // X.JBK beside a different X.Zbk: the archive's own member is restored,
    // and the plain file of that name is neither used nor overwritten.
    const QString base = QFileInfo(archived.file).completeBaseName();
    const QString upper = m_backups->filePath(base + u".JBK"_s);
    const QString sameName = m_backups->filePath(base + u".Zbk"_s);
    QVERIFY(QFile::rename(archived.file, upper));
    QVERIFY(QFile::rename(plain.file, sameName));
    const QByteArray plainContent = readAll(sameName);

    // Lists first, so the renamed ".JBK" must still be recognised as an archive.
    QCOMPARE(BackupFiles::list(m_backups->path()).first().kind, Kind::Archive);
    const Maintenance::Result result = restore(upper);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(clients(), QStringList{u"归档"_s});
    QCOMPARE(readAll(sameName), plainContent);
}

// Each row holds members to zip, or plain bytes to write, or neither. Neither means a real archive
// cut in half.
void TestBackupRestore::badBackupsLeaveTheDataAlone_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QList<Member>>("members"); // empty: the file is made otherwise
    QTest::addColumn<QByteArray>("plainContent");
    const QByteArray text = "not a database, just text\n";
    QTest::newRow("truncated archive") << u"T.Jbk"_s << QList<Member>{} << QByteArray();
    QTest::newRow("archive without its member")
        << u"A.Jbk"_s << QList<Member>{{u"other.Zbk"_s, text}} << QByteArray();
    // Covers both a relative path that climbs out of the folder and an absolute path.
    QTest::newRow("member climbing out")
        << u"B.Jbk"_s << QList<Member>{{u"../B.Zbk"_s, text}, {u"/tmp/B.Zbk"_s, text}}
        << QByteArray();
    QTest::newRow("member is a link")
        << u"C.Jbk"_s << QList<Member>{{u"C.Zbk"_s, "/etc/passwd", true}} << QByteArray();
    QTest::newRow("member is not a database")
        << u"D.Jbk"_s << QList<Member>{{u"D.Zbk"_s, text}} << QByteArray();
    // The restored file is the plain backup itself, so no "kept" file is made for this row.
    QTest::newRow("plain file is not a database") << u"E.Zbk"_s << QList<Member>{} << text;
    // A lower-case ".jbk" holding plain text, so it is neither a zip nor a database.
    QTest::newRow("not an archive at all") << u"F.jbk"_s << QList<Member>{} << text;
}

void TestBackupRestore::badBackupsLeaveTheDataAlone()
{
    QFETCH(QString, fileName);
    QFETCH(QList<Member>, members);
    QFETCH(QByteArray, plainContent);
    setClients({u"今天的客户"_s});
    const QString path = m_backups->filePath(fileName);
    if (!members.isEmpty()) {
        writeZip(path, members);
    } else if (!plainContent.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(plainContent);
    } else {
        // A real archive cut in half.
        const Maintenance::Result good = backUp(true);
        QVERIFY(good.ok);
        // The good archive is removed, so only the damaged copy under the row's name stays in the
        // folder.
        QByteArray bytes = readAll(good.file);
        QFile::remove(good.file);
        bytes.truncate(bytes.size() / 2);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An existing plain backup of the archive's name stays as it is.
    const QString existing =
        m_backups->filePath(QFileInfo(fileName).completeBaseName() + u".Zbk"_s);
    if (!QFileInfo::exists(existing)) {
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    const QStringList before = backupFolderFiles();
    const QStringList parentBefore =
        QDir(m_root->path()).entryList(QDir::AllEntries | QDir::Hidden);

    // After a refused restore, the data, the backup folder and the folder around it must all be as
    // they were.
    const Maintenance::Result result = restore(path);
    QVERIFY(!result.ok);
    QVERIFY(!result.message.isEmpty());
    QCOMPARE(clients(), QStringList{u"今天的客户"_s});
    QCOMPARE(backupFolderFiles(), before);
    QCOMPARE(QDir(m_root->path()).entryList(QDir::AllEntries | QDir::Hidden), parentBefore);
    // Checks that the ".Zbk" sibling was not replaced by anything extracted from the archive. It
    // is skipped where that sibling is the restored file itself.
    if (fileName.endsWith(u"bk"_s, Qt::CaseInsensitive) && !fileName.endsWith(u".Zbk"_s))
        QCOMPARE(readAll(existing), QByteArray("kept"));
}

// A backup made from a version 4 database must restore and be migrated to the latest schema. A
// backup whose version is one above the latest must be refused.
void TestBackupRestore::olderBackupIsUpgradedNewerRefused()
{
    // A database of version 4, backed up as version 4 would have been.
    TestDatabase old;
    const QString fixture =
        QStringLiteral(TAVREL_FIXTURES) +
        (TestDatabase::isPostgres() ? u"/schema-v4-postgres.sql"_s : u"/schema-v4-sqlite.sql"_s);
    // TAVREL_FIXTURES is a path macro set at build time. The script is chosen by backend.
    QVERIFY(old.loadScript(fixture));
    const Maintenance::Source oldSource{old.link(), old.filePath()};
    const Maintenance::Result backup = Maintenance::backUp(oldSource, m_backups->path(), true, 1,
                                                           QDateTime::currentDateTime(), {});
    QVERIFY2(backup.ok, qPrintable(backup.message));

    setClients({u"今天的客户"_s});
    Maintenance::Result result = restore(backup.file);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(Migrations::currentVersion(db()), Migrations::latestVersion());
    QVERIFY(!clients().contains(u"今天的客户"_s));

    // One of a newer program is refused.
    QVERIFY(exec(u"UPDATE SchemaVersion SET Version = ?"_s, {Migrations::latestVersion() + 1}));
    const Maintenance::Result newer = backUp(false);
    // The live database goes back to the latest version right after the backup, so the later
    // restore and queries run on a current schema.
    QVERIFY(exec(u"UPDATE SchemaVersion SET Version = ?"_s, {Migrations::latestVersion()}));
    setClients({u"今天的客户"_s});
    result = restore(newer.file);
    QVERIFY(!result.ok);
    // The refusal must carry the newer-version wording, and the live data must stay.
    QVERIFY2(result.message.contains(u"更新版本"_s), qPrintable(result.message));
    QCOMPARE(clients(), QStringList{u"今天的客户"_s});
}

// A SchemaVersion table with our version number is not enough to be accepted. The restore is
// refused with a message naming LinkMan, which this database lacks.
void TestBackupRestore::foreignDatabaseWithOurVersionIsRefused()
{
    // Another program's database that happens to hold a SchemaVersion.
    TestDatabase foreign;
    QVERIFY(foreign.execPlain(
        {u"CREATE TABLE SchemaVersion (Version integer)"_s,
         u"INSERT INTO SchemaVersion VALUES (%1)"_s.arg(Migrations::latestVersion()),
         u"CREATE TABLE ClientData (Name varchar(20))"_s}));
    const Maintenance::Source foreignSource{foreign.link(), foreign.filePath()};
    const Maintenance::Result backup = Maintenance::backUp(foreignSource, m_backups->path(), false,
                                                           0, QDateTime::currentDateTime(), {});
    QVERIFY2(backup.ok, qPrintable(backup.message));
    setClients({u"今天的客户"_s});
    const Maintenance::Result result = restore(backup.file);
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(u"LinkMan"_s), qPrintable(result.message));
    QCOMPARE(clients(), QStringList{u"今天的客户"_s});
}

// A second open connection blocks both the restore and the maintenance lock. Once that connection
// closes, the same backup restores.
void TestBackupRestore::refusedWhileAnotherWorkstationIsConnected()
{
    setClients({u"甲"_s});
    const Maintenance::Result backup = backUp(false);
    QVERIFY(backup.ok);
    setClients({u"乙"_s});
    {
        Database other(u"other-workstation"_s);
        QVERIFY(testDatabase().open(&other));
        const Maintenance::Result result = restore(backup.file);
        QVERIFY(!result.ok);
        QVERIFY2(result.message.contains(u"工作站"_s), qPrintable(result.message));
        QCOMPARE(clients(), QStringList{u"乙"_s});
        QString error;
        QVERIFY(!database().lockForMaintenance(&error));
    }
    // Once the other one has gone (the server notices it a moment later),
    // the same restore goes through.
    QString error;
    // QTRY_VERIFY retries for a while, because the server drops the closed connection with a
    // delay.
    QTRY_VERIFY(database().lockForMaintenance(&error));
    database().unlockForMaintenance();
    const Maintenance::Result result = restore(backup.file);
    QVERIFY2(result.ok, qPrintable(result.message));
    QCOMPARE(clients(), QStringList{u"甲"_s});
}

// Postgres only. A workstation that connects after the backup has been read into a separate
// database must make replaceDatabase fail. That separate database must then be dropped, and the
// live data kept.
void TestBackupRestore::serverRenameRefusedWhenSomeoneConnectsMeanwhile()
{
    if (!TestDatabase::isPostgres())
        QSKIP("on a file the lock keeps newcomers out");
    setClients({u"甲"_s});
    const Maintenance::Result backup = backUp(false);
    QVERIFY(backup.ok);
    setClients({u"乙"_s});
    QString error;
    QVERIFY(database().lockForMaintenance(&error));
    Maintenance::Replacement replacement;
    QVERIFY(Maintenance::prepareRestore(source(), backup.file, &replacement, {}).ok);
    {
        // A workstation starts while the backup is read.
        Database late(u"late-workstation"_s);
        QVERIFY(testDatabase().open(&late));
        QVERIFY(!Maintenance::replaceDatabase(database(), replacement, &error));
        QVERIFY2(error.contains(u"工作站"_s), qPrintable(error));
    }
    // Reopened by hand, since replaceDatabase failed after the restore steps had begun.
    QVERIFY(testDatabase().open(&database()));
    QCOMPARE(clients(), QStringList{u"乙"_s});
    // The database read from the backup is gone again.
    QCOMPARE(scalarSql(db(), u"SELECT count(*) FROM pg_database WHERE datname = ?"_s,
                       {replacement.database})
                 .toInt(),
             0);
}

// About 2000 rows of roughly 150 characters are inserted and most are deleted, leaving free pages.
// Compaction must shrink the file, leave no "_afs.da" work file, and keep the 10 remaining rows.
void TestBackupRestore::compaction()
{
    if (TestDatabase::isPostgres())
        QSKIP("the server compacts its own databases");
    for (int i = 0; i < 2000; ++i)
        QVERIFY(exec(u"INSERT INTO ClientData (ID, CoName, Remark) VALUES (?, ?, ?)"_s,
                     {i, u"客户%1"_s.arg(i), QString(150, u'x')}));
    QVERIFY(exec(u"DELETE FROM ClientData WHERE Num > 10"_s));
    const QString file = testDatabase().filePath();
    const qint64 before = QFileInfo(file).size();
    QString error;
    QVERIFY(database().lockForMaintenance(&error));
    Maintenance::Replacement replacement;
    const Maintenance::Result result = Maintenance::prepareCompaction(source(), &replacement, {});
    QVERIFY2(result.ok, qPrintable(result.message));
    // After the replacement, the connection is reopened below before any query is made.
    QVERIFY2(Maintenance::replaceDatabase(database(), replacement, &error), qPrintable(error));
    QVERIFY(!QFileInfo::exists(QFileInfo(file).absoluteDir().filePath(u"_afs.da"_s)));
    QVERIFY(QFileInfo(file).size() < before);
    QVERIFY(testDatabase().open(&database()));
    QCOMPARE(clients().size(), 10);
}

// When "_afs.da" cannot be used because a non-empty folder holds the name, prepareCompaction must
// fail with a message and leave the file byte for byte unchanged.
void TestBackupRestore::compactionFailureLeavesTheDatabase()
{
    if (TestDatabase::isPostgres())
        QSKIP("the server compacts its own databases");
    setClients({u"甲"_s});
    const QString file = testDatabase().filePath();
    // "_afs.da" cannot be written: a folder holding a file has its name.
    const QString blocker = QFileInfo(file).absoluteDir().filePath(u"_afs.da"_s);
    QVERIFY(QDir().mkpath(blocker + u"/x"_s));
    const QByteArray content = readAll(file);
    Maintenance::Replacement replacement;
    const Maintenance::Result result = Maintenance::prepareCompaction(source(), &replacement, {});
    QVERIFY(!result.ok);
    QVERIFY(!result.message.isEmpty());
    QCOMPARE(readAll(file), content);
    QCOMPARE(clients(), QStringList{u"甲"_s});
}

// Only root can chown the file to another user. A restore and then a compaction must each keep the
// file's uid and gid.
void TestBackupRestore::restoreAndCompactionKeepTheFilesOwner()
{
    if (TestDatabase::isPostgres())
        QSKIP("the server owns its files");
    if (::geteuid() != 0)
        QSKIP("only root can give a file to another user");
    setClients({u"甲"_s});
    const Maintenance::Result backup = backUp(false);
    QVERIFY(backup.ok);
    // The database belongs to the program's users; root restores it.
    const QByteArray file = QFile::encodeName(testDatabase().filePath());
    // These are arbitrary ids, different from root's, so any reset to the running user would be
    // detected.
    QCOMPARE(::chown(file.constData(), 4321, 4322), 0);
    auto owner = [&] {
        // Zero-initialised. The stat result is not checked, so a failed stat reads as uid 0, gid
        // 0, which would not match.
        struct stat st
        {
        };
        ::stat(file.constData(), &st);
        return QPair<uint, uint>(st.st_uid, st.st_gid);
    };
    const Maintenance::Result restored = restore(backup.file);
    QVERIFY2(restored.ok, qPrintable(restored.message));
    QCOMPARE(owner(), (QPair<uint, uint>(4321, 4322)));
    QString error;
    QVERIFY(database().lockForMaintenance(&error));
    Maintenance::Replacement replacement;
    QVERIFY(Maintenance::prepareCompaction(source(), &replacement, {}).ok);
    // The compaction replaces the file as well, so the owner is checked again after the reopen.
    QVERIFY2(Maintenance::replaceDatabase(database(), replacement, &error), qPrintable(error));
    QVERIFY(testDatabase().open(&database()));
    QCOMPARE(owner(), (QPair<uint, uint>(4321, 4322)));
    QCOMPARE(clients(), QStringList{u"甲"_s});
}

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
