/*
 * Builds, checks and swaps in database copies for backup, restore and compaction, for both a
 * SQLite file and a PostgreSQL server. backUp writes a finished backup in one call. Restore and
 * compaction come in two steps. A prepare function builds a checked Replacement (a scratch file,
 * or a new server database) without touching the live database. replaceDatabase then puts it in
 * the live one's place, and discard removes a replacement that will not be used. Server work runs
 * on short-lived, uniquely named connections of its own, and the statements that rename or drop
 * databases run from the maintenance database.
 */
#include "maintenancejobs.h"

#include "data/fileplacement.h"
#include "data/migrations.h"
#include "maintenance/backupfiles.h"
#include "maintenance/pgtools.h"
#include "maintenance/sqlitecopy.h"
#include "maintenance/ziparchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace Maintenance {

namespace {

QString uniqueSuffix()
{
    // Twelve hex digits of a random UUID keep the scratch files, databases and connection names of
    // separate jobs apart.
    return QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Progress of a step that reports done and total, as percent.
auto percentOf(const Progress &progress, const QString &status)
{
    // last starts at -2, a value percent never takes, so the first call always reports; after that
    // only changes are passed on. For example, done 512 of total 2048 gives 25. A total of 0 gives
    // -1, the same value the jobs pass when they cannot measure progress.
    return [progress, status, last = -2](qint64 done, qint64 total) mutable {
        const int percent = total > 0 ? int(done * 100 / total) : -1;
        if (progress && percent != last)
            progress(status, percent);
        last = percent;
    };
}

Result failed(const QString &message)
{
    return {false, message, {}};
}

bool copyNew(const QString &from, const QString &to, QString *error)
{
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = u"%1: %2"_s.arg(from, in.errorString());
        return false;
    }
    // NewOnly refuses an existing target, so the copy never lands on top of a file that is already
    // there.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = u"%1: %2"_s.arg(to, out.errorString());
        return false;
    }
    // Reads one mebibyte at a time. read() returns 0 at the end and -1 on an error, and the test
    // after the loop catches the error.
    QByteArray block(1 << 20, Qt::Uninitialized);
    qint64 got;
    while ((got = in.read(block.data(), block.size())) > 0) {
        if (out.write(block.constData(), got) != got) {
            *error = u"%1: %2"_s.arg(to, out.errorString());
            return false;
        }
    }
    if (got < 0) {
        *error = u"%1: %2"_s.arg(from, in.errorString());
        return false;
    }
    // Closed before syncing, so every buffered byte has been written by then.
    out.close();
    return FilePlacement::syncFile(to, error);
}

// The backup as a plain file: the file itself, or its member extracted
// into a new file in scratchFolder. *extracted tells whether it is ours to
// remove.
bool plainBackup(const QString &backupPath, const QString &scratch, QString *plain, bool *extracted,
                 const Progress &progress, QString *error)
{
    BackupFiles::Kind kind;
    if (!BackupFiles::isBackupName(QFileInfo(backupPath).fileName(), &kind)) {
        *error = u"“%1”不是备份文件。"_s.arg(QFileInfo(backupPath).fileName());
        return false;
    }
    *extracted = kind == BackupFiles::Kind::Archive;
    if (!*extracted) {
        *plain = backupPath;
        return true;
    }
    // The member is named after the archive, whatever the case of the
    // archive's extension: X.JBK holds X.Zbk.
    const QString member =
        QFileInfo(backupPath).completeBaseName() + QString::fromLatin1(BackupFiles::PlainSuffix);
    *plain = scratch;
    // Extraction progress is reported as Restoring.
    return ZipArchive::extractMember(backupPath, member, scratch, percentOf(progress, Restoring),
                                     error);
}

