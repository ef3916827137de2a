#pragma once

#include <QSqlDatabase>
#include <QStringList>

// The shape of a database as its engine reports it, one sorted line per
// object, names in lower case: "table t", "column t.c type ...",
// "index i on t ...", and views, triggers and functions of our own. Two
// databases of one engine with the same lines have the same tables,
// columns and indexes, however each came to have them.
QStringList schemaSnapshot(QSqlDatabase db);

// What one snapshot has that the other lacks, both ways; empty when alike.
QString schemaDifference(const QStringList &expected, const QStringList &actual);
