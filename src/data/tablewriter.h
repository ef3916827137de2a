#pragma once

#include "cursorsql.h"

#include <QSqlDatabase>

// Writes single rows of one table, found by their key column: the saves and
// deletes of a cursor, as bound statements.
class TableWriter
{
public:
    TableWriter(QSqlDatabase db, const QString &table, const QString &keyColumn)
        : m_db(db)
        , m_table(table)
        , m_key(keyColumn)
    {}

    // False, with the reason, when the statement fails or the row is gone.
    bool update(const QList<ColumnValue> &values, const QVariant &key, QString *error);
    // *key receives the key the database gave the new row.
    bool insert(const QList<ColumnValue> &values, QVariant *key, QString *error);
    bool remove(const QVariant &key, QString *error);

private:
    QSqlDatabase m_db;
    QString m_table;
    QString m_key;
};
