#include "migrations.h"

#include "data/database.h"

#include "data/referencedata.h"
#include "data/schema.h"
#include "data/schemaupgrades.h"
#include "data/transaction.h"
#include "data/usernamecase.h"

#include <QSqlError>
#include <QSqlQuery>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Step = std::function<bool(QSqlDatabase, SqlEngine, QString *)>;

bool execAll(QSqlDatabase db, const QStringList &statements, QString *error)
{
    QSqlQuery q(db);
    for (const QString &sql : statements) {
        if (!q.exec(sql)) {
            *error = u"%1\n%2"_s.arg(q.lastError().text(), sql);
            return false;
        }
    }
    return true;
}

// The first column of the first row; false on an error.
bool readInt(QSqlDatabase db, const QString &sql, int *value, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql) || !q.next()) {
        *error = q.lastError().text();
        return false;
    }
    *value = q.value(0).toInt();
    return true;
}

struct Contents
{
    bool versionTable = false;
    bool otherTables = false; // besides SchemaVersion
    int version = 0;
};

bool readContents(QSqlDatabase db, SqlEngine engine, Contents *contents, QString *error)
{
    const bool pg = engine == SqlEngine::PostgreSQL;
    // On the server, SchemaVersion is the table our unqualified statements
    // reach; any table in any schema of the database counts as content.
    const QString versionTable =
        pg ? u"SELECT CASE WHEN to_regclass('schemaversion') IS NULL THEN 0 ELSE 1 END"_s
           : u"SELECT count(*) FROM sqlite_master WHERE type = 'table' "
             "AND lower(name) = 'schemaversion'"_s;
    const QString otherTables =
        pg ? u"SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
             "WHERE c.relkind IN ('r', 'p', 'v', 'm', 'f') "
             "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
             "AND n.nspname NOT LIKE 'pg\\_%' AND c.relname <> 'schemaversion'"_s
           : u"SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') "
             "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' AND lower(name) <> 'schemaversion'"_s;
    int hasVersion = 0, others = 0;
    if (!readInt(db, versionTable, &hasVersion, error) || !readInt(db, otherTables, &others, error))
        return false;
    contents->versionTable = hasVersion > 0;
    contents->otherTables = others > 0;
    contents->version = 0;
    return !contents->versionTable ||
           readInt(db, u"SELECT coalesce(max(Version), 0) FROM SchemaVersion"_s, &contents->version,
                   error);
}

bool installReferenceData(QSqlDatabase db, SqlEngine engine, QString *error)
{
    if (!ReferenceData::install(db, error))
        return false;
    if (engine == SqlEngine::PostgreSQL) {
        // The provinces came with their IDs; new ones continue after them.
        return execAll(db,
                       {u"SELECT setval(pg_get_serial_sequence('zoneinfo_sf', 'id'), "
                        "(SELECT max(ID) FROM ZoneInfo_Sf))"_s},
                       error);
    }
    return true;
}

bool addReminderIndexes(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, SchemaUpgrades::reminderIndexes(engine), error);
}

bool upgradeToVersion4(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, SchemaUpgrades::toVersion4(engine), error);
}

bool upgradeToVersion5(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return UserNameCase::renameCaseDuplicates(db, error) &&
           execAll(db, SchemaUpgrades::toVersion5(engine), error);
}

bool upgradeToVersion6(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, SchemaUpgrades::toVersion6(engine), error);
}

bool upgradeToVersion7(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, SchemaUpgrades::toVersion7(engine), error);
}

bool upgradeToVersion8(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, SchemaUpgrades::toVersion8(engine), error);
}

bool upgradeToVersion9(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, SchemaUpgrades::toVersion9(engine), error);
}

bool upgradeToVersion10(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, SchemaUpgrades::toVersion10(engine), error);
}

// steps()[v - 1] brings a database from version v to v + 1. Version 1 was
// the tables as they were first made; a new database skips the steps.
const QList<Step> &steps()
{
    static const QList<Step> all = {installReferenceData, addReminderIndexes, upgradeToVersion4,
                                    upgradeToVersion5,    upgradeToVersion6,  upgradeToVersion7,
                                    upgradeToVersion8,    upgradeToVersion9,  upgradeToVersion10};
    return all;
}

