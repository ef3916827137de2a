#pragma once

#include "data/sqlengine.h"

#include <QStringList>

// The statements of the upgrade steps that change the schema of a database
// already in use. A new database does not run them: it is made at once from
// Schema::createStatements() and reminderIndexes(), which must therefore hold
// everything the steps add. The schema test upgrades a database of the
// previous version and compares it with a new one.
namespace SchemaUpgrades {

// Birthdays are looked up by month and day, today's calls by user and date.
// Indexes on expressions, outside the table definitions; version 3.
QStringList reminderIndexes(SqlEngine engine);

// From version 3 to version 4.
QStringList toVersion4(SqlEngine engine);

// From version 4 to version 5, once the names that differ only in letter
// case are told apart (UserNameCase): user names unique ignoring case.
QStringList toVersion5(SqlEngine engine);

// From version 5 to version 6: order lines found by their client's name
// whatever its letter case.
QStringList toVersion6(SqlEngine engine);

// The phone search: exact indexes on the telephone columns of LinkMan and
// ClientData, and a substring index over them that the database keeps
// current itself (an FTS5 trigram table and its triggers on SQLite, a
// pg_trgm index on the server). Part of a new database; version 7 adds it.
QStringList phoneSearch(SqlEngine engine);
QStringList toVersion7(SqlEngine engine);

// From version 7 to version 8: a call record keeps the telephone server's
// id of its call, unique, so a call seen by several desktops is logged once.
QStringList toVersion8(SqlEngine engine);

// From version 8 to version 9: the order lines' index by product name and
// quantity, which the product sales statistic reads alone, and the visits'
// index by member of staff.
QStringList toVersion9(SqlEngine engine);

// From version 9 to version 10: the calendar's indexes, a user's entries by
// start and finish, and the recurring series by the span of their occurrences.
QStringList toVersion10(SqlEngine engine);

} // namespace SchemaUpgrades