// The new file takes the current one's permissions, owner and group: a
// restore run by another user (root) must not take the database away from
// the program's users. Fails when the owner cannot be kept.
bool keepOwnerAndPermissions(const QString &current, const QString &replacement, QString *error)
{
    QFile::setPermissions(replacement, QFile::permissions(current));
    struct stat was, now;
    const QByteArray currentPath = QFile::encodeName(current);
    const QByteArray newPath = QFile::encodeName(replacement);
    if (::stat(currentPath.constData(), &was) != 0 || ::stat(newPath.constData(), &now) != 0) {
        *error = u"%1: %2"_s.arg(current, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    // Nothing to do when the owner and group already match, which is the case when the restore
    // runs as the file's owner.
    if (was.st_uid == now.st_uid && was.st_gid == now.st_gid)
        return true;
    // Handing a file to another user normally needs privilege. If that fails, the next test, where
    // uid_t(-1) leaves the owner as it is, tries to keep the group alone.
    if (::chown(newPath.constData(), was.st_uid, was.st_gid) == 0)
        return true;
    // Without the right to give the file away the group may still be kept.
    if (was.st_uid == now.st_uid && ::chown(newPath.constData(), uid_t(-1), was.st_gid) == 0)
        return true;
    *error =
        u"数据库文件“%1”属于另一个用户（用户%2，组%3），替换后将不再属于他：请以该用户的身份运行。"_s
            .arg(current)
            .arg(was.st_uid)
            .arg(was.st_gid);
    return false;
}

bool serverDatabaseSettings(QSqlDatabase db, QString *clause, QString *error)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT pg_encoding_to_char(encoding), datcollate, datctype FROM pg_database "
                "WHERE datname = current_database()"_s) ||
        !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    // Quotes a value as an SQL string literal by doubling single quotes: it's becomes 'it''s'. The
    // clause uses template0 because PostgreSQL accepts an explicit encoding and locale only from
    // that template when they differ from template1.
    auto literal = [](QString text) { return u'\'' + text.replace(u'\'', u"''"_s) + u'\''; };
    *clause = u"TEMPLATE template0 ENCODING %1 LC_COLLATE %2 LC_CTYPE %3"_s.arg(
        literal(q.value(0).toString()), literal(q.value(1).toString()),
        literal(q.value(2).toString()));
    return true;
}

bool execOn(QSqlDatabase db, const QString &sql, QString *error)
{
    QSqlQuery q(db);
    if (q.exec(sql))
        return true;
    *error = q.lastError().text();
    return false;
}

