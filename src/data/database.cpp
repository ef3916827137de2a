#include "database.h"

#include "data/backgroundqueries.h"
#include "data/fileplacement.h"
#include "data/migrations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

std::function<void(const QString &)> &beforePlacingHook()
{
    static std::function<void(const QString &)> hook;
    return hook;
}

bool openSQLiteConnection(QSqlDatabase db, const QString &path, QString *error)
{
    db.setDatabaseName(path);
    // Another workstation may be upgrading the file: even its first read
    // waits for that. The upgrade check sets the ordinary time-out again.
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(Migrations::UpgradeWaitMs));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    // A file that is not a database fails here rather than at first use.
    QSqlQuery q(db);
    if (!q.exec(u"PRAGMA schema_version"_s)) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

} // namespace

void Database::setBeforePlacingHook(std::function<void(const QString &path)> hook)
{
    beforePlacingHook() = std::move(hook);
}

Database::Database(const QString &connectionName)
    : m_name(connectionName)
{}

Database::~Database()
{
    close();
}

bool Database::open(const DataLink &link, const QString &baseFolder, Create create, QString *error)
{
    close();
    m_link = link;
    bool ok = false;
    switch (link.provider) {
    case DataLink::Provider::SQLite:
        // A new file is complete before it has its name, so a file without
        // tables is never ours: an interrupted copy, or a file of nothing.
        m_engine = SqlEngine::SQLite;
        ok = openSQLite(baseFolder, create, error) &&
             Migrations::migrate(connection(), m_engine, Migrations::IfEmpty::Refuse, error);
        break;
    case DataLink::Provider::PostgreSQL:
        // The administrator creates the empty database; its first connection
        // gives it the schema.
        m_engine = SqlEngine::PostgreSQL;
        ok = openPostgreSQL(error) &&
             Migrations::migrate(connection(), m_engine, Migrations::IfEmpty::CreateSchema, error);
        break;
    case DataLink::Provider::Unknown:
        *error = u"unsupported provider"_s;
        break;
    }
    if (!ok)
        close();
    return ok;
}

bool Database::openSQLite(const QString &baseFolder, Create create, QString *error)
{
    m_filePath = QDir(baseFolder).absoluteFilePath(m_link.dataSource);
    if (!QFileInfo::exists(m_filePath)) {
        if (create == Create::Never) {
            *error = u"%1: no such database file"_s.arg(m_filePath);
            return false;
        }
        if (!createSQLiteFile(m_filePath, error))
            return false;
    }
    // Every program on the file says so, so that nobody replaces it under them.
    m_lock = std::make_unique<WorkstationLock>();
    if (!m_lock->lockShared(m_filePath, WorkstationLock::OpenWaitMs, error))
        return false;
    return openSQLiteConnection(QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name), m_filePath, error);
}

bool Database::createSQLiteFile(const QString &path, QString *error) const
{
    // Built under a hidden name of its own in the same folder, so that a
    // start killed half-way leaves no file under the real name and two
    // starts never build into one file.
    const QFileInfo target(path);
    const QString building = target.absoluteDir().filePath(
        u".%1.%2.new"_s.arg(target.fileName(), QUuid::createUuid().toString(QUuid::Id128)));
    const QString name = m_name + u"-new"_s;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        ok = openSQLiteConnection(db, building, error) &&
             Migrations::migrate(db, SqlEngine::SQLite, Migrations::IfEmpty::CreateSchema, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (ok && beforePlacingHook())
        beforePlacingHook()(path);
    bool taken = false;
    if (ok && !FilePlacement::placeNew(building, path, &taken, error))
        ok = taken; // another start was first: its database is as good as ours
    QFile::remove(building);
    QFile::remove(building + u"-journal"_s);
    return ok;
}

bool Database::openPostgreSQL(QString *error)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
    db.setHostName(m_link.host());
    if (m_link.port() > 0)
        db.setPort(m_link.port());
    db.setDatabaseName(m_link.catalog);
    if (!m_link.userId.isEmpty())
        db.setUserName(m_link.userId);
    if (!m_link.password.isEmpty())
        db.setPassword(m_link.password);
    db.setConnectOptions(
        u"connect_timeout=%1;application_name=Tavrel"_s.arg(CommandTimeoutSeconds));
    if (!db.open()) {
        *error = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    if (!q.exec(u"SET statement_timeout = %1"_s.arg(CommandTimeoutSeconds * 1000)) ||
        !q.exec(u"SET client_min_messages = warning"_s)) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

void Database::close()
{
    if (QSqlDatabase::contains(m_name)) {
        BackgroundQueries::release(m_name);
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    // Only once the file is closed may someone replace it.
    m_lock.reset();
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}

bool Database::lockForMaintenance(QString *error)
{
    if (m_engine == SqlEngine::SQLite) {
        if (!m_lock) {
            *error = u"database not open"_s;
            return false;
        }
        return m_lock->lockExclusive(error);
    }
    // The program's own background connection is no other workstation.
    BackgroundQueries::release(m_name);
    const int others = otherSessions(connection(), error);
    if (others < 0)
        return false;
    if (others > 0) {
        *error =
            u"另有%1个连接正在使用数据库（其他工作站），请先关闭其他工作站上的程序。"_s.arg(others);
        return false;
    }
    return true;
}

void Database::unlockForMaintenance()
{
    if (m_lock)
        m_lock->unlockExclusive();
}

int Database::otherSessions(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT count(*) FROM pg_stat_activity "
                "WHERE datname = current_database() AND pid <> pg_backend_pid() "
                "AND backend_type = 'client backend'"_s) ||
        !q.next()) {
        *error = q.lastError().text();
        return -1;
    }
    return q.value(0).toInt();
}
