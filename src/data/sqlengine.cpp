#include "sqlengine.h"

#include <QDateTime>
#include <QSqlDatabase>

using namespace Qt::StringLiterals;

QVariant toDbValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Milliseconds only where there are some, so both engines keep one spelling.
        const QString format =
            dt.time().msec() ? u"yyyy-MM-dd HH:mm:ss.zzz"_s : u"yyyy-MM-dd HH:mm:ss"_s;
        return dt.isValid() ? QVariant(dt.toString(format))
                            : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? QVariant(d.toString(u"yyyy-MM-dd 00:00:00"_s))
                           : QVariant(QMetaType(QMetaType::QString));
    }
    case QMetaType::QTime: {
        // A time of day is stored on the zero date of the old database.
        const QTime t = value.toTime();
        return t.isValid() ? QVariant(u"1899-12-30 "_s + t.toString(u"HH:mm:ss"_s))
                           : QVariant(QMetaType(QMetaType::QString));
    }
    default:
        return value;
    }
}

SqlEngine engineOf(const QSqlDatabase &db)
{
    return db.driverName() == QLatin1String("QPSQL") ? SqlEngine::PostgreSQL : SqlEngine::SQLite;
}
