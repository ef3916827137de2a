#include "tablewriter.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

bool TableWriter::update(const QList<ColumnValue> &values, const QVariant &key, QString *error)
{
    BoundSql sql;
    QStringList assignments;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = u":tv_v%1"_s.arg(i);
        assignments << values[i].column + u" = "_s + name;
        sql.values.insert(name, values[i].value);
    }
    sql.text =
        u"UPDATE %1 SET %2 WHERE %3 = :tv_key"_s.arg(m_table, assignments.join(u", "_s), m_key);
    sql.values.insert(u":tv_key"_s, toDbValue(key));
    QSqlQuery query(m_db);
    if (!execBound(query, sql, error))
        return false;
    if (query.numRowsAffected() == 0) {
        *error = u"找不到要保存的记录，它可能已被其他用户删除。"_s;
        return false;
    }
    return true;
}

bool TableWriter::insert(const QList<ColumnValue> &values, QVariant *key, QString *error)
{
    // PostgreSQL hands the new key back with the statement; SQLite keeps it.
    const bool server = m_db.driverName() == u"QPSQL"_s;
    BoundSql sql;
    QStringList names, placeholders;
    for (qsizetype i = 0; i < values.size(); ++i) {
        const QString name = u":tv_v%1"_s.arg(i);
        names << values[i].column;
        placeholders << name;
        sql.values.insert(name, values[i].value);
    }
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

bool TableWriter::remove(const QVariant &key, QString *error)
{
    BoundSql sql;
    sql.text = u"DELETE FROM %1 WHERE %2 = :tv_key"_s.arg(m_table, m_key);
    sql.values.insert(u":tv_key"_s, toDbValue(key));
    QSqlQuery query(m_db);
    return execBound(query, sql, error);
}
