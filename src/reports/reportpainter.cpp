/*
 * Paints one report page in points. The constructor saves the painter and scales it so that one
 * unit is one point, and the destructor restores it, so a ReportPainter must end before its
 * QPainter is used for anything else. header and footer draw the top and bottom bands, and bodyTop
 * and bodyBottom give the space between them, from the same ReportMetrics heights that ReportPages
 * paginates with. row places cells on nine equal columns and sets each cell's text through fitText
 * and fitted, shrinking it and then eliding it so that it stays inside its cell.
 */
#include "reportpainter.h"

#include "reports/reportlayout.h"
#include "reports/reportpages.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int Columns = 9;
constexpr qreal TextPoints = 9;
constexpr qreal MinTextPoints = 5.5;
constexpr qreal TitlePoints = 16;
constexpr qreal FooterPoints = 8;
constexpr qreal Inset = 3; // text from a cell's edges

const QColor Ink(0x1a, 0x1a, 0x1a);
const QColor LabelInk(0x55, 0x5b, 0x66);
const QColor Rule(0x9a, 0xa4, 0xb1);
const QColor HeadingFill(0xe8, 0xee, 0xf5);
} // namespace

ReportPainter::ReportPainter(QPainter *painter, const QSizeF &paper, const QMarginsF &margins)
    : m_painter(painter)
    , m_paper(QPointF(0, 0), paper)
    , m_content(m_paper.marginsRemoved(margins))
    , m_scale(painter->device()->logicalDpiY() / 72.0)
{
    m_painter->save();
    m_painter->scale(m_scale, m_scale);
    m_painter->setRenderHint(QPainter::Antialiasing);
    m_painter->setRenderHint(QPainter::TextAntialiasing);
}

ReportPainter::~ReportPainter()
{
    m_painter->restore();
}

QFont ReportPainter::font(qreal points, bool bold) const
{
    QFont f;
    // Latin text in a Latin font: the CJK font shapes digits after a letter
    // into glyphs that a PDF's text cannot be read back from.
    f.setFamilies(
        {u"DejaVu Sans"_s, u"Droid Sans Fallback"_s, u"Noto Sans CJK SC"_s, u"Sans Serif"_s});
    // The painter scales to the device; the font is sized in the same points.
    f.setPointSizeF(points / m_scale);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setBold(bold);
    return f;
}

qreal ReportPainter::bodyTop() const
{
    // The header band is 56 points plus 6 points of spacing below the top margin.
    return m_content.top() + ReportMetrics::HeaderHeight + ReportMetrics::BandSpacing;
}

qreal ReportPainter::bodyBottom() const
{
    return m_content.bottom() - ReportMetrics::FooterHeight - ReportMetrics::BandSpacing;
}

void ReportPainter::header(const QImage &logo, const QString &title)
{
    // The logo may use the first two of the nine columns, and the title is centred over the other
    // seven.
    const qreal column = m_content.width() / Columns;
    const QRectF band(m_content.topLeft(), QSizeF(m_content.width(), ReportMetrics::HeaderHeight));
    if (!logo.isNull()) {
        QSizeF size = logo.size();
        // The logo keeps its aspect ratio and leaves 6 points at the bottom of the band for the
        // rule.
        size.scale(QSizeF(2 * column, band.height() - 6), Qt::KeepAspectRatio);
        const QRectF place(band.left(), band.top() + (band.height() - 6 - size.height()) / 2,
                           size.width(), size.height());
        m_painter->drawImage(place, logo);
    }
    m_painter->setPen(Ink);
    m_painter->setFont(font(TitlePoints, true));
    const QRectF titleRect(band.left() + 2 * column, band.top(), 7 * column, band.height() - 6);
    m_painter->drawText(titleRect, Qt::AlignCenter, title);
    m_painter->setPen(QPen(Ink, 1.2));
    m_painter->drawLine(QPointF(band.left(), band.bottom() - 2),
                        QPointF(band.right(), band.bottom() - 2));
}

void ReportPainter::footer(int page, int pages, const QDate &printed)
{
    const qreal top = m_content.bottom() - ReportMetrics::FooterHeight;
    m_painter->setPen(QPen(Rule, 0.6));
    m_painter->drawLine(QPointF(m_content.left(), top), QPointF(m_content.right(), top));
    const qreal half = ReportMetrics::FooterHeight / 2;
    m_painter->setFont(font(FooterPoints));
    m_painter->setPen(LabelInk);
    m_painter->drawText(QRectF(m_content.left(), top, m_content.width(), half), Qt::AlignCenter,
                        u"Tavrel"_s);
    const QRectF second(m_content.left(), top + half, m_content.width(), half);
    m_painter->drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                        u"第%1页，共%2页"_s.arg(page).arg(pages));
    m_painter->drawText(second, Qt::AlignRight | Qt::AlignVCenter,
                        u"打印日期：%1"_s.arg(printed.toString(u"yyyy-MM-dd"_s)));
}

