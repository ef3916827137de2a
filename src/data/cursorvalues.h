#pragma once

#include "schema.h"

#include <QVariant>

// Values as the windows see them, whatever the driver returned: dates as
// QDateTime, bits as bool, money as double, NULL as an invalid QVariant.
namespace CursorValues {

QVariant fromDb(ColumnType type, const QVariant &value);
// What is written for a value: fixed-width text is padded with blanks.
QVariant forWrite(const ColumnDef &column, const QVariant &value);
// Equality as locate understands it.
bool same(ColumnType type, const QVariant &a, const QVariant &b);
ColumnType typeForMetaType(int typeId);

} // namespace CursorValues
