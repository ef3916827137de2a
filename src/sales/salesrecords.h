#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class TDM1;

// What the sales windows write beyond one row of one cursor: order numbers,
// the order delete and discard (each all or nothing, lines included), the
// product sales statistic and the checks of product codes, names and order
// lines. Every value is bound.
namespace SalesRecords {

// The number after the last order's: "XS" + today as yyyyMMdd + a count of
// three digits, which starts at 001 each day. Empty when the day is full
// (999 orders); *bad set when the last number holds today's prefix but no
// count.
QString nextOrderNumber(const QString &lastNumber, const QDate &today, bool *bad = nullptr);

enum class NewOrder { Created, DayFull, BadLastNumber, Failed };
// Stores a new order of the client under the next number. Two workstations
// asking at once get different numbers: a number taken meanwhile by another
// is passed over for the next one. No cursor is read again.
NewOrder createOrder(TDM1 &dm, const QString &clientName, const QDate &today, QString *number,
                     QString *error);

// Deletes the current order of the client's orders cursor with its lines and
// counts the sold quantities again, in one transaction.
bool deleteCurrentOrder(TDM1 &dm, QString *error);
// Deletes a new order that was never saved, with the lines added to it.
bool discardOrder(TDM1 &dm, const QString &orderId, const QString &clientName, QString *error);

// Sets every product's sold quantity to the sum of the quantities of all
// order lines that name it, in one statement. Products with no line get 0.
// Every product is counted, whatever rows the product cursor shows.
bool StatProductSell(TDM1 &dm, QString *error);

// The product code and name check of the product editor: a new product may
// not take a code or name in use; an edited one may keep its own (oldValue)
// but not take another's. Failures to check count as no conflict.
bool isProductConflict(TDM1 &dm, const QString &column, const QString &value, bool inserting,
                       const QString &oldValue);
// Whether the order already has a line of this product.
bool orderHasProduct(TDM1 &dm, const QString &orderId, const QString &productName,
                     bool *ok = nullptr);

} // namespace SalesRecords