qreal ReportPainter::row(const ReportRow &row, qreal y, Style style, const CellText &text)
{
    // The height comes from rowHeight, the same one pagination used, so the painted rows match the
    // page breaks.
    const qreal height = ReportMetrics::rowHeight(row);
    const qreal column = m_content.width() / Columns;
    const bool table = style == Style::Table || style == Style::TableHeading;
    const bool heading = style == Style::RecordHeading || style == Style::TableHeading;
    if (heading) {
        m_painter->fillRect(QRectF(m_content.left(), y, m_content.width(), height), HeadingFill);
    }
    for (const ReportCell &cell : row.cells) {
        // With 540 points of content, a column is 60 points, so a cell spanning columns 2 to 3
        // starts 60 points in and is 120 wide.
        const QRectF rect(m_content.left() + (cell.first - 1) * column, y,
                          (cell.last - cell.first + 1) * column, height);
        if (table) {
            m_painter->setPen(QPen(Rule, 0.5));
            m_painter->drawRect(rect);
        }
        // Only ordinary labels use the lighter ink; heading labels and every other kind use the
        // main ink.
        const bool label = cell.kind == ReportCell::Kind::Label && !cell.heading;
        m_painter->setPen(label ? LabelInk : Ink);
        // The inner box loses 3 points at each side and half the row padding at the top and
        // bottom.
        const QRectF inner = rect.adjusted(Inset, ReportMetrics::RowPadding / 2, -Inset,
                                           -ReportMetrics::RowPadding / 2);
        const Fitted fit = fitText(text(cell), cell.heading, inner.size(), row.lines);
        m_painter->setFont(fit.font);
        // Table cells are centred horizontally; other cells are aligned left.
        const Qt::Alignment align = table ? Qt::AlignHCenter : Qt::AlignLeft;
        for (qsizetype i = 0; i < fit.lines.size(); ++i) {
            const QRectF line(inner.left(), inner.top() + i * fit.lineHeight, inner.width(),
                              fit.lineHeight);
            // TextDontClip lets glyphs that run past the line's box still be drawn.
            m_painter->drawText(line, align | Qt::AlignVCenter | Qt::TextDontClip, fit.lines[i]);
        }
    }
    return height;
}

void ReportPainter::separator(qreal y)
{
    m_painter->setPen(QPen(Rule, 0.5));
    m_painter->drawLine(QPointF(m_content.left(), y), QPointF(m_content.right(), y));
}

ReportPainter::Fitted ReportPainter::fitText(const QString &text, bool bold, const QSizeF &box,
                                             int lines) const
{
    // The usual size first; text that does not fit is set smaller, down to a
    // size still easy to read, and only then cut short.
    Fitted fit;
    // The sizes tried are 9, 8.5 and so on down to 5.5, eight in all. Steps of 0.5 are exact in
    // binary, so the equality test below holds. If no size fits, the 5.5-point result, elided, is
    // kept.
    for (qreal points = TextPoints; points >= MinTextPoints; points -= 0.5) {
        const bool usual = points == TextPoints;
        fit.font = font(points, bold);
        // The usual size keeps the row's own line height and line count. Smaller sizes use 1.3 ×
        // points and as many lines as the box height holds: a two-line row leaves 25 points, which
        // is 2 lines at 7 points (9.1 each) and 3 lines at 5.5 points.
        fit.lineHeight = usual ? ReportMetrics::LineHeight : points * 1.3;
        const int room = usual ? lines : qMax(1, int(box.height() / fit.lineHeight));
        bool complete = true;
        fit.lines = fitted(text, fit.font, box.width(), room, m_painter->device(), &complete);
        if (complete)
            break;
    }
    return fit;
}

QStringList ReportPainter::fitted(const QString &text, const QFont &font, qreal width, int lines,
                                  QPaintDevice *device, bool *complete)
{
    if (complete)
        *complete = true;
    // No cell holds more than a few hundred characters even at the smallest
    // size: a longer text is measured only that far.
    constexpr qsizetype Measured = 1000;
    // Line breaks and tabs become spaces, so the text wraps only by width.
    QString flat = text.left(Measured);
    flat.replace(u"\r\n"_s, u" "_s).replace(u'\n', u' ').replace(u'\r', u' ').replace(u'\t', u' ');
    if (flat.isEmpty())
        return {};
    const QFontMetricsF metrics(font, device);
    if (metrics.horizontalAdvance(flat) <= width)
        return {flat};
    // A single line is elided at the right, which counts as incomplete.
    if (lines <= 1) {
        if (complete)
            *complete = false;
        return {metrics.elidedText(flat, Qt::ElideRight, width)};
    }

    QTextLayout layout(flat, font, device);
    QTextOption option;
    // Breaks fall at word boundaries, or inside a word when there is none in reach, as in text
    // without spaces.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList out;
    layout.beginLayout();
    while (out.size() < lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        const int start = line.textStart();
        // The last allowed line takes all the remaining text and elides it. The fit counts as
        // incomplete only if that remainder overflows.
        if (out.size() == lines - 1) {
            const QString rest = flat.mid(start);
            if (complete && metrics.horizontalAdvance(rest) > width)
                *complete = false;
            out << metrics.elidedText(rest, Qt::ElideRight, width);
            break;
        }
        // trimmed drops the space left at the end of a line where it wrapped.
        out << flat.mid(start, line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}
