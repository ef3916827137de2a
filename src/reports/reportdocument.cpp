/*
 * Joins a layout, a ReportData and a page layout into a printable report. prepare counts the rows
 * and paginate turns those counts into ReportPages, so it must run before any page is drawn.
 * paintPage draws the header, one page's records and the footer, reading only that page's rows as
 * it goes. render sends a range of pages to a paged device, and writePdf wraps render in a
 * temporary file. Each failure leaves its reason in m_error.
 */
#include "reportdocument.h"

#include "data/columns.h"
#include "reports/reportpainter.h"

#include <QFile>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Date cells with a pattern go through a Chinese locale, so weekday names print in Chinese. A null
// or invalid date prints as empty text, and every other cell is formatted by Formats::text.
QString cellValueText(const ReportCell &cell, const QVariant &value)
{
    if (!cell.pattern.isEmpty() && !value.isNull() &&
        (cell.format == DisplayFormat::Date || cell.format == DisplayFormat::DateTime)) {
        // Weekday names as the program's users read them.
        static const QLocale chinese(QLocale::Chinese, QLocale::China);
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? chinese.toString(dt, cell.pattern) : QString();
    }
    return Formats::text(value, cell.format, cell.pattern);
}

// These are used with A4 portrait in the constructor until setPageLayout replaces them.
const QMarginsF DefaultMargins(15, 12, 15, 12); // millimetres

} // namespace

// The print date defaults to today, and there are no pages until prepare or setPageLayout
// paginates.
ReportDocument::ReportDocument(ReportLayout layout, std::unique_ptr<ReportData> data)
    : m_layout(std::move(layout))
    , m_data(std::move(data))
    , m_printed(QDate::currentDate())
    , m_page(QPageSize(QPageSize::A4), QPageLayout::Portrait, DefaultMargins,
             QPageLayout::Millimeter)
{}

ReportDocument::~ReportDocument() = default;

void ReportDocument::setPageLayout(const QPageLayout &layout)
{
    // An invalid layout is ignored and the current pages stay as they are.
    if (!layout.isValid())
        return;
    m_page = layout;
    // Standard mode keeps paintRect inside the margins, which paginate relies on; render switches
    // only its own copy to full-page mode.
    m_page.setMode(QPageLayout::StandardMode);
    paginate();
}

bool ReportDocument::prepare()
{
    // The cached order lines are dropped because the records may be counted again differently.
    m_linesRecord = -1;
    if (!m_data->prepare()) {
        m_error = m_data->lastError();
        return false;
    }
    paginate();
    return true;
}

QSizeF ReportDocument::paperSize() const
{
    return m_page.fullRect(QPageLayout::Point).size();
}

void ReportDocument::paginate()
{
    using namespace ReportMetrics;
    const QRectF content = m_page.paintRect(QPageLayout::Point);
    // The body is the space left for records once the header, footer, two band spacings and the
    // column headings repeated on every page are taken out. With 770pt of content, a 60pt header,
    // 30pt footer, 8pt spacing and 20pt of headings, that leaves 644pt.
    const qreal body = content.height() - HeaderHeight - FooterHeight - 2 * BandSpacing -
                       rowsHeight(m_layout.columnHeadings);
    // Reports without detail have no line counts, so detailCount returns 0 for each record.
    m_pages.paginate(m_layout, body, m_data->count(),
                     [this](int record) { return m_data->detailCount(record); });
}

bool ReportDocument::paintPage(QPainter *painter, int page)
{
    const QRectF paper = m_page.fullRect(QPageLayout::Point);
    const QMarginsF margins = m_page.margins(QPageLayout::Point);
    bool read = true;
    painter->save();
    // The clip is the paper converted from points to device pixels. A4's 595pt width at 600 dpi is
    // 595 × 600 / 72 ≈ 4958 px.
    painter->setClipRect(QRectF(0, 0, paper.width() * painter->device()->logicalDpiX() / 72.0,
                                paper.height() * painter->device()->logicalDpiY() / 72.0));
    {
        // The inner scope ends the ReportPainter before the painter state is restored.
        ReportPainter p(painter, paper.size(), margins);
        p.header(m_logo, m_layout.title);
        read = paintRecords(p, page);
        p.footer(page + 1, m_pages.count(), m_printed);
    }
    painter->restore();
    if (!read)
        m_error = m_data->lastError();
    return read;
}

