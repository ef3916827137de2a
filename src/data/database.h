#pragma once

#include "data/datalink.h"
#include "data/sqlengine.h"
#include "data/workstationlock.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

// One open connection to the business database, on SQLite or PostgreSQL.
// Every statement runs with a 10-second time-out.
class Database
{
public:
    explicit Database(const QString &connectionName = QStringLiteral("tavrel"));
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    enum class Create { IfMissing, Never };

    // Opens the database a data link names; a relative SQLite file is taken
    // from baseFolder. With Create::IfMissing a missing SQLite file is
    // created, complete, under another name and then moved into place. An
    // empty server database gets the schema; a database that is not ours
    // (an empty file included) is refused. The schema is brought to the
    // current version.
    bool open(const DataLink &link, const QString &baseFolder, Create create, QString *error);
    void close();
    bool isOpen() const;

    QSqlDatabase connection() const;
    QString connectionName() const { return m_name; }
    SqlEngine engine() const { return m_engine; }
    const DataLink &link() const { return m_link; }
    QString providerName() const { return m_link.providerName; }
    // The SQLite file, absolute; empty on PostgreSQL.
    QString filePath() const { return m_filePath; }

    static constexpr int CommandTimeoutSeconds = 10;

    // Restore and compaction replace the database under everyone using it.
    // True when no other program (another workstation, another Tavrel on
    // this machine) is connected; on SQLite the database is then kept from
    // everyone else until unlockForMaintenance() or close(). Otherwise
    // false with the reason.
    bool lockForMaintenance(QString *error);
    void unlockForMaintenance();
    // Hands the lock over to the caller, so that it outlives close(): the
    // file is replaced after the connection closed and before anyone opens it.
    std::unique_ptr<WorkstationLock> takeLock() { return std::move(m_lock); }
    // The other sessions on a server database; -1 on an error.
    static int otherSessions(QSqlDatabase db, QString *error);

    // For tests: runs once a new SQLite file is complete, just before it is
    // moved into place under path.
    static void setBeforePlacingHook(std::function<void(const QString &path)> hook);

private:
    bool openSQLite(const QString &baseFolder, Create create, QString *error);
    bool createSQLiteFile(const QString &path, QString *error) const;
    bool openPostgreSQL(QString *error);

    QString m_name;
    SqlEngine m_engine = SqlEngine::SQLite;
    DataLink m_link;
    QString m_filePath;
    std::unique_ptr<WorkstationLock> m_lock;
};
