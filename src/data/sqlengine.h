#pragma once

#include <QVariant>

enum class SqlEngine { SQLite, PostgreSQL };

class QSqlDatabase;
// The engine behind a connection.
SqlEngine engineOf(const QSqlDatabase &db);

// Values as they are bound on each engine. Dates and times are written as
// text "yyyy-MM-dd HH:mm:ss" on both, so that they compare and sort alike
// and no time-zone conversion of the driver gets in between.
QVariant toDbValue(const QVariant &value);