bool ReportDocument::paintRecords(ReportPainter &p, int page)
{
    using Style = ReportPainter::Style;
    using Kind = ReportCell::Kind;
    qreal y = p.bodyTop();
    for (const ReportRow &r : std::as_const(m_layout.columnHeadings))
        y += p.row(r, y, Style::TableHeading, [](const ReportCell &c) { return c.text; });

    // A record's part 0 is its master block, part k is its k-th line, and part lines+1 is its
    // footer. End parts are exclusive.
    const ReportPages::Place from = m_pages.start(page), to = m_pages.end(page);
    const bool table = m_layout.table;
    const qreal gap = table ? 0 : ReportMetrics::RecordGap;
    for (int record = from.record; record <= to.record && record < m_data->count(); ++record) {
        // Only the page's first and last records can be split, so the records between them run
        // from part 0 to the end.
        const int firstPart = record == from.record ? from.part : 0;
        const int endPart = record == to.record ? to.part : std::numeric_limits<int>::max();
        if (firstPart >= endPart)
            break;
        const ReportData::Row *master = m_data->record(record);
        if (!master)
            return false;

        // What a cell of the master block shows.
        const auto masterText = [&](const ReportCell &c) -> QString {
            switch (c.kind) {
            case Kind::Label:
                return c.text;
            case Kind::LineNumber:
                return c.text + QString::number(record + 1);
            case Kind::Field:
                return cellValueText(c, master->value(m_data->column(c.field)));
            case Kind::OrderTotal:
                break;
            }
            return {};
        };
        const auto draw = [&](const QList<ReportRow> &rows, const ReportPainter::CellText &text) {
            for (const ReportRow &r : rows) {
                // Only a row with a single heading cell gets the record-heading style.
                const bool heading =
                    !r.cells.isEmpty() && r.cells.constFirst().heading && r.cells.size() == 1;
                y += p.row(r, y,
                           table     ? Style::Table
                           : heading ? Style::RecordHeading
                                     : Style::Record,
                           text);
            }
        };

        // Without detail a record is one part. Non-table layouts put a separator in the middle of
        // the gap after each record.
        if (!m_data->hasDetail()) {
            draw(m_layout.master, masterText);
            if (!table)
                p.separator(y + gap / 2);
            y += gap;
            continue;
        }

        const int lines = m_data->detailCount(record);
        // Lines are read once per order and kept, because consecutive pages often continue the
        // same order.
        if (m_linesRecord != record) {
            if (!m_data->linesOf(record, &m_lines))
                return false;
            m_linesRecord = record;
        }
        // The pages hold the lines counted when the report was made; lines
        // deleted since leave the order's pages to be made again.
        if (m_lines.rows.size() < lines) {
            // setChanged sets the print-again message that paintPage copies into m_error.
            m_data->setChanged();
            return false;
        }
        if (firstPart == 0)
            draw(m_layout.master, masterText);
        if (firstPart == 0 || firstPart <= lines)
            draw(m_layout.detailHeader, masterText);
        double total = 0;
        // A missing Money column gives -1, which reads as an invalid value and adds 0.
        const qsizetype moneyColumn = m_lines.columns.indexOf(Column::SellDetail::Money);
        // The total covers all of the order's counted lines, not just this page's, so a footer on
        // a later page still shows the whole order.
        for (int k = 0; k < lines; ++k)
            total += m_lines.rows[k].value(moneyColumn).toDouble();
        for (int k = qMax(0, firstPart - 1); k < lines && k + 1 < endPart; ++k) {
            const ReportData::Row line = m_lines.rows.value(k);
            draw(m_layout.detail, [&](const ReportCell &c) -> QString {
                if (c.kind != Kind::Field)
                    return c.text;
                int column = -1;
                // Fields are matched without regard to case; no match leaves -1, which prints as
                // empty.
                for (qsizetype i = 0; i < m_lines.columns.size() && column < 0; ++i)
                    if (m_lines.columns[i].compare(c.field, Qt::CaseInsensitive) == 0)
                        column = int(i);
                return cellValueText(c, line.value(column));
            });
        }
        // The footer is part lines+1, drawn only when the page reaches it.
        if (lines + 1 < endPart) {
            draw(m_layout.footer, [&](const ReportCell &c) -> QString {
                if (c.kind == Kind::OrderTotal)
                    return c.text + Formats::text(total, c.format, c.pattern);
                return masterText(c);
            });
            y += gap;
        }
    }
    return true;
}

