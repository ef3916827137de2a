#include "salesrecords.h"

#include "data/columns.h"
#include "data/cursorsql.h"
#include "data/dm1.h"
#include "data/schema.h"
#include "data/transaction.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace SalesRecords {

namespace {

// How often a number taken by another workstation is passed over before
// giving up: far more than workstations save at one moment.
constexpr int NumberAttempts = 50;

QString folded(TDM1 &dm, const QString &expression)
{
    return Schema::foldedText(expression, dm.database().engine());
}

bool run(TDM1 &dm, const BoundSql &sql, QString *error)
{
    QSqlQuery q = dm.ADOQuery1();
    q.setForwardOnly(true);
    return execBound(q, sql, error);
}

// The first column of the first row; ok false on an error.
QVariant scalar(TDM1 &dm, const BoundSql &sql, bool *ok, QString *error = nullptr)
{
    QSqlQuery q = dm.ADOQuery1();
    q.setForwardOnly(true);
    QString why;
    *ok = execBound(q, sql, &why);
    if (!*ok && error)
        *error = why;
    return *ok && q.next() ? q.value(0) : QVariant();
}

BoundSql statisticStatement(TDM1 &dm)
{
    // The lines are summed once, by folded product name, and matched to
    // the products; only the products whose figure changed are written.
    return {u"UPDATE ProductInfo SET SellNumber = t.n FROM "
            "(SELECT p.Num AS num, coalesce(s.n, 0) AS n FROM ProductInfo p LEFT JOIN "
            "(SELECT %1 AS k, sum(Number) AS n FROM SellDetail GROUP BY %1) s "
            "ON s.k = %2) t "
            "WHERE ProductInfo.Num = t.num AND ProductInfo.SellNumber IS DISTINCT FROM t.n"_s.arg(
                folded(dm, u"ProductName"_s), folded(dm, u"p.ProductName"_s)),
            {}};
}

BoundSql deleteLines(TDM1 &dm, const QString &orderId, const QString &clientName)
{
    return {u"DELETE FROM SellDetail WHERE OrderFormID = :id AND %1 = %2"_s.arg(
                folded(dm, u"ClientName"_s), folded(dm, u":client"_s)),
            {{u":id"_s, orderId}, {u":client"_s, clientName}}};
}

void requery(const QList<SharedCursor *> &cursors)
{
    for (SharedCursor *c : cursors) {
        if (c->isOpen())
            c->requery();
    }
}

} // namespace

QString nextOrderNumber(const QString &lastNumber, const QDate &today, bool *bad)
{
    if (bad)
        *bad = false;
    const QString prefix = u"XS"_s + today.toString(u"yyyyMMdd"_s);
    int next = 1;
    if (lastNumber.contains(prefix)) {
        bool ok = false;
        const QString count = lastNumber.mid(10, 3);
        next = count.toInt(&ok) + 1;
        if (!ok || count.size() != 3) {
            if (bad)
                *bad = true;
            return {};
        }
    }
    const QString number = prefix + u"%1"_s.arg(next, 3, 10, QChar(u'0'));
    return number.size() == 13 ? number : QString();
}

NewOrder createOrder(TDM1 &dm, const QString &clientName, const QDate &today, QString *number,
                     QString *error)
{
    QString taken; // the last number found taken by another
    for (int attempt = 0; attempt < NumberAttempts; ++attempt) {
        // On the file database the write lock is taken first, so nobody
        // stores an order between the read and the write; a server tells a
        // number taken meanwhile by its unique index.
        Transaction transaction(dm.database().connection());
        if (!transaction.isActive()) {
            *error = transaction.lastError();
            return NewOrder::Failed;
        }
        bool ok = false;
        QString last =
            scalar(dm, {u"SELECT OrderFormID FROM ProductSell ORDER BY Num DESC LIMIT 1"_s, {}},
                   &ok, error)
                .toString();
        if (!ok)
            return NewOrder::Failed;
        // Numbers of one day grow as text does.
        if (taken > last)
            last = taken;
        bool bad = false;
        *number = nextOrderNumber(last, today, &bad);
        if (bad) {
            *number = last;
            return NewOrder::BadLastNumber;
        }
        if (number->isEmpty())
            return NewOrder::DayFull;
        // A number another workstation took meanwhile is passed over
        // without an error, which would end the server's transaction.
        QSqlQuery insert = dm.ADOQuery1();
        if (!execBound(insert,
                       {u"INSERT INTO ProductSell (OrderFormID, ClientName) VALUES (:id, :client) "
                        "ON CONFLICT (OrderFormID) DO NOTHING"_s,
                        {{u":id"_s, *number}, {u":client"_s, clientName}}},
                       error))
            return NewOrder::Failed;
        if (insert.numRowsAffected() == 1) {
            if (!transaction.commit()) {
                *error = transaction.lastError();
                return NewOrder::Failed;
            }
            return NewOrder::Created;
        }
        taken = *number;
    }
    *error = u"no free order number after %1 attempts"_s.arg(NumberAttempts);
    return NewOrder::Failed;
}

