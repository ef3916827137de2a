#pragma once

#include "data/cursorsql.h"

#include <QSqlDatabase>

// Writes single rows of one table, found by their key column: the saves and
// deletes of a cursor, as bound statements. A change applies only where the
// row still holds the values read when the edit began, so two workstations
// never overwrite each other's work unnoticed.
class TableWriter
{
public:
    TableWriter(QSqlDatabase db, const QString &table, const QString &keyColumn);

    // Writes the values where each column still holds its original; false,
    // with the reason, when the statement fails or the row changed or went.
    bool update(const QList<ColumnValue> &values, const QList<ColumnValue> &originals,
                const QVariant &key, QString *error);
    // *key receives the key the database gave the new row.
    bool insert(const QList<ColumnValue> &values, QVariant *key, QString *error);
    // Deletes the row where its columns still hold the originals.
    bool remove(const QVariant &key, const QList<ColumnValue> &originals, QString *error);
    bool exists(const QVariant &key, bool *found, QString *error);

    // Why a change found nothing to change.
    static QString conflictMessage();

private:
    // Runs an update or delete of one row; no row changed is a conflict.
    bool changeOneRow(const BoundSql &sql, QString *error);
    QString stillHolds(const QList<ColumnValue> &originals, QVariantMap *values) const;

    QSqlDatabase m_db;
    QString m_table;
    QString m_key;
    SqlEngine m_engine;
};