int ReportDocument::findRecord(const QString &text, int from, int to, const Progress &progress)
{
    if (text.isEmpty())
        return NotFound;
    const QList<ReportCell> fields = m_layout.masterFields();
    from = qMax(0, from);
    // A negative to means searching to the last record.
    const int end = to < 0 ? m_data->count() : qMin(to, m_data->count());
    for (int record = from; record < end; ++record) {
        // Progress is checked every 500 records. Searching from 1000 to 3000 reports (0, 2000),
        // then (500, 2000), and so on.
        if (progress && record % 500 == 0 && !progress(record - from, end - from))
            return Stopped;
        const ReportData::Row *row = m_data->record(record);
        if (!row) {
            m_error = m_data->lastError();
            return Unreadable;
        }
        for (const ReportCell &f : fields)
            if (cellValueText(f, row->value(m_data->column(f.field)))
                    .contains(text, Qt::CaseInsensitive))
                return record;
    }
    return NotFound;
}

ReportDocument::Outcome ReportDocument::render(QPagedPaintDevice *device, int first, int last,
                                               const Progress &progress,
                                               const std::function<void()> &abandon)
{
    first = qMax(0, first);
    last = qMin(last, pageCount() - 1);
    QPageLayout full = m_page;
    // The copy keeps m_page in standard mode for pagination.
    full.setMode(QPageLayout::FullPageMode); // the report draws its own margins
    device->setPageLayout(full);
    QPainter painter;
    if (!painter.begin(device)) {
        m_error = u"无法打开输出"_s;
        return Outcome::Failed;
    }
    // Pages already drawn are not sent when the run stops short.
    const auto stop = [&](Outcome outcome) {
        if (abandon)
            abandon();
        painter.end();
        return outcome;
    };
    const int total = last - first + 1;
    for (int page = first; page <= last; ++page) {
        if (progress && !progress(page - first, total))
            return stop(Outcome::Cancelled);
        // Every page after the first needs its own new page on the device.
        if (page > first && !device->newPage()) {
            m_error = u"无法开始新的一页"_s;
            return stop(Outcome::Failed);
        }
        if (!paintPage(&painter, page))
            return stop(Outcome::Failed);
    }
    if (!painter.end()) {
        m_error = u"无法完成输出"_s;
        return Outcome::Failed;
    }
    // The final call only reports completion, so its return value is ignored.
    if (progress)
        progress(total, total);
    return Outcome::Done;
}

ReportDocument::Outcome ReportDocument::writePdf(const QString &path, int first, int last,
                                                 const Progress &progress)
{
    // Written beside the target and put in its place when complete.
    const QString part = path + u".part"_s;
    Outcome outcome;
    {
        QPdfWriter writer(part);
        writer.setCreator(u"Tavrel"_s);
        writer.setTitle(m_layout.title);
        writer.setResolution(600);
        outcome = render(&writer, first, last, progress);
    }
    if (outcome != Outcome::Done) {
        QFile::remove(part);
        return outcome;
    }
    // The old target is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(path);
    if (!QFile::rename(part, path)) {
        QFile::remove(part);
        m_error = u"无法写入 %1"_s.arg(path);
        return Outcome::Failed;
    }
    return Outcome::Done;
}
