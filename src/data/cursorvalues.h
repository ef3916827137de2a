#pragma once

#include "data/schema.h"

#include <QVariant>

// Values as the windows see them, whatever the driver returned: dates as
// QDateTime, bits as bool, money as double, NULL as an invalid QVariant.
namespace CursorValues {

QVariant fromDb(ColumnType type, const QVariant &value);
// What is written for a value: fixed-width text is padded with blanks,
// money rounded to two decimals.
QVariant forWrite(const ColumnDef &column, const QVariant &value);
// The same stored value (a change of letter case is a change).
bool same(ColumnType type, const QVariant &a, const QVariant &b);
// Equality as a search understands it: Latin letter case is ignored.
bool matches(ColumnType type, const QVariant &a, const QVariant &b);
// Rounds half away from zero at the second decimal, as the decimal digits read.
double roundMoney(double value);
ColumnType typeForMetaType(int typeId);

} // namespace CursorValues
