/*
 * Writes one row of one table at a time. Each statement is built as text with named placeholders
 * plus a map of bound values in a BoundSql, then run on the stored connection through execBound.
 * Update and remove add the conditions from stillHolds to the key match, and changeOneRow counts
 * any run that changes no row as a conflict. The engine is read once in the constructor; it
 * chooses the comparison operators and how insert gets the new key.
 */
#include "tablewriter.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

TableWriter::TableWriter(QSqlDatabase db, const QString &table, const QString &keyColumn)
    : m_db(db)
    , m_table(table)
    , m_key(keyColumn)
    , m_engine(engineOf(db))
{}

QString TableWriter::conflictMessage()
{
    return u"这条记录已经被其他用户修改或删除，您的修改没有保存。"_s;
}

// Each original becomes the placeholder :tv_o0, :tv_o1, ... and is bound through toDbValue. IS and
// IS NOT DISTINCT FROM treat NULL as equal to NULL, so a column that was read as NULL still
// matches. For example, the originals price and note on SQLite give " AND price IS :tv_o0 AND note
// IS :tv_o1".
QString TableWriter::stillHolds(const QList<ColumnValue> &originals, QVariantMap *values) const
{
    const TableDef *def = Schema::table(m_table);
    QStringList parts;
    for (qsizetype i = 0; i < originals.size(); ++i) {
        // The o prefix keeps these names apart from the :tv_v names that update binds in the same
        // statement.
        const QString name = u":tv_o%1"_s.arg(i);
        const QString &column = originals[i].column;
        values->insert(name, toDbValue(originals[i].value));
        if (m_engine == SqlEngine::PostgreSQL) {
            parts << u"%1 IS NOT DISTINCT FROM %2"_s.arg(column, name);
            continue;
        }
        // SQLite keeps dates as text: compare the instants, not the spelling.
        const ColumnDef *c = def ? def->column(column) : nullptr;
        // Only a column that the schema marks as DateTime is compared by instant. An unknown table
        // or column falls back to a plain IS.
        if (c && c->type == ColumnType::DateTime)
            parts << u"julianday(%1) IS julianday(%2)"_s.arg(column, name);
        else
            parts << u"%1 IS %2"_s.arg(column, name);
    }
    // With no originals the result is empty, so the row is matched by its key alone. The leading "
    // AND " lets the caller append the text straight after its key condition.
    return parts.isEmpty() ? QString() : u" AND "_s + parts.join(u" AND "_s);
}

bool TableWriter::changeOneRow(const BoundSql &sql, QString *error)
{
    QSqlQuery query(m_db);
    if (!execBound(query, sql, error))
        return false;
    // No affected row means the key is gone or an original no longer matches. Both cases give the
    // same message.
    if (query.numRowsAffected() == 0) {
        *error = conflictMessage();
        return false;
    }
    return true;
}

bool TableWriter::update(const QList<ColumnValue> &values, const QList<ColumnValue> &originals,
                         const QVariant &key, QString *error)
{
    BoundSql sql;
    QStringList assignments;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = u":tv_v%1"_s.arg(i);
        assignments << values[i].column + u" = "_s + name;
        sql.values.insert(name, values[i].value);
    }
    sql.text =
        u"UPDATE %1 SET %2 WHERE %3 = :tv_key"_s.arg(m_table, assignments.join(u", "_s), m_key) +
        stillHolds(originals, &sql.values);
    sql.values.insert(u":tv_key"_s, toDbValue(key));
    return changeOneRow(sql, error);
}

bool TableWriter::insert(const QList<ColumnValue> &values, QVariant *key, QString *error)
{
    // PostgreSQL hands the new key back with the statement; SQLite keeps it.
    const bool server = m_engine == SqlEngine::PostgreSQL;
    BoundSql sql;
    QStringList names, placeholders;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = u":tv_v%1"_s.arg(i);
        names << values[i].column;
        placeholders << name;
        sql.values.insert(name, values[i].value);
    }
    // An empty value list still inserts a row, with every column at its default.
    sql.text = names.isEmpty() ? u"INSERT INTO %1 DEFAULT VALUES"_s.arg(m_table)
                               : u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                                     m_table, names.join(u", "_s), placeholders.join(u", "_s));
    if (server)
        sql.text += u" RETURNING "_s + m_key;
    QSqlQuery query(m_db);
    if (!execBound(query, sql, error))
        return false;
    *key = server ? (query.next() ? query.value(0) : QVariant()) : query.lastInsertId();
    return true;
}

bool TableWriter::remove(const QVariant &key, const QList<ColumnValue> &originals, QString *error)
{
    BoundSql sql;
    sql.text = u"DELETE FROM %1 WHERE %2 = :tv_key"_s.arg(m_table, m_key) +
               stillHolds(originals, &sql.values);
    sql.values.insert(u":tv_key"_s, toDbValue(key));
    return changeOneRow(sql, error);
}

// False only when the statement fails. *found is true when at least one row has the key.
bool TableWriter::exists(const QVariant &key, bool *found, QString *error)
{
    BoundSql sql;
    sql.text = u"SELECT 1 FROM %1 WHERE %2 = :tv_key"_s.arg(m_table, m_key);
    sql.values.insert(u":tv_key"_s, toDbValue(key));
    QSqlQuery query(m_db);
    if (!execBound(query, sql, error))
        return false;
    *found = query.next();
    return true;
}
