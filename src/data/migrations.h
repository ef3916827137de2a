#pragma once

#include "data/sqlengine.h"

#include <QSqlDatabase>
#include <QString>

// The schema's version lives in the table SchemaVersion. A database without
// tables gets the latest schema, its reference data and the latest version
// in one transaction; a database of ours is brought up from its version one
// numbered step at a time, each step in a transaction of its own. Programs
// starting together on one database take turns.
class Migrations
{
public:
    // How long a start waits for another workstation's upgrade.
    static constexpr int UpgradeWaitMs = 30 * 60 * 1000;

    static int latestVersion();
    // The version stored in the database; 0 without our SchemaVersion table.
    static int currentVersion(QSqlDatabase db);

    // What a database without tables is: a new one to fill, or (a file that
    // should have been ours) a failure.
    enum class IfEmpty { CreateSchema, Refuse };

    // Refuses a database with tables but no SchemaVersion (another
    // program's) and one made by a newer version of this program.
    static bool migrate(QSqlDatabase db, SqlEngine engine, IfEmpty ifEmpty, QString *error);

private:
    static bool migrateLocked(QSqlDatabase db, SqlEngine engine, IfEmpty ifEmpty, QString *error);
};
