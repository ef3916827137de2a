#pragma once

#include <QDate>
#include <QFont>
#include <QImage>
#include <QMarginsF>
#include <QSizeF>

#include <functional>

class QPainter;
struct ReportCell;
struct ReportRow;

// Draws the parts of a report page in points, whatever the device: the
// painter is scaled to the device's resolution and the fonts sized to match,
// so the preview, the printer and the PDF show the same page.
class ReportPainter
{
public:
    enum class Style { Record, RecordHeading, Table, TableHeading };
    using CellText = std::function<QString(const ReportCell &)>;

    ReportPainter(QPainter *painter, const QSizeF &paper, const QMarginsF &margins);
    ~ReportPainter();

    // The page header: the logo over columns 1–2, the title over 3–9.
    void header(const QImage &logo, const QString &title);
    // "Tavrel", then "第n页，共m页" at the left and "打印日期：" at the right.
    void footer(int page, int pages, const QDate &printed);

    qreal bodyTop() const;
    qreal bodyBottom() const;
    qreal contentWidth() const { return m_content.width(); }

    // Draws a row with its top at y and returns its height.
    qreal row(const ReportRow &row, qreal y, Style style, const CellText &text);
    // The line between two records.
    void separator(qreal y);

    // Fits text into width on at most lines lines; the last line shows "…"
    // where text was left out, and *complete tells whether any was.
    static QStringList fitted(const QString &text, const QFont &font, qreal width, int lines,
                              QPaintDevice *device, bool *complete = nullptr);

private:
    struct Fitted
    {
        QFont font;
        qreal lineHeight = 0;
        QStringList lines;
    };
    // A cell's text in its box: a smaller size where the usual one is too
    // large, cut short only where even the smallest is.
    Fitted fitText(const QString &text, bool bold, const QSizeF &box, int lines) const;

    QFont font(qreal points, bool bold = false) const;

    QPainter *m_painter;
    QRectF m_paper;
    QRectF m_content;
    qreal m_scale;
};
