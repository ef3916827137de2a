#pragma once

#include "sqlengine.h"

#include <QSqlDatabase>
#include <QString>

// The schema's version lives in the table SchemaVersion; each upgrade step
// runs in a transaction of its own, in order, up to latestVersion().
class Migrations
{
public:
    static int latestVersion();
    static int currentVersion(QSqlDatabase db); // 0 for a database without our tables
    static bool migrate(QSqlDatabase db, SqlEngine engine, QString *error);

private:
    static bool migrateLocked(QSqlDatabase db, SqlEngine engine, QString *error);
};
