/*
 * Builds a cursor's column list from a query result, taking each column's schema spelling and type
 * where the table defines it and otherwise the type of the result field, then appends the
 * calculated columns as Money. convert turns result rows into value lists with a slot for every
 * column, and forWrite turns one value back for writing. read must come first, since the other
 * methods index names and types by position.
 */
#include "cursorcolumns.h"

#include "data/cursorvalues.h"

#include <QSqlField>
#include <QSqlRecord>

void CursorColumns::read(const QSqlRecord &record, const QString &table, const QString &key,
                         const QStringList &calculated)
{
    clear();
    const TableDef *def = Schema::table(table);
    for (int i = 0; i < record.count(); ++i) {
        const QString name = Schema::canonicalColumn(table, record.fieldName(i));
        const ColumnDef *column = def ? def->column(name) : nullptr;
        names << name;
        types << (column ? column->type
                         : CursorValues::typeForMetaType(record.field(i).metaType().id()));
    }
    // dbCount marks where the result's columns end; for example, 4 fields plus 2 calculated
    // columns give dbCount 4 and 6 names.
    dbCount = int(names.size());
    for (const QString &name : calculated) {
        names << name;
        types << ColumnType::Money;
    }
    // The key is searched among all the names, calculated ones included, so a key missing from the
    // result leaves keyIndex at -1.
    keyIndex = key.isEmpty() ? -1 : indexOf(key);
}

int CursorColumns::indexOf(const QString &column) const
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QList<QVariant> CursorColumns::convert(const QSqlRecord &record) const
{
    QList<QVariant> row(names.size());
    // Calculated slots, and any slot past a shorter record, stay default-constructed for the
    // caller to fill.
    for (int i = 0; i < dbCount && i < record.count(); ++i)
        row[i] = CursorValues::fromDb(types[i], record.value(i));
    return row;
}

QVariant CursorColumns::forWrite(const QString &table, int column, const QVariant &value) const
{
    const TableDef *def = Schema::table(table);
    const ColumnDef *c = def ? def->column(names[column]) : nullptr;
    // column must lie in 0..names.size()-1; a column the schema does not define is written by a
    // definition made from its name and read type.
    return CursorValues::forWrite(c ? *c : ColumnDef{names[column], types[column]}, value);
}
