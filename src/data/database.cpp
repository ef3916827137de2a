#include "database.h"

#include "migrations.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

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
        m_engine = SqlEngine::SQLite;
        ok = openSQLite(baseFolder, create, error);
        break;
    case DataLink::Provider::PostgreSQL:
        m_engine = SqlEngine::PostgreSQL;
        ok = openPostgreSQL(error);
        break;
    case DataLink::Provider::Unknown:
        *error = u"unsupported provider"_s;
        break;
    }
    if (ok)
        ok = Migrations::migrate(connection(), m_engine, error);
    if (!ok)
        close();
    return ok;
}

bool Database::openSQLite(const QString &baseFolder, Create create, QString *error)
{
    m_filePath = QDir(baseFolder).absoluteFilePath(m_link.dataSource);
    if (create == Create::Never && !QFileInfo::exists(m_filePath)) {
        *error = u"%1: no such database file"_s.arg(m_filePath);
        return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name);
    db.setDatabaseName(m_filePath);
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(CommandTimeoutSeconds * 1000));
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
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool Database::isOpen() const
{
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

QSqlDatabase Database::connection() const
{
    return QSqlDatabase::database(m_name, false);
}