bool createLatest(QSqlDatabase db, SqlEngine engine, const Contents &contents, QString *error)
{
    QStringList statements;
    // An earlier program may have left the table behind, empty.
    if (!contents.versionTable)
        statements << u"CREATE TABLE SchemaVersion (Version integer NOT NULL)"_s;
    statements << Schema::createStatements(engine) << SchemaUpgrades::reminderIndexes(engine)
               << SchemaUpgrades::phoneSearch(engine);
    return execAll(db, statements, error) && installReferenceData(db, engine, error);
}

bool stamp(QSqlDatabase db, int version, QString *error)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO SchemaVersion (Version) VALUES (?)"_s);
    q.addBindValue(version);
    if (q.exec())
        return true;
    *error = q.lastError().text();
    return false;
}

} // namespace

int Migrations::latestVersion()
{
    return 1 + int(steps().size());
}

int Migrations::currentVersion(QSqlDatabase db)
{
    const SqlEngine engine = engineOf(db);
    Contents contents;
    QString error;
    return readContents(db, engine, &contents, &error) ? contents.version : 0;
}

bool Migrations::migrate(QSqlDatabase db, SqlEngine engine, IfEmpty ifEmpty, QString *error)
{
    // Workstations starting together on one server upgrade it one at a time.
    // On the file database each step's write lock does the same. An upgrade
    // of a large database takes longer than the time-out of an ordinary
    // statement: meanwhile the others wait for it, however long it takes.
    const bool server = engine == SqlEngine::PostgreSQL;
    QSqlQuery lock(db);
    if (!lock.exec(server ? u"SET statement_timeout = 0"_s
                          : u"PRAGMA busy_timeout = %1"_s.arg(UpgradeWaitMs))) {
        *error = lock.lastError().text();
        return false;
    }
    bool ok = !server || lock.exec(u"SELECT pg_advisory_lock(7150)"_s);
    if (!ok)
        *error = lock.lastError().text();
    ok = ok && migrateLocked(db, engine, ifEmpty, error);
    if (ok) {
        // Housekeeping while no other workstation upgrades or folds.
        QSqlQuery fold(db);
        for (const QString &statement : Schema::rowCountCompaction(engine)) {
            if (!fold.exec(statement))
                qWarning("row counts not folded: %s", qPrintable(fold.lastError().text()));
        }
    }
    if (server)
        lock.exec(u"SELECT pg_advisory_unlock(7150)"_s);
    lock.exec(server ? u"SET statement_timeout = %1"_s.arg(Database::CommandTimeoutSeconds * 1000)
                     : u"PRAGMA busy_timeout = %1"_s.arg(Database::CommandTimeoutSeconds * 1000));
    return ok;
}

bool Migrations::migrateLocked(QSqlDatabase db, SqlEngine engine, IfEmpty ifEmpty, QString *error)
{
    for (;;) {
        // The version is read under the lock: another program may have
        // moved it on while this one waited.
        Transaction step(db, Transaction::Lock::Immediate);
        if (!step.isActive()) {
            *error = step.lastError();
            return false;
        }
        Contents contents;
        if (!readContents(db, engine, &contents, error))
            return false;
        int reached = contents.version + 1;
        if (contents.version == 0) {
            if (contents.otherTables) {
                *error = u"the database holds tables but no SchemaVersion: it is not a Tavrel "
                         "database"_s;
                return false;
            }
            if (ifEmpty == IfEmpty::Refuse) {
                *error = u"the database is empty: it is not a Tavrel database"_s;
                return false;
            }
            if (!createLatest(db, engine, contents, error))
                return false;
            reached = latestVersion();
        } else if (contents.version > latestVersion()) {
            *error = u"the database was made by a newer version of the program (schema %1)"_s.arg(
                contents.version);
            return false;
        } else if (contents.version == latestVersion()) {
            return true;
        } else if (!steps()[contents.version - 1](db, engine, error)) {
            return false;
        }
        if (!stamp(db, reached, error))
            return false;
        if (!step.commit()) {
            *error = step.lastError();
            return false;
        }
        if (reached == latestVersion())
            return true;
    }
}
