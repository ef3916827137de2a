#include "migrations.h"

#include "referencedata.h"
#include "schema.h"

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

bool createTables(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, Schema::createStatements(engine), error);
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

// Birthdays are looked up by month and day; today's calls by user and date.
bool addReminderIndexes(QSqlDatabase db, SqlEngine engine, QString *error)
{
    const QString birthday =
        engine == SqlEngine::PostgreSQL
            ? u"CREATE INDEX ix_LinkMan_birthday ON LinkMan "
              "((extract(month from Birthday) * 100 + extract(day from Birthday)))"_s
            : u"CREATE INDEX ix_LinkMan_birthday ON LinkMan (substr(Birthday, 6, 5))"_s;
    return execAll(
        db,
        {birthday,
         u"CREATE INDEX ix_ClientVisit_Personnel_Dates ON ClientVisit (Personnel, Dates)"_s},
        error);
}

bool toVersion4(QSqlDatabase db, SqlEngine engine, QString *error)
{
    return execAll(db, Schema::upgradeStatements(4, engine), error);
}

// Index i brings the schema from version i to version i + 1.
const QList<Step> &steps()
{
    static const QList<Step> all = {createTables, installReferenceData, addReminderIndexes,
                                    toVersion4};
    return all;
}

} // namespace

int Migrations::latestVersion()
{
    return int(steps().size());
}

int Migrations::currentVersion(QSqlDatabase db)
{
    if (!db.tables().contains(u"schemaversion"_s, Qt::CaseInsensitive))
        return 0;
    QSqlQuery q(db);
    if (q.exec(u"SELECT max(Version) FROM SchemaVersion"_s) && q.next())
        return q.value(0).toInt();
    return 0;
}

bool Migrations::migrate(QSqlDatabase db, SqlEngine engine, QString *error)
{
    // Workstations starting together on one server upgrade it one at a time.
    QSqlQuery lock(db);
    const bool server = engine == SqlEngine::PostgreSQL;
    if (server && !lock.exec(u"SELECT pg_advisory_lock(7150)"_s)) {
        *error = lock.lastError().text();
        return false;
    }
    const bool ok = migrateLocked(db, engine, error);
    if (server)
        lock.exec(u"SELECT pg_advisory_unlock(7150)"_s);
    return ok;
}

bool Migrations::migrateLocked(QSqlDatabase db, SqlEngine engine, QString *error)
{
    if (!db.tables().contains(u"schemaversion"_s, Qt::CaseInsensitive) &&
        !execAll(db, {u"CREATE TABLE SchemaVersion (Version integer NOT NULL)"_s}, error))
        return false;
    int version = currentVersion(db);
    if (version > latestVersion()) {
        *error =
            u"the database was made by a newer version of the program (schema %1)"_s.arg(version);
        return false;
    }
    for (; version < latestVersion(); ++version) {
        if (!db.transaction()) {
            *error = db.lastError().text();
            return false;
        }
        QSqlQuery q(db);
        q.prepare(u"INSERT INTO SchemaVersion (Version) VALUES (?)"_s);
        q.addBindValue(version + 1);
        if (!steps()[version](db, engine, error) || !q.exec()) {
            if (error->isEmpty())
                *error = q.lastError().text();
            db.rollback();
            return false;
        }
        if (!db.commit()) {
            *error = db.lastError().text();
            db.rollback();
            return false;
        }
    }
    return true;
}
