#include "displayformat.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
// Grouped thousands whatever the locale says; a point before the decimals.
QString grouped(double value, int decimals)
{
    static const QLocale c(QLocale::C);
    QLocale l = c;
    l.setNumberOptions(QLocale::DefaultNumberOptions);
    return l.toString(value, 'f', decimals);
}

QString dateText(const QVariant &value, const QString &format)
{
    const QDateTime dt = value.toDateTime();
    return dt.isValid() ? dt.toString(format) : QString();
}
} // namespace

QString Formats::text(const QVariant &value, DisplayFormat format, const QString &pattern)
{
    if (value.isNull())
        return {};
    auto wrap = [&pattern](const QString &text) {
        return pattern.contains(u"%1"_s) ? pattern.arg(text) : text;
    };
    switch (format) {
    case DisplayFormat::Plain:
        if (value.typeId() == QMetaType::QDateTime)
            return dateText(value, pattern.isEmpty() ? u"yyyy-MM-dd HH:mm:ss"_s : pattern);
        if (value.typeId() == QMetaType::QString)
            return value.toString().trimmed(); // fixed-width text comes padded
        return value.toString();
    case DisplayFormat::Date:
        return dateText(value, pattern.isEmpty() ? u"yyyy-MM-dd"_s : pattern);
    case DisplayFormat::DateTime:
        return dateText(value, pattern.isEmpty() ? u"yyyy-MM-dd HH:mm:ss"_s : pattern);
    case DisplayFormat::LocaleDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? QLocale().toString(dt, QLocale::ShortFormat) : QString();
    }
    case DisplayFormat::Time:
        return dateText(value, pattern.isEmpty() ? u"HH:mm"_s : pattern);
    case DisplayFormat::Money:
        return wrap(grouped(value.toDouble(), 2));
    case DisplayFormat::Integer: {
        const double n = value.toDouble();
        return n == 0 ? QString() : wrap(grouped(n, 0));
    }
    case DisplayFormat::Number:
        return wrap(grouped(value.toDouble(), 0));
    case DisplayFormat::Truth:
        return value.toBool() ? (pattern.isEmpty() ? u"是"_s : pattern) : QString();
    case DisplayFormat::Minutes: {
        const qlonglong minutes = value.toLongLong();
        if (minutes < 60)
            return u"%1分钟"_s.arg(minutes);
        return minutes % 60 ? u"%1小时%2分钟"_s.arg(minutes / 60).arg(minutes % 60)
                            : u"%1小时"_s.arg(minutes / 60);
    }
    }
    return value.toString();
}

Qt::Alignment Formats::alignment(DisplayFormat format)
{
    switch (format) {
    case DisplayFormat::Money:
    case DisplayFormat::Integer:
    case DisplayFormat::Number:
    case DisplayFormat::Minutes:
        return Qt::AlignRight | Qt::AlignVCenter;
    case DisplayFormat::Truth:
        return Qt::AlignCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
