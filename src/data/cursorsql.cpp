#include "cursorsql.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

QString opText(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return u"="_s;
    case FilterOp::NotEqual:
        return u"<>"_s;
    case FilterOp::Less:
        return u"<"_s;
    case FilterOp::LessEqual:
        return u"<="_s;
    case FilterOp::Greater:
        return u">"_s;
    case FilterOp::GreaterEqual:
        return u">="_s;
    case FilterOp::Like:
        return u"LIKE"_s;
    case FilterOp::IsNull:
    case FilterOp::IsNotNull:
        break;
    }
    return {};
}

} // namespace

bool CursorSql::isPlainIdentifier(const QString &name)
{
    static const QRegularExpression re(u"^[\\p{L}_][\\p{L}\\p{N}_]*$"_s);
    return re.match(name).hasMatch();
}

QString CursorSql::where(QVariantMap *values) const
{
    *values = parameters;
    QStringList parts;
    if (matchNothing)
        parts << u"1 = 0"_s;
    for (qsizetype i = 0; i < conditions.size(); ++i) {
        const FilterCondition &c = conditions[i];
        const QString column = u"q."_s + c.column;
        if (c.op == FilterOp::IsNull) {
            parts << column + u" IS NULL"_s;
        } else if (c.op == FilterOp::IsNotNull) {
            parts << column + u" IS NOT NULL"_s;
        } else if (c.value.isNull()) {
            // Comparing with nothing finds nothing, as in SQL.
            parts << u"1 = 0"_s;
        } else {
            const QString name = u":tv_c%1"_s.arg(i);
            parts << u"%1 %2 %3"_s.arg(column, opText(c.op), name);
            values->insert(name, toDbValue(c.value));
        }
    }
    return parts.isEmpty() ? QString() : u" WHERE "_s + parts.join(u" AND "_s);
}

QString CursorSql::orderBy(const QString &prefix) const
{
    QStringList parts;
    bool keyListed = false;
    for (const SortKey &s : sort) {
        parts << prefix + s.column + (s.order == Qt::DescendingOrder ? u" DESC"_s : QString());
        keyListed = keyListed || s.column.compare(key, Qt::CaseInsensitive) == 0;
    }
    if (!key.isEmpty() && !keyListed)
        parts << prefix + key;
    return parts.isEmpty() ? QString() : u" ORDER BY "_s + parts.join(u", "_s);
}

BoundSql CursorSql::select(int limit, int offset) const
{
    BoundSql sql;
    sql.text = u"SELECT * FROM (%1) q%2%3 LIMIT %4 OFFSET %5"_s
                   .arg(base, where(&sql.values), orderBy(u"q."_s))
                   .arg(limit)
                   .arg(offset);
    return sql;
}

BoundSql CursorSql::count() const
{
    BoundSql sql;
    sql.text = u"SELECT count(*) FROM (%1) q%2"_s.arg(base, where(&sql.values));
    return sql;
}

BoundSql CursorSql::rowByKey(const QVariant &keyValue) const
{
    BoundSql sql;
    sql.values = parameters;
    sql.text = u"SELECT * FROM (%1) q WHERE q.%2 = :tv_key"_s.arg(base, key);
    sql.values.insert(u":tv_key"_s, toDbValue(keyValue));
    return sql;
}

BoundSql CursorSql::firstKeyWhere(const QString &column, const QVariant &value) const
{
    CursorSql narrowed = *this;
    narrowed.conditions.append({column, FilterOp::Equal, value});
    BoundSql sql;
    sql.text = u"SELECT q.%1 FROM (%2) q%3%4 LIMIT 1"_s.arg(key, base, narrowed.where(&sql.values),
                                                            orderBy(u"q."_s));
    return sql;
}

BoundSql CursorSql::positionOfKey(const QVariant &keyValue) const
{
    BoundSql sql;
    const QString inner =
        u"SELECT q.%1 AS tv_k, row_number() OVER (%2) AS tv_rn FROM (%3) q%4"_s.arg(
            key, orderBy(u"q."_s).trimmed(), base, where(&sql.values));
    sql.text = u"SELECT z.tv_rn - 1 FROM (%1) z WHERE z.tv_k = :tv_key"_s.arg(inner);
    sql.values.insert(u":tv_key"_s, toDbValue(keyValue));
    return sql;
}

bool execBound(QSqlQuery &query, const BoundSql &sql, QString *error)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql.text)) {
        *error = query.lastError().text();
        return false;
    }
    for (auto it = sql.values.cbegin(); it != sql.values.cend(); ++it) {
        if (sql.text.contains(it.key()))
            query.bindValue(it.key(), it.value());
    }
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}
