#pragma once

#include "data/database.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// Backup, restore and compaction of the business database, the same for
// the windows and for tavrel-admin. The long parts (copying, packing,
// checking) run on any thread and touch no open connection of the caller;
// only replaceDatabase() works on the caller's connection, and replaces the
// database in one step after everything was checked.
namespace Maintenance {

// A status line and how far the work is, in percent; -1 when the engine
// does not say.
using Progress = std::function<void(const QString &status, int percent)>;

struct Result
{
    bool ok = false;
    QString message; // why it failed, in words for the user
    QString file;    // the backup written
    // Refused before anything began: another workstation uses the database.
    bool othersConnected = false;
    // The database was replaced, but could not be opened again.
    bool replacedNotReopened = false;
};

// What is backed up or replaced: the database a connection reaches.
struct Source
{
    DataLink link;
    QString databaseFile; // SQLite; empty on the server

    static Source of(const Database &database) { return {database.link(), database.filePath()}; }
    bool isFile() const { return link.provider == DataLink::Provider::SQLite; }
};

// A new database, checked and brought to the current schema, waiting to
// take the place of the current one: a file beside it (SQLite) or a
// database on the same server (PostgreSQL).
struct Replacement
{
    QString file;
    QString database;
};

inline const QString BackingUp = QStringLiteral("正在备份数据库，请稍候……");
inline const QString Packing = QStringLiteral("正在压缩备份文件，请稍候……");
inline const QString Restoring = QStringLiteral("正在还原数据库，请稍候……");
inline const QString Compacting = QStringLiteral("正在压缩数据库，请稍候……");

// Backs up into "<start>.Zbk" in folder; with compress, packs it into
// "<start>.Jbk" at the compression choice 0..5 and removes the plain file.
// A failing pack removes the partial archive, keeps the plain backup and
// is a failure.
// The backup is written as "<start>.Zbk.part" and renamed when complete.
// cancelled, when given, is asked while copying; a cancelled backup leaves
// nothing behind and fails.
Result backUp(const Source &source, const QString &folder, bool compress, int choice,
              const QDateTime &start, const Progress &progress,
              const std::function<bool()> &cancelled = {});

// Reads a backup (".Zbk" or ".Jbk", any letter case) into a Replacement.
// The current database is not touched.
Result prepareRestore(const Source &source, const QString &backupPath, Replacement *replacement,
                      const Progress &progress);

// A compacted copy of the embedded database as "_afs.da" beside it.
Result prepareCompaction(const Source &source, Replacement *replacement, const Progress &progress);

// Closes live and puts the replacement in the current database's place in
// one step; the caller opens it again. live must hold the maintenance lock
// (Database::lockForMaintenance). On failure the current database is as
// it was and the replacement is gone. On PostgreSQL the old database is
// renamed away: with oldDatabase its name goes there for the caller to
// drop with dropOld() (on a thread of its own, it may take a while);
// without, it is dropped here.
bool replaceDatabase(Database &live, const Replacement &replacement, QString *error,
                     QString *oldDatabase = nullptr);

// Drops the database a server restore put aside; when it cannot, says
// which database is left over and why.
bool dropOld(const Source &source, const QString &oldDatabase, QString *error);

// Whether a database holds this program's main tables (those every schema
// version has), not just a SchemaVersion table; the reason when not.
bool holdsOurTables(QSqlDatabase db, QString *error);

// Removes a replacement that is not wanted after all.
void discard(const Source &source, const Replacement &replacement);

} // namespace Maintenance
