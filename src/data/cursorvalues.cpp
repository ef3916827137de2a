/*
 * Turns values from either SQL driver into the forms the windows use and back, and compares them.
 * fromDb normalizes by ColumnType and reads date-time text through storedDateTime's fixed-position
 * reader before falling back to Qt's format parser. forWrite goes the other way: it turns empty
 * non-text input into NULL, pads fixed-width text, rounds money and cuts date-times to the second
 * before toDbValue. same compares two fromDb results, and matches adds blank trimming and ASCII
 * case folding for text.
 */
#include "cursorvalues.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace CursorValues {

namespace {

// Reads length ASCII digits starting at from as a decimal int, and gives -1 on any other
// character. For example, "2024-03-05" with from 5 and length 2 gives 3. The caller checks the
// text length first.
int number(QStringView text, int from, int length)
{
    int value = 0;
    for (int i = from; i < from + length; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// The spellings both engines store, read without the general parser,
// which takes many times longer; anything else is null here.
QDateTime storedDateTime(QStringView text)
{
    const qsizetype n = text.size();
    // Only three lengths pass: 10 for "yyyy-MM-dd", 19 with " HH:mm:ss" or "THH:mm:ss" added, and
    // 23 with ".zzz" added. Each length is at least 10, so positions 4 and 7 are in range.
    if ((n != 10 && n != 19 && n != 23) || text[4] != u'-' || text[7] != u'-')
        return {};
    const QDate date(number(text, 0, 4), number(text, 5, 2), number(text, 8, 2));
    if (n == 10)
        return date.isValid() ? date.startOfDay() : QDateTime();
    if ((text[10] != u' ' && text[10] != u'T') || text[13] != u':' || text[16] != u':' ||
        (n == 23 && text[19] != u'.'))
        return {};
    // A -1 month, day, hour, minute, second or millisecond makes the QDate or QTime invalid, and
    // the result is then null. "2024-03-05 14:07:09.250" gives 14:07:09.250; the 19-character form
    // gets zero milliseconds.
    const QTime time(number(text, 11, 2), number(text, 14, 2), number(text, 17, 2),
                     n == 23 ? number(text, 20, 3) : 0);
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time);
}

// Tries the fast reader, then the three formats in order, then ISO 8601 with milliseconds. If none
// fits, the result is an invalid QDateTime.
QDateTime parseDateTime(const QString &text)
{
    if (const QDateTime dt = storedDateTime(text); dt.isValid())
        return dt;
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

// A null input gives an invalid QVariant for every type. Types outside the switch come back
// unchanged.
QVariant fromDb(ColumnType type, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (type) {
    case ColumnType::Identity:
    case ColumnType::Integer:
        return value.toInt();
    case ColumnType::Bit:
        // Text bits are true when they are "1" or begin with a lower-case t, so "t" and "true"
        // read true while "0" and "f" read false.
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
    // An empty string clears a non-text column to NULL, while a text column keeps it as an empty
    // string.
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().isEmpty() &&
                           column.type != ColumnType::Varchar && column.type != ColumnType::Text &&
                           column.type != ColumnType::FixedChar))
        return {};
    if (column.type == ColumnType::FixedChar)
        return value.toString().leftJustified(column.width, u' ');
    if (column.type == ColumnType::Bit)
        return value.toBool();
    if (column.type == ColumnType::Money && value.canConvert<double>())
        return roundMoney(value.toDouble());
    if (column.type == ColumnType::DateTime && value.typeId() == QMetaType::QDateTime) {
        // Stored to the second on both engines, so both spell it alike.
        QDateTime dt = value.toDateTime();
        dt.setTime(QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
        return toDbValue(dt);
    }
    return toDbValue(value);
}

double roundMoney(double value)
{
    // The shortest spelling of the double is the number the user meant:
    // 12.345 is 12.3449999… in binary and must still round up.
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(u'.');
    if (point < 0 || text.size() - point - 1 <= 2)
        return value;
    // Only the third decimal decides. 12.345 prints as "12.345", so cut is 12.34 and up is true,
    // giving 12.35. -2.675 gives -2.68, and 1.2349 gives 1.23.
    const bool up = text[point + 3] >= u'5';
    double cut = text.left(point + 3).toDouble();
    if (up)
        cut += value < 0 ? -0.01 : 0.01;
    // Printing with two decimals and reading back drops the binary noise that adding 0.01 leaves.
    return QString::number(cut, 'f', 2).toDouble();
}

// Non-text types go to same. For text, null matches only null, FixedChar drops trailing blanks
// first, and only A to Z are folded. So "Abc  " matches "aBC" as FixedChar but not as Varchar,
// where the lengths differ.
bool matches(ColumnType type, const QVariant &a, const QVariant &b)
{
    if (type != ColumnType::Varchar && type != ColumnType::Text && type != ColumnType::FixedChar)
        return same(type, a, b);
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    QString x = a.toString(), y = b.toString();
    if (type == ColumnType::FixedChar) {
        // The padding of a fixed-width text is no part of it.
        while (x.endsWith(u' '))
            x.chop(1);
        while (y.endsWith(u' '))
            y.chop(1);
    }
    if (x.size() != y.size())
        return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
        const char16_t p = x[i].unicode(), q = y[i].unicode();
        const auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
        if (fold(p) != fold(q))
            return false;
    }
    return true;
}

// Both sides pass through fromDb first, so an Integer read as "7" equals 7. Money adds 1.0 to each
// side before qFuzzyCompare so that values at or near zero can still compare equal.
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