// Runs fn on a connection of its own to a database of the source's server.
// *connected tells whether the connection was made.
bool onServer(const DataLink &link, const QString &database,
              const std::function<bool(QSqlDatabase)> &fn, QString *error,
              bool *connected = nullptr)
{
    // A fresh connection name for each call, so that nested or parallel calls never share or
    // replace a registered connection.
    const QString name = u"tavrel-maintenance-"_s + uniqueSuffix();
    bool ok = false;
    {
        // db lives only in this block, so it is gone before removeDatabase; Qt warns when a
        // connection is removed while still in use.
        QSqlDatabase db = PgTools::connect(link, database, name, error);
        if (connected)
            *connected = db.isOpen();
        ok = db.isOpen() && fn(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The server's maintenance database, for the statements that must not run
// inside the databases they change; template1 where there is no "postgres".
bool onMaintenanceDatabase(const DataLink &link, const std::function<bool(QSqlDatabase)> &fn,
                           QString *error)
{
    bool connected = false;
    // Falls back only when "postgres" could not be reached. A connection that worked but whose fn
    // failed returns at once with fn's error.
    if (onServer(link, u"postgres"_s, fn, error, &connected))
        return true;
    if (connected)
        return false; // fn failed and said why
    QString first = *error;
    if (onServer(link, u"template1"_s, fn, error, &connected))
        return true;
    // When neither database could be reached, the error from the first attempt is reported, not
    // the one for template1.
    if (!connected)
        *error = first;
    return false;
}

bool checkAndUpgradeServer(QSqlDatabase db, QString *error)
{
    // The tables are checked before the schema version is read, so a foreign database fails with
    // the list of the tables it lacks.
    if (!holdsOurTables(db, error))
        return false;
    const int version = Migrations::currentVersion(db);
    if (version <= 0) {
        *error = u"这不是本程序的数据库备份。"_s;
        return false;
    }
    if (version > Migrations::latestVersion()) {
        *error = u"这个备份来自更新版本的程序（数据库版本%1），本程序只能还原版本%2及更早的备份。"_s
                     .arg(version)
                     .arg(Migrations::latestVersion());
        return false;
    }
    return Migrations::migrate(db, SqlEngine::PostgreSQL, Migrations::IfEmpty::Refuse, error);
}

Result prepareServerRestore(const Source &source, const QString &backupPath,
                            Replacement *replacement, const Progress &progress)
{
    QString error;
    QString plain;
    bool extracted = false;
    // The archive member is extracted into the temp folder, because the server restore reads from
    // a plain file.
    const QString scratch =
        QDir(QDir::tempPath()).filePath(u"tavrel-restore-%1.Zbk"_s.arg(uniqueSuffix()));
    if (!plainBackup(backupPath, scratch, &plain, &extracted, progress, &error))
        return failed(error);
    if (progress)
        progress(Restoring, -1);
    // For example, catalog CRM gives crm_restore_ followed by the twelve-digit suffix.
    const QString target = u"%1_restore_%2"_s.arg(source.link.catalog, uniqueSuffix()).toLower();
    // The new database is created through a connection to the live one, so it copies the live
    // one's encoding and locales.
    const bool created = onServer(
        source.link, source.link.catalog,
        [&](QSqlDatabase db) {
            QString settings;
            return serverDatabaseSettings(db, &settings, &error) &&
                   execOn(db, u"CREATE DATABASE %1 %2"_s.arg(PgTools::quoted(target), settings),
                          &error);
        },
        &error);
    // The new database is filled from the plain backup, then opened again to check that its tables
    // are this program's and to bring its schema up to date. Each step runs only if the one before
    // succeeded.
    const bool ok = created && PgTools::restore(source.link, target, plain, &error) &&
                    onServer(
                        source.link, target,
                        [&](QSqlDatabase db) { return checkAndUpgradeServer(db, &error); }, &error);
    // The extracted scratch file goes whether or not the restore worked. A plain backup file
    // itself is never removed here.
    if (extracted)
        QFile::remove(scratch);
    if (!ok) {
        // A database that was created but not filled, or not accepted, is dropped again.
        if (created)
            discard(source, {{}, target});
        return failed(error);
    }
    replacement->database = target;
    return {true, {}, {}};
}

} // namespace

Result backUp(const Source &source, const QString &folder, bool compress, int choice,
              const QDateTime &start, const Progress &progress,
              const std::function<bool()> &cancelled)
{
    QString error;
    // Written under a name that is not listed, and named a backup once whole.
    const QString part = BackupFiles::reservePlainFile(folder, start, &error);
    if (part.isEmpty())
        return failed(error);
    // Strips the ".part" that the reserved name ends with: x.Zbk.part gives x.Zbk.
    const QString plain = part.chopped(int(qstrlen(".part")));
    // A file copy can report percent from 0; a server dump cannot, so it reports -1.
    if (progress)
        progress(BackingUp, source.isFile() ? 0 : -1);
    const bool copied = source.isFile() ? SqliteCopy::onlineBackup(source.databaseFile, part,
                                                                   percentOf(progress, BackingUp),
                                                                   &error, cancelled)
                                        : PgTools::dump(source.link, part, &error);
    // Synced before the rename, so the data is on disk before the file takes its backup name.
    if (!copied || !FilePlacement::syncFile(part, &error)) {
        QFile::remove(part);
        return failed(error);
    }
    // A cancel that arrives after the copy has finished still throws the new backup away.
    if (cancelled && cancelled()) {
        QFile::remove(part);
        return failed(u"备份已取消。"_s);
    }
    QFile renamed(part);
    if (!renamed.rename(plain)) {
        error = u"%1: %2"_s.arg(plain, renamed.errorString());
        QFile::remove(part);
        return failed(error);
    }
    // The folder is synced so that the rename itself is kept.
    FilePlacement::syncFolder(folder);
    // The third field carries the path of the finished backup.
    if (!compress)
        return {true, {}, plain};

    // The archive takes the backup's base name: x.Zbk gives x.Jbk. plainBackup relies on this to
    // find the member.
    const QString archive = QFileInfo(plain).absolutePath() + u'/' +
                            QFileInfo(plain).completeBaseName() +
                            QString::fromLatin1(BackupFiles::ArchiveSuffix);
    if (!ZipArchive::pack(plain, archive, ZipArchive::deflateLevel(choice),
                          percentOf(progress, Packing), &error)) {
        // The backup itself is sound: it stays, but the archive step failed.
        return {false,
                u"压缩备份文件失败：%1\n未压缩的备份文件“%2”已保留。"_s.arg(
                    error, QFileInfo(plain).fileName()),
                plain};
    }
    // The plain file is removed only after the archive is complete.
    QFile::remove(plain);
    FilePlacement::syncFolder(folder);
    return {true, {}, archive};
}

Result prepareRestore(const Source &source, const QString &backupPath, Replacement *replacement,
                      const Progress &progress)
{
    if (!QFileInfo(backupPath).isFile())
        return failed(u"备份文件“%1”不存在。"_s.arg(backupPath));
    if (progress)
        progress(Restoring, -1);
    // A server database takes its own path, and nothing is written beside a file.
    if (!source.isFile())
        return prepareServerRestore(source, backupPath, replacement, progress);

    // The new database is made beside the current one, so that it can take
    // its place by a rename.
    const QFileInfo current(source.databaseFile);
    const QString scratch =
        current.absoluteDir().filePath(u".%1.restore-%2"_s.arg(current.fileName(), uniqueSuffix()));
    QString error;
    QString plain;
    bool extracted = false;
    if (!plainBackup(backupPath, scratch, &plain, &extracted, progress, &error))
        return failed(error);
    int version = 0;
    // An archive has already been extracted straight into scratch; a plain backup is copied there.
    // In both cases only the scratch copy is opened as a database.
    const bool ok = (extracted || copyNew(plain, scratch, &error)) &&
                    SqliteCopy::checkAndUpgrade(scratch, &version, &error) &&
                    keepOwnerAndPermissions(source.databaseFile, scratch, &error);
    if (!ok) {
        // discard removes the scratch file and any journal beside it.
        discard(source, {scratch, {}});
        return failed(error);
    }
    replacement->file = scratch;
    return {true, {}, {}};
}

Result prepareCompaction(const Source &source, Replacement *replacement, const Progress &progress)
{
    if (!source.isFile())
        return failed(u"无法获得数据库来源，压缩数据库失败。"_s);
    const QFileInfo current(source.databaseFile);
    // Made beside the live file, like the restore's scratch file, so that it can take the live
    // file's place within one folder.
    const QString target = current.absoluteDir().filePath(u"_afs.da"_s);
    // Left by a compaction that was cut short: nobody else compacts while
    // the caller holds the maintenance lock.
    QFile::remove(target);
    if (progress)
        progress(Compacting, -1);
    QString error;
    int version = 0;
    // Writes the compacted copy, syncs it, checks and upgrades the schema, then carries over the
    // owner. The first failure stops the chain, and its reason is kept.
    const bool ok = SqliteCopy::vacuumInto(source.databaseFile, target,
                                           percentOf(progress, Compacting), &error) &&
                    FilePlacement::syncFile(target, &error) &&
                    SqliteCopy::checkAndUpgrade(target, &version, &error) &&
                    keepOwnerAndPermissions(source.databaseFile, target, &error);
    if (!ok) {
        discard(source, {target, {}});
        return failed(error);
    }
    replacement->file = target;
    return {true, {}, {}};
}

bool replaceDatabase(Database &live, const Replacement &replacement, QString *error,
                     QString *oldDatabase)
{
    const Source source = Source::of(live);
    if (source.isFile()) {
        // A non-empty rollback journal after close means a transaction was left unfinished, so the
        // file is not replaced while that journal belongs to it.
        const QString journal = source.databaseFile + u"-journal"_s;
        // The lock keeps everyone else out from closing to the rename.
        std::unique_ptr<WorkstationLock> lock = live.takeLock();
        // The lock taken out of live stays held through close() and until the lock object is
        // destroyed when this function returns. live is left closed on every path of the file
        // case.
        live.close();
        if (QFileInfo(journal).size() > 0) {
            *error = u"数据库还有未完成的事务（%1），请重新启动程序后再试。"_s.arg(journal);
            discard(source, replacement);
            return false;
        }
        if (!FilePlacement::replace(replacement.file, source.databaseFile, error)) {
            discard(source, replacement);
            return false;
        }
        return true;
    }

    // This workstation's own connection must be closed, or the rename below would fail while it is
    // connected.
    live.close();
    // For example, catalog CRM gives crm_old_ followed by the suffix; the live database is moved
    // aside under this name.
    const QString old = u"%1_old_%2"_s.arg(source.link.catalog, uniqueSuffix()).toLower();
    const QString current = PgTools::quoted(source.link.catalog);
    // Both renames in one transaction: either the backup is in place or
    // nothing changed. A rename fails while anyone is connected.
    const bool swapped = onMaintenanceDatabase(
        source.link,
        [&](QSqlDatabase db) {
            if (!db.transaction()) {
                *error = db.lastError().text();
                return false;
            }
            if (execOn(db, u"ALTER DATABASE %1 RENAME TO %2"_s.arg(current, PgTools::quoted(old)),
                       error) &&
                execOn(db,
                       u"ALTER DATABASE %1 RENAME TO %2"_s.arg(
                           PgTools::quoted(replacement.database), current),
                       error) &&
                db.commit())
                return true;
            // A failed commit leaves error empty, so the driver's text is used instead.
            if (error->isEmpty())
                *error = db.lastError().text();
            db.rollback();
            return false;
        },
        error);
    // On failure the prepared database is dropped and the live one keeps its name.
    if (!swapped) {
        *error = u"无法替换数据库，可能有其他工作站在此期间连接了数据库：%1"_s.arg(*error);
        discard(source, replacement);
        return false;
    }
    // When oldDatabase is given, the caller receives the old name and drops it later. Otherwise it
    // is dropped here and any failure is ignored.
    if (oldDatabase) {
        *oldDatabase = old;
    } else {
        QString ignored;
        dropOld(source, old, &ignored);
    }
    return true;
}

bool dropOld(const Source &source, const QString &oldDatabase, QString *error)
{
    QString why;
    // Runs from the maintenance database, because PostgreSQL cannot drop the database a connection
    // is attached to.
    if (onMaintenanceDatabase(
            source.link,
            [&](QSqlDatabase db) {
                return execOn(db, u"DROP DATABASE %1"_s.arg(PgTools::quoted(oldDatabase)), &why);
            },
            &why))
        return true;
    *error = u"旧的数据库“%1”未能删除（%2），请数据库管理员删除它。"_s.arg(oldDatabase, why);
    return false;
}

bool holdsOurTables(QSqlDatabase db, QString *error)
{
    static const QStringList needed{u"ClientData"_s,  u"LinkMan"_s,      u"ClientVisit"_s,
                                    u"ProductInfo"_s, u"tb_Client_rc"_s, u"Sort"_s,
                                    u"Log"_s,         u"SchemaVersion"_s};
    // Table names are compared without regard to case on both engines: lower() on both sides for
    // SQLite, and to_regclass(lower()) for PostgreSQL, which finds the folded name.
    const bool pg = db.driverName() == u"QPSQL"_s;
    QStringList missing;
    for (const QString &table : needed) {
        QSqlQuery q(db);
        q.prepare(pg ? u"SELECT to_regclass(lower(?)) IS NOT NULL"_s
                     : u"SELECT count(*) > 0 FROM sqlite_master WHERE type = 'table' "
                       "AND lower(name) = lower(?)"_s);
        q.addBindValue(table);
        // A query that cannot run means this is not a readable database at all, rather than one
        // that merely lacks tables.
        if (!q.exec() || !q.next()) {
            *error = u"不是有效的数据库文件：%1"_s.arg(q.lastError().text());
            return false;
        }
        // Every table is checked, so the message lists all the missing ones, for example "Log,
        // Sort".
        if (!q.value(0).toBool())
            missing << table;
    }
    if (missing.isEmpty())
        return true;
    *error = u"这不是本程序的数据库备份（缺少数据表%1）。"_s.arg(missing.join(u", "_s));
    return false;
}

void discard(const Source &source, const Replacement &replacement)
{
    if (!replacement.file.isEmpty()) {
        // The file goes together with any journal left beside it.
        QFile::remove(replacement.file);
        QFile::remove(replacement.file + u"-journal"_s);
    }
    if (!replacement.database.isEmpty()) {
        QString ignored;
        // WITH (FORCE) drops the database even while sessions are connected. Errors are ignored,
        // since this is only cleanup.
        onMaintenanceDatabase(
            source.link,
            [&](QSqlDatabase db) {
                return execOn(db,
                              u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(
                                  PgTools::quoted(replacement.database)),
                              &ignored);
            },
            &ignored);
    }
}

} // namespace Maintenance
