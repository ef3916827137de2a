#pragma once

#include <QString>
#include <QVariant>

// How a column's value reads in a grid, a footer or a report.
enum class DisplayFormat {
    Plain,          // as it comes; fixed-width text without its padding
    Date,           // "yyyy-MM-dd"
    DateTime,       // "yyyy-MM-dd HH:mm:ss"
    LocaleDateTime, // the system's short date and time
    Time,           // "HH:mm"
    Money,          // two decimals, thousands grouped: "12,345.60"
    Integer,        // thousands grouped, nought shown as blank ("###,###")
    Number,         // thousands grouped, nought shown ("###,##0")
    Truth,          // "是" (or the pattern) or blank
    Minutes,        // a duration in minutes as hours and minutes
};

namespace Formats {
// The text of a value; pattern, when given, is a QDateTime format for the
// date formats or a template holding "%1" for the number formats.
QString text(const QVariant &value, DisplayFormat format, const QString &pattern = {});
// Numbers read right-aligned, truth values centred, text left.
Qt::Alignment alignment(DisplayFormat format);
} // namespace Formats
