#pragma once

#include "data/salelinequeries.h"
#include "data/sharedcursor.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

// The rows a report prints: a cursor's rows as it shows them now (its
// statement, filter and order), read in blocks as pages need them and never
// all held; for a sales report, each order's own lines.
class ReportData
{
public:
    using Row = QList<QVariant>;

    explicit ReportData(SharedCursor *master);

    // Each master row is an order whose lines print under it.
    void setSaleLines(bool saleLines) { m_saleLines = saleLines; }
    bool hasDetail() const { return m_saleLines; }

    // Counts the rows, and for a sales report the lines of each order.
    // False when the cursor is closed or cannot be read (lastError() says
    // why; empty for a closed cursor).
    bool prepare();
    int count() const { return m_count; }
    int detailCount(int record) const { return m_detailCounts.value(record); }

    // The master row of a record; null when it cannot be read.
    const Row *record(int index);
    int column(const QString &name) const; // -1 when the rows have no such column
    // The lines of a record's order, read again each time they are asked for.
    bool linesOf(int index, SaleLineQueries::Lines *lines);

    SharedCursor *cursor() const { return m_master; }
    // The rows changed since they were counted: lastError() says to print again.
    void setChanged();
    QString lastError() const { return m_error; }

private:
    QPointer<SharedCursor> m_master; // the data module may close before the preview
    bool m_saleLines = false;
    int m_count = 0;
    QList<int> m_detailCounts;
    int m_cacheFrom = 0;
    QList<Row> m_cache;
    QString m_error;
};
