/*
 * Reads sales lines. linesOf loads one order's SellDetail rows and adds a computed Money column to
 * each row. lineCountsInOrder wraps a correlated count in the orders cursor's own ordered
 * statement, so one query returns each order's line count in the cursor's row order.
 */
#include "salelinequeries.h"

#include "data/columns.h"
#include "data/cursorsql.h"
#include "data/schema.h"
#include "data/sharedcursor.h"
#include "data/sqlengine.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace SaleLineQueries {

bool linesOf(const QSqlDatabase &db, const OrderKey &order, Lines *lines, QString *error)
{
    using namespace Column::SellDetail;
    // Names compare without Latin case, as the order's own lines follow it.
    const SqlEngine engine = engineOf(db);
    // The columns and the bound values :o and :c both go through Schema::foldedText for this
    // engine, so the match ignores Latin case on either side.
    const BoundSql sql{
        u"select * from SellDetail where %1 = %2 and %3 = %4 order by Num"_s.arg(
            Schema::foldedText(OrderFormID, engine), Schema::foldedText(u":o"_s, engine),
            Schema::foldedText(ClientName, engine), Schema::foldedText(u":c"_s, engine)),
        {{u":o"_s, order.first}, {u":c"_s, order.second}}};
    QSqlQuery q(db);
    if (!execBound(q, sql, error))
        return false;
    const QSqlRecord record = q.record();
    lines->columns.clear();
    for (int i = 0; i < record.count(); ++i)
        lines->columns << record.fieldName(i);
    // Money is appended after every database column. Each row gets record.count() + 1 slots, and
    // money() fills the last from quantity, unit price and discount.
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

bool lineCountsInOrder(const SharedCursor &orders, QList<int> *counts, QString *error)
{
    // One pass in the list's order: each order's lines counted through the
    // index on the folded order number, one number back per order.
    const SqlEngine engine = engineOf(orders.connection());
    const auto same = [engine](const QString &column) {
        return Schema::foldedText(u"d."_s + column, engine) + u" = "_s +
               Schema::foldedText(u"q."_s + column, engine);
    };
    using namespace Column::SellDetail;
    // The subquery refers to the order row as q. An empty statement text means the cursor has
    // nothing open to order by.
    const BoundSql sql =
        orders.orderedStatement(u"(SELECT count(*) FROM SellDetail d WHERE %1 AND %2)"_s.arg(
            same(OrderFormID), same(ClientName)));
    if (sql.text.isEmpty()) {
        *error = u"the orders are not open"_s;
        return false;
    }
    QSqlQuery q(orders.connection());
    if (!execBound(q, sql, error))
        return false;
    counts->clear();
    // One count per order row, in the cursor's order, so counts[i] belongs to the cursor's row i.
    while (q.next())
        counts->append(q.value(0).toInt());
    return true;
}

} // namespace SaleLineQueries
