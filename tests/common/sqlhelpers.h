#pragma once

#include <QSqlDatabase>
#include <QVariant>

// Statements the tests run beside the program, to set up or check rows.
// Without values the statement runs unprepared (DDL cannot be prepared
// on every engine).
bool execSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
// The first column of the first row; invalid on an error or no row.
QVariant scalarSql(QSqlDatabase db, const QString &sql, const QVariantList &values = {});
