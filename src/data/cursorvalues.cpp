#include "cursorvalues.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace CursorValues {

namespace {

QDateTime parseDateTime(const QString &text)
{
    static const QString formats[] = {u"yyyy-MM-dd HH:mm:ss"_s, u"yyyy-MM-dd HH:mm:ss.zzz"_s,
                                      u"yyyy-MM-dd"_s};
    for (const QString &format : formats) {
        const QDateTime dt = QDateTime::fromString(text, format);
        if (dt.isValid())
            return dt;
    }
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

} // namespace

QVariant fromDb(ColumnType type, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (type) {
    case ColumnType::Identity:
    case ColumnType::Integer:
        return value.toInt();
    case ColumnType::Bit:
        if (value.typeId() == QMetaType::QString)
            return value.toString() == u"1"_s || value.toString().startsWith(u't');
        return value.toBool();
    case ColumnType::Money:
        return value.toDouble();
    case ColumnType::DateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return value;
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().startOfDay();
        return parseDateTime(value.toString());
    case ColumnType::Varchar:
    case ColumnType::Text:
    case ColumnType::FixedChar:
        return value.toString();
    }
    return value;
}

QVariant forWrite(const ColumnDef &column, const QVariant &value)
{
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty() &&
                           column.type != ColumnType::Varchar && column.type != ColumnType::Text &&
                           column.type != ColumnType::FixedChar))
        return {};
    if (column.type == ColumnType::FixedChar)
        return value.toString().leftJustified(column.width, u' ');
    if (column.type == ColumnType::Bit)
        return value.toBool();
    return toDbValue(value);
}

bool same(ColumnType type, const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const QVariant x = fromDb(type, a);
    const QVariant y = fromDb(type, b);
    switch (type) {
    case ColumnType::Money:
        return qFuzzyCompare(1.0 + x.toDouble(), 1.0 + y.toDouble());
    case ColumnType::Identity:
    case ColumnType::Integer:
        return x.toLongLong() == y.toLongLong();
    default:
        return x == y;
    }
}

ColumnType typeForMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return ColumnType::Integer;
    case QMetaType::Double:
        return ColumnType::Money;
    case QMetaType::Bool:
        return ColumnType::Bit;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return ColumnType::DateTime;
    default:
        return ColumnType::Text;
    }
}

} // namespace CursorValues
