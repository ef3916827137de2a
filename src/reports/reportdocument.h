#pragma once

#include "reports/reportdata.h"
#include "reports/reportlayout.h"
#include "reports/reportpages.h"

#include <QDate>
#include <QImage>
#include <QPageLayout>

#include <functional>
#include <memory>

class QPagedPaintDevice;
class QPainter;

// A report ready to show: a layout over its rows, paginated from row counts
// alone. A page is laid out and drawn only when it is shown, printed or
// written, reading just its own rows, so a report of any length costs about
// the same memory as its first page.
class ReportDocument
{
public:
    ReportDocument(ReportLayout layout, std::unique_ptr<ReportData> data);
    ~ReportDocument();

    const ReportLayout &layout() const { return m_layout; }
    ReportData &data() { return *m_data; }

    void setLogo(const QImage &logo) { m_logo = logo; }
    void setPrintDate(const QDate &date) { m_printed = date; }
    // A4 portrait by default; a new page layout paginates the report again.
    void setPageLayout(const QPageLayout &layout);
    QPageLayout pageLayout() const { return m_page; }

    // Counts the rows and works out the pages. False when the rows cannot
    // be read (lastError() says why; empty when the cursor is closed).
    bool prepare();
    int recordCount() const { return m_data->count(); }
    int pageCount() const { return m_pages.count(); }
    const ReportPages &pages() const { return m_pages; }
    // The paper in points.
    QSizeF paperSize() const;

    // Draws page (from 0) with the paper's top left corner at the painter's
    // origin, scaled to the painter's device. False when its rows could not
    // be read (the list was closed or changed meanwhile; lastError() says so).
    bool paintPage(QPainter *painter, int page);

    enum class Outcome { Done, Cancelled, Failed };
    // Pages (or records) done and in all; false cancels.
    using Progress = std::function<bool(int done, int total)>;

    // The first record from `from` on (up to `to`, or to the end) whose
    // printed master fields hold text, Latin case ignored; otherwise one of
    // these (lastError() says why the rows could not be read).
    enum FindResult { NotFound = -1, Unreadable = -2, Stopped = -3 };
    int findRecord(const QString &text, int from, int to = -1, const Progress &progress = {});
    // Pages first to last (from 0) onto a printer or PDF writer, which is
    // given the report's paper. abandon runs when the pages stop short, before
    // the device is closed: a printer's job is aborted there.
    Outcome render(QPagedPaintDevice *device, int first, int last, const Progress &progress = {},
                   const std::function<void()> &abandon = {});
    Outcome writePdf(const QString &path, int first, int last, const Progress &progress = {});

    QString lastError() const { return m_error; }

private:
    void paginate();
    bool paintRecords(class ReportPainter &painter, int page);

    ReportLayout m_layout;
    std::unique_ptr<ReportData> m_data;
    QImage m_logo;
    QDate m_printed;
    QPageLayout m_page;
    ReportPages m_pages;
    QString m_error;
    // The lines of the order drawn last: a page and the next often share one.
    int m_linesRecord = -1;
    SaleLineQueries::Lines m_lines;
};
