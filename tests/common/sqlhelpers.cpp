#include "sqlhelpers.h"

#include <QSqlError>
#include <QSqlQuery>

namespace {
bool run(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    bool ok = false;
    if (values.isEmpty()) {
        ok = q.exec(sql);
    } else {
        ok = q.prepare(sql);
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = ok && q.exec();
    }
    if (!ok)
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return ok;
}
} // namespace

bool execSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    return run(q, sql, values);
}

QVariant scalarSql(QSqlDatabase db, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db);
    if (!run(q, sql, values) || !q.next())
        return {};
    return q.value(0);
}
