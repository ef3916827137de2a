#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

class SharedCursor;

// The lines of sale orders as a report reads them: an order's own lines,
// each with its computed amount, and how many lines each order has.
namespace SaleLineQueries {

using OrderKey = QPair<QString, QString>; // OrderFormID, ClientName

struct Lines
{
    QStringList columns; // SellDetail's columns, then Money
    QList<QList<QVariant>> rows;
};

// The lines of one order in the order they were written. False on a
// database error, with the reason in *error (which must be given).
bool linesOf(const QSqlDatabase &db, const OrderKey &order, Lines *lines, QString *error);

// The number of lines of each order a cursor over ProductSell shows, in the
// cursor's order. False on a database error, with the reason in *error.
bool lineCountsInOrder(const SharedCursor &orders, QList<int> *counts, QString *error);

} // namespace SaleLineQueries
