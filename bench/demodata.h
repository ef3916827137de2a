#pragma once

#include "data/sqlengine.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Deterministic, realistic-looking business data, generated inside the
// database (INSERT ... SELECT over a number series) so that the full scale
// loads in minutes on either engine.
class DemoData
{
public:
    struct Scale
    {
        qint64 clients, contacts, visits, products, orders, lines, appointments;
    };
    static Scale demo() { return {300, 1000, 4000, 60, 600, 1800, 500}; }
    static Scale full() { return {200000, 1000000, 5000000, 2000, 500000, 2000000, 100000}; }

    DemoData(SqlEngine engine, const Scale &scale);
    QStringList statements() const;
    // Runs every statement, each table in a transaction; reports progress on stderr.
    bool fill(QSqlDatabase db, QString *error) const;

private:
    QString insert(const QString &table, const QStringList &columns, const QStringList &values,
                   qint64 rows) const;
    QString pick(const QStringList &items, const QString &index) const;
    QString pad(const QString &number, int width) const;
    QString dateTime(const QString &base, const QString &days, const QString &seconds) const;
    QString dateDigits(const QString &days) const;
    QString clientName(const QString &k) const;
    QString clientId(const QString &k) const;
    QString orderId(const QString &o) const;
    QString person(const QString &index) const;

    SqlEngine m_engine;
    Scale m_scale;
};
