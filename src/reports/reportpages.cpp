/*
 * Works out page breaks from band heights alone. ReportMetrics turns rows into points. paginate
 * resets all state, then either derives a fixed number of records per page or walks the records
 * and stores the Place where each page starts. start, end and pageOf answer from whichever result
 * was kept, so they are only meaningful after paginate has run.
 */
#include "reportpages.h"

#include "reports/reportlayout.h"

#include <algorithm>
#include <cmath>

qreal ReportMetrics::rowHeight(const ReportRow &row)
{
    // For example, a two-line row is 2 × 12.5 + 4 = 29 points tall.
    return row.lines * LineHeight + RowPadding;
}

qreal ReportMetrics::rowsHeight(const QList<ReportRow> &rows)
{
    qreal h = 0;
    for (const ReportRow &r : rows)
        h += rowHeight(r);
    return h;
}

void ReportPages::paginate(const ReportLayout &layout, qreal body, int records,
                           const std::function<int(int)> &detailCount)
{
    using namespace ReportMetrics;
    m_records = records;
    m_starts.clear();
    const qreal gap = layout.table ? 0 : RecordGap;
    // The detail header is counted with the master rows; in layouts without detail rows it is
    // empty and adds nothing.
    const qreal master = rowsHeight(layout.master) + rowsHeight(layout.detailHeader);

    if (!layout.hasDetail()) {
        // Every record is as tall as the next: the pages follow by arithmetic.
        const qreal record = master + gap;
        // body + gap is used because the last record on a page needs no gap after it. With body
        // 700 and record 100 + 8 = 108, floor(808/108) gives 7 records, and qMax keeps at least
        // one when a single record is taller than the page.
        m_perPage = qMax(1, int(std::floor((body + gap) / record)));
        // This is a ceiling division; zero records still give one page.
        m_pages = qMax(1, (records + m_perPage - 1) / m_perPage);
        return;
    }

    // A zero here tells start and pageOf to read m_starts instead of dividing.
    m_perPage = 0;
    const qreal header = rowsHeight(layout.detailHeader);
    const qreal line = rowsHeight(layout.detail);
    const qreal footer = rowsHeight(layout.footer) + gap;
    // The first page always starts at record 0, part 0, so zero records still yield one page.
    m_starts.append({0, 0});
    qreal y = 0;
    auto newPage = [&](int record, int part) {
        m_starts.append({record, part});
        y = 0;
    };
    for (int r = 0; r < records; ++r) {
        const int lines = detailCount ? detailCount(r) : 0;
        const qreal total = master + lines * line + footer;
        if (y + total <= body + gap) {
            y += total;
            continue;
        }
        // A page that already holds records is closed; a record met on an empty page stays where
        // it is.
        if (y > 0)
            newPage(r, 0);
        if (total <= body + gap) {
            y = total;
            continue;
        }
        // Taller than a page: row by row, the detail header over each page's rows.
        y = master;
        for (int k = 0; k < lines; ++k) {
            if (y + line > body) {
                newPage(r, 1 + k);
                y = header;
            }
            y += line;
        }
        // A footer that does not fit goes to a page of its own, starting at part lines + 1.
        if (y + footer > body + gap)
            newPage(r, lines + 1);
        y += footer;
    }
    m_pages = int(m_starts.size());
}

// With an equal number of records per page, the start is page × perPage, capped at m_records.
// Pages past the stored list start after the last record.
ReportPages::Place ReportPages::start(int page) const
{
    if (page <= 0)
        return {};
    if (m_perPage > 0)
        return {qMin(m_records, page * m_perPage), 0};
    return page < m_starts.size() ? m_starts[page] : Place{m_records, 0};
}

ReportPages::Place ReportPages::end(int page) const
{
    return page + 1 >= m_pages ? Place{m_records, 0} : start(page + 1);
}

// m_starts is sorted because it is appended in walking order. Given starts {0,0}, {3,0} and {5,2},
// record 5 searches from {5,0}: upper_bound returns index 2, so record 5 begins on page 1.
int ReportPages::pageOf(int record) const
{
    if (m_perPage > 0)
        return qBound(0, record / m_perPage, m_pages - 1);
    // The last page starting at or before the record's beginning.
    const auto after = std::upper_bound(
        m_starts.cbegin(), m_starts.cend(), Place{record, 0}, [](const Place &a, const Place &b) {
            return a.record < b.record || (a.record == b.record && a.part < b.part);
        });
    return qMax(0, int(after - m_starts.cbegin()) - 1);
}
