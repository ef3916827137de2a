#pragma once

#include "data/datalink.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// pg_dump and pg_restore for a server database, and connections to its
// server. The credentials go to the tools through their environment and a
// password file readable by us only, never on a command line that other
// users of the machine could read.
namespace PgTools {

// Runs a PostgreSQL client program on the link's server and database
// (database overrides the link's catalog when given). False with the
// program's own words when it fails or cannot be started.
bool run(const QString &program, const QStringList &arguments, const DataLink &link,
         const QString &database, QString *error);

bool dump(const DataLink &link, const QString &target, QString *error);
bool restore(const DataLink &link, const QString &database, const QString &source, QString *error);

// A connection of its own to a database on the link's server; the caller
// removes it with QSqlDatabase::removeDatabase(name).
QSqlDatabase connect(const DataLink &link, const QString &database, const QString &name,
                     QString *error);

// An identifier quoted for SQL text.
QString quoted(const QString &identifier);

} // namespace PgTools
