#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariant>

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
// database error, with the reason in *error.
bool linesOf(const QSqlDatabase &db, const OrderKey &order, Lines *lines, QString *error);

// Lines per order: of one client's orders, or of every order when client
// is null.
bool lineCounts(const QSqlDatabase &db, const QString &client, QHash<OrderKey, int> *counts,
                QString *error);

} // namespace SaleLineQueries
