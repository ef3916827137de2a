#pragma once

#include "data/schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlRecord;

// The columns of a cursor: the names as the schema spells them, their types,
// the key column, and the calculated columns that follow the read ones.
struct CursorColumns
{
    QStringList names;
    QList<ColumnType> types;
    int dbCount = 0; // read from the database; calculated ones follow
    int keyIndex = -1;

    // Takes the columns of a result; table gives spellings and types.
    void read(const QSqlRecord &record, const QString &table, const QString &key,
              const QStringList &calculated);
    void clear() { *this = CursorColumns(); }
    bool isEmpty() const { return names.isEmpty(); }
    int indexOf(const QString &column) const; // any letter case; -1 when absent
    // A result row as the windows see it, with room for the calculated columns.
    QList<QVariant> convert(const QSqlRecord &record) const;
    // A value as it is written into the table.
    QVariant forWrite(const QString &table, int column, const QVariant &value) const;
};
