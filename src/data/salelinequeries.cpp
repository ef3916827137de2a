#include "salelinequeries.h"

#include "data/columns.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace SaleLineQueries {

namespace {
QString trimmed(const QVariant &v)
{
    return v.toString().trimmed(); // fixed-width keys come padded
}

bool run(QSqlQuery &q, QString *error)
{
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}
} // namespace

bool linesOf(const QSqlDatabase &db, const OrderKey &order, Lines *lines, QString *error)
{
    using namespace Column::SellDetail;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        u"select * from SellDetail where OrderFormID = :o and ClientName = :c order by Num"_s);
    q.bindValue(u":o"_s, order.first);
    q.bindValue(u":c"_s, order.second);
    if (!run(q, error))
        return false;
    const QSqlRecord record = q.record();
    lines->columns.clear();
    for (int i = 0; i < record.count(); ++i)
        lines->columns << record.fieldName(i);
    lines->columns << Money;
    const int number = record.indexOf(Number), price = record.indexOf(UnitPrice),
              agio = record.indexOf(Agio);
    lines->rows.clear();
    while (q.next()) {
        QList<QVariant> row(record.count() + 1);
        for (int i = 0; i < record.count(); ++i)
            row[i] = q.value(i);
        row.last() =
            money(q.value(number).toDouble(), q.value(price).toDouble(), q.value(agio).toDouble());
        lines->rows.append(row);
    }
    return true;
}

bool lineCounts(const QSqlDatabase &db, const QString &client, QHash<OrderKey, int> *counts,
                QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const QString grouped = u" group by OrderFormID, ClientName"_s;
    if (client.isNull()) {
        q.prepare(u"select OrderFormID, ClientName, count(*) from SellDetail"_s + grouped);
    } else {
        q.prepare(u"select OrderFormID, ClientName, count(*) from SellDetail"
                  " where ClientName = :c"_s +
                  grouped);
        q.bindValue(u":c"_s, client);
    }
    if (!run(q, error))
        return false;
    counts->clear();
    while (q.next())
        counts->insert({trimmed(q.value(0)), trimmed(q.value(1))}, q.value(2).toInt());
    return true;
}

} // namespace SaleLineQueries