bool deleteCurrentOrder(TDM1 &dm, QString *error)
{
    using namespace Column::ProductSell;
    SharedCursor &orders = *dm.ADODataSet6;
    if (orders.isEmpty() || orders.currentRow() < 0) {
        *error = u"no order is current"_s;
        return false;
    }
    {
        Transaction transaction(dm.database().connection());
        if (!transaction.isActive()) {
            *error = transaction.lastError();
            return false;
        }
        for (SharedCursor *c : {&orders, dm.ADODataSet7, dm.ADODataSet5, dm.SellList})
            transaction.touch(c);
        if (!run(dm,
                 deleteLines(dm, orders.value(OrderFormID).toString(),
                             orders.value(ClientName).toString()),
                 error))
            return false;
        if (!orders.remove()) {
            *error = orders.lastError();
            return false;
        }
        if (!run(dm, statisticStatement(dm), error) || !transaction.commit()) {
            if (error->isEmpty())
                *error = transaction.lastError();
            return false;
        }
    }
    requery({dm.ADODataSet7, dm.ADODataSet5, dm.SellList});
    return true;
}

bool discardOrder(TDM1 &dm, const QString &orderId, const QString &clientName, QString *error)
{
    {
        Transaction transaction(dm.database().connection());
        if (!transaction.isActive()) {
            *error = transaction.lastError();
            return false;
        }
        const bool done = run(dm, deleteLines(dm, orderId, clientName), error) &&
                          run(dm,
                              {u"DELETE FROM ProductSell WHERE OrderFormID = :id AND %1 = %2"_s.arg(
                                   folded(dm, u"ClientName"_s), folded(dm, u":client"_s)),
                               {{u":id"_s, orderId}, {u":client"_s, clientName}}},
                              error) &&
                          run(dm, statisticStatement(dm), error);
        if (!done)
            return false;
        if (!transaction.commit()) {
            *error = transaction.lastError();
            return false;
        }
    }
    requery({dm.ADODataSet6, dm.ADODataSet5, dm.SellList});
    return true;
}

bool StatProductSell(TDM1 &dm, QString *error)
{
    Transaction transaction(dm.database().connection());
    if (!transaction.isActive()) {
        *error = transaction.lastError();
        return false;
    }
    // Compiling the statement would take longer than running it.
    if (dm.database().engine() == SqlEngine::PostgreSQL &&
        !run(dm, {u"SELECT set_config('jit', 'off', true)"_s, {}}, error))
        return false;
    if (!run(dm, statisticStatement(dm), error))
        return false;
    if (!transaction.commit()) {
        *error = transaction.lastError();
        return false;
    }
    return true;
}

bool isProductConflict(TDM1 &dm, const QString &column, const QString &value, bool inserting,
                       const QString &oldValue)
{
    using namespace Column::ProductInfo;
    if (column != ID && column != ProductName)
        return false;
    bool ok = false;
    const int found = scalar(dm,
                             {u"SELECT count(*) FROM ProductInfo WHERE %1 = %2"_s.arg(
                                  folded(dm, column), folded(dm, u":v"_s)),
                              {{u":v"_s, value}}},
                             &ok)
                          .toInt();
    if (!ok)
        return false;
    if (inserting)
        return found >= 1;
    return found == 1 && value.compare(oldValue, Qt::CaseInsensitive) != 0;
}

bool orderHasProduct(TDM1 &dm, const QString &orderId, const QString &productName, bool *ok)
{
    bool done = false;
    const int found =
        scalar(dm,
               {u"SELECT count(*) FROM SellDetail WHERE OrderFormID = :id AND %1 = %2"_s.arg(
                    folded(dm, u"ProductName"_s), folded(dm, u":name"_s)),
                {{u":id"_s, orderId}, {u":name"_s, productName}}},
               &done)
            .toInt();
    if (ok)
        *ok = done;
    return found > 0;
}

} // namespace SalesRecords
