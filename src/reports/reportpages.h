#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

struct ReportLayout;
struct ReportRow;

// Heights on the page, in points.
namespace ReportMetrics {
constexpr qreal LineHeight = 12.5; // one text line of a row
constexpr qreal RowPadding = 4;
constexpr qreal RecordGap = 8; // between records, unless the report is a table
constexpr qreal HeaderHeight = 56;
constexpr qreal FooterHeight = 30;
constexpr qreal BandSpacing = 6; // between the page header, the records and the footer

qreal rowHeight(const ReportRow &row);
qreal rowsHeight(const QList<ReportRow> &rows);
} // namespace ReportMetrics

// Where each page starts, worked out from row counts and band heights alone,
// without laying out a page. A record is its master rows, then (in a report
// with detail rows) the detail header, its detail rows and its footer; it is
// never split where it fits on one page. A record taller than a page starts
// on a page of its own and goes on over the next ones, the detail header
// repeated at the top of each.
class ReportPages
{
public:
    // A place in the report: a record, and within it a part: 0 the master
    // rows (with the detail header), 1 + k the detail row k, n + 1 the footer.
    struct Place
    {
        int record = 0;
        int part = 0;
        friend bool operator==(const Place &, const Place &) = default;
    };

    // body: the height between the page header (and column headings) and the
    // footer. detailCount gives the detail rows of each record.
    void paginate(const ReportLayout &layout, qreal body, int records,
                  const std::function<int(int record)> &detailCount = {});

    int count() const { return m_pages; }
    // The first place on a page, and the place after its last (for the last
    // page: the record after the last one).
    Place start(int page) const;
    Place end(int page) const;
    // The page on which a record begins.
    int pageOf(int record) const;
    // Records on a full page, when every record has the same height.
    int recordsPerPage() const { return m_perPage; }

private:
    int m_records = 0;
    int m_pages = 0;
    int m_perPage = 0;     // records of equal height: pages are worked out on demand
    QList<Place> m_starts; // otherwise each page's start
};
