#include "sqlitecopy.h"

#include "data/migrations.h"
#include "maintenance/maintenancejobs.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <sqlite3.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace SqliteCopy {

namespace {

// Pages a step copies: large enough to keep the copy close to a plain
// file copy, small enough that a step holds other programs' saves for a
// few milliseconds only.
constexpr int StepPages = 1024;
// Restarts by other programs' writes before the rest goes in one step.
constexpr int MaxRestarts = 3;

struct Connection
{
    sqlite3 *db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

bool openConnection(Connection &c, const QString &path, int flags, QString *error)
{
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &c.db, flags, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(c.db, 10000);
        return true;
    }
    *error = u"%1: %2"_s.arg(path, QString::fromUtf8(sqlite3_errmsg(c.db)));
    return false;
}

QString lastError(const Connection &c, const QString &path)
{
    return u"%1: %2"_s.arg(path, QString::fromUtf8(sqlite3_errmsg(c.db)));
}

} // namespace

bool onlineBackup(const QString &source, const QString &target, const Progress &progress,
                  QString *error, const std::function<bool()> &cancelled)
{
    Connection from, to;
    if (!openConnection(from, source, SQLITE_OPEN_READONLY, error) ||
        !openConnection(to, target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error))
        return false;
    // The copy is worth something only once complete: no journal for it.
    sqlite3_exec(to.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr,
                 nullptr);
    sqlite3_backup *backup = sqlite3_backup_init(to.db, "main", from.db, "main");
    if (!backup) {
        *error = lastError(to, target);
        return false;
    }
    // A write by any other connection between two steps starts the copy
    // over. After a few such restarts the rest is copied in one step: that
    // holds other programs' saves for as long as a plain copy of the file
    // takes, but the backup ends on a busy database.
    int rc;
    int restarts = 0;
    int lastRemaining = -1;
    do {
        rc = sqlite3_backup_step(backup, restarts >= MaxRestarts ? -1 : StepPages);
        const int total = sqlite3_backup_pagecount(backup);
        const int remaining = sqlite3_backup_remaining(backup);
        if (rc == SQLITE_OK && lastRemaining >= 0 && remaining >= lastRemaining)
            ++restarts;
        if (rc == SQLITE_OK)
            lastRemaining = remaining;
        if (progress)
            progress(total - remaining, total);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20); // another program is saving
        else if (rc == SQLITE_OK && cancelled && cancelled())
            rc = SQLITE_INTERRUPT;
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_INTERRUPT) {
        *error = u"备份已取消。"_s;
        return false;
    }
    if (rc != SQLITE_DONE) {
        *error = u"%1: %2"_s.arg(source, QString::fromUtf8(sqlite3_errstr(rc)));
        return false;
    }
    return true;
}

bool vacuumInto(const QString &source, const QString &target, const Progress &progress,
                QString *error)
{
    // Read-write although only read: on a read-only connection SQLite
    // writes the new file through a journal, many times slower.
    Connection from;
    if (!openConnection(from, source, SQLITE_OPEN_READWRITE, error))
        return false;
    // Rebuilding the indexes wants a larger cache than the default.
    sqlite3_exec(from.db, "PRAGMA cache_size=-131072", nullptr, nullptr, nullptr);
    // VACUUM says nothing of how far it is; the handler shows it is alive.
    struct Ticks
    {
        const Progress *progress;
        qint64 count = 0;
    } ticks{&progress};
    sqlite3_progress_handler(
        from.db, 100000,
        [](void *data) {
            auto *t = static_cast<Ticks *>(data);
            if (*t->progress)
                (*t->progress)(++t->count, 0);
            return 0;
        },
        &ticks);
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(from.db, "VACUUM INTO ?1", -1, &statement, nullptr) != SQLITE_OK) {
        *error = lastError(from, source);
        return false;
    }
    const QByteArray path = QFile::encodeName(target);
    sqlite3_bind_text(statement, 1, path.constData(), int(path.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE) {
        *error = lastError(from, source);
        return false;
    }
    return true;
}

bool checkAndUpgrade(const QString &path, int *version, QString *error)
{
    const QString name = u"tavrel-check-"_s + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(path);
        QSqlQuery q(db);
        if (!db.open()) {
            *error = db.lastError().text();
        } else if (!q.exec(u"PRAGMA quick_check"_s) || !q.next()) {
            *error = u"不是有效的数据库文件：%1"_s.arg(q.lastError().text());
        } else if (q.value(0).toString() != u"ok"_s) {
            *error = u"数据库文件已损坏：%1"_s.arg(q.value(0).toString());
        } else if (q.finish(); !Maintenance::holdsOurTables(db, error)) {
            // a file of another program, or of a table or two
        } else {
            *version = Migrations::currentVersion(db);
            if (*version <= 0)
                *error = u"这不是本程序的数据库备份。"_s;
            else if (*version > Migrations::latestVersion())
                *error =
                    u"这个备份来自更新版本的程序（数据库版本%1），本程序只能还原版本%2及更早的备份。"_s
                        .arg(*version)
                        .arg(Migrations::latestVersion());
            else
                ok = Migrations::migrate(db, SqlEngine::SQLite, Migrations::IfEmpty::Refuse, error);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace SqliteCopy
