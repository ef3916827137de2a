/*
 * Shows report pages stacked vertically in a scroll area. A page's screen size is its paper size
 * in points × zoom × logical DPI / 72, and page p's top lies at Spacing + p × stride in scroll
 * coordinates. Pages are painted into images only when they come into view, and the images are
 * kept in a short most-recently-used list that is emptied whenever the zoom or the document
 * changes. The Width and Page fit modes recompute the zoom from the viewport on every resize.
 * Scrolling moves the current page through followScroll, which emits currentPageChanged.
 */
#include "reportpageview.h"

#include "reports/reportdocument.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace {
constexpr int Spacing = 14;  // around the pages, in pixels
constexpr int KeptPages = 6; // drawn pages kept for scrolling back
constexpr qreal MinZoom = 0.1;
constexpr qreal MaxZoom = 5.0;
} // namespace

ReportPageView::ReportPageView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("pageView"));
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    // One arrow step scrolls 40 pixels in either direction.
    verticalScrollBar()->setSingleStep(40);
    horizontalScrollBar()->setSingleStep(40);
}

void ReportPageView::setDocument(ReportDocument *document)
{
    m_document = document;
    documentChanged();
}

// Cached images belong to the old pages and are dropped. The zoom is fitted first because the
// scroll ranges depend on it. The current page is set last, once the range allows its scroll
// value.
void ReportPageView::documentChanged()
{
    m_cache.clear();
    // With no pages the upper bound is -1, and qBound still yields 0.
    m_current = qBound(0, m_current, m_document ? m_document->pageCount() - 1 : 0);
    applyFit();
    updateScrollBars();
    setCurrentPage(m_current);
    viewport()->update();
}

qreal ReportPageView::pixelsPerPoint() const
{
    // At a logical DPI of 96 and zoom 1, this is 1.333 pixels per point, so a 595-point-wide paper
    // is about 793 pixels wide.
    return m_zoom * logicalDpiX() / 72.0;
}

QSize ReportPageView::pageSize() const
{
    if (!m_document)
        return {};
    return (m_document->paperSize() * pixelsPerPoint()).toSize();
}

int ReportPageView::pageStride() const
{
    return pageSize().height() + Spacing;
}

void ReportPageView::setZoom(qreal zoom)
{
    // Any explicit zoom leaves fit mode.
    m_fit = Fit::None;
    zoom = qBound(MinZoom, zoom, MaxZoom);
    if (qFuzzyCompare(zoom, m_zoom))
        return;
    // The page is saved first, because changing the range moves the scroll value, and followScroll
    // would then change m_current.
    const int page = m_current;
    m_zoom = zoom;
    m_cache.clear();
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
    emit zoomChanged(m_zoom);
}

void ReportPageView::setFit(Fit fit)
{
    m_fit = fit;
    const int page = m_current;
    applyFit();
    updateScrollBars();
    setCurrentPage(page);
    viewport()->update();
}

void ReportPageView::applyFit()
{
    if (!m_document || m_fit == Fit::None)
        return;
    // This is the paper in pixels at zoom 1, so the ratio of the room to it is the zoom that fills
    // the room. Width mode ignores height, and Page mode takes the smaller ratio.
    const QSizeF paper = m_document->paperSize() * (logicalDpiX() / 72.0);
    const QSize room = viewport()->size() - QSize(2 * Spacing, 2 * Spacing);
    qreal zoom = room.width() / paper.width();
    if (m_fit == Fit::Page)
        zoom = qMin(zoom, room.height() / paper.height());
    zoom = qBound(MinZoom, zoom, MaxZoom);
    if (!qFuzzyCompare(zoom, m_zoom)) {
        m_zoom = zoom;
        m_cache.clear();
        emit zoomChanged(m_zoom);
    }
}

void ReportPageView::updateScrollBars()
{
    const int pages = m_document ? m_document->pageCount() : 0;
    const QSize page = pageSize();
    // This is computed in 64 bits because thousands of pages times the stride can exceed int; the
    // range is then capped at INT_MAX.
    const qint64 height = qint64(pages) * pageStride() + Spacing;
    const int width = page.width() + 2 * Spacing;
    const QSize room = viewport()->size();
    verticalScrollBar()->setRange(
        0, int(qMin<qint64>(INT_MAX, qMax<qint64>(0, height - room.height()))));
    verticalScrollBar()->setPageStep(room.height());
    horizontalScrollBar()->setRange(0, qMax(0, width - room.width()));
    horizontalScrollBar()->setPageStep(room.width());
}

void ReportPageView::setCurrentPage(int page)
{
    if (!m_document)
        return;
    page = qBound(0, page, m_document->pageCount() - 1);
    // This places the page's top Spacing pixels below the top of the view; near the end the scroll
    // bar caps the value at its maximum.
    verticalScrollBar()->setValue(page * pageStride());
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::followScroll()
{
    if (!m_document || pageStride() <= 0)
        return;
    // The page holding the line a third down the view.
    const int y = verticalScrollBar()->value() + viewport()->height() / 3;
    const int page = qBound(0, y / pageStride(), m_document->pageCount() - 1);
    if (page != m_current) {
        m_current = page;
        emit currentPageChanged(page);
    }
}

// The offsets are ignored: paintEvent places everything from the scroll values, so the whole
// viewport is repainted.
void ReportPageView::scrollContentsBy(int, int)
{
    followScroll();
    viewport()->update();
}

void ReportPageView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    const int page = m_current;
    applyFit();
    updateScrollBars();
    // Only a fit mode returns to the saved page; at a fixed zoom the scroll value is kept as it
    // is.
    if (m_fit != Fit::None)
        setCurrentPage(page);
}

void ReportPageView::wheelEvent(QWheelEvent *event)
{
    if (event->modifiers() & Qt::ControlModifier) {
        // Each wheel step multiplies the zoom by 1.15 or divides it by 1.15, and setZoom clamps
        // the result and leaves fit mode.
        setZoom(m_zoom * (event->angleDelta().y() > 0 ? 1.15 : 1 / 1.15));
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

void ReportPageView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Home:
        setCurrentPage(0);
        return;
    case Qt::Key_End:
        setCurrentPage(m_document ? m_document->pageCount() - 1 : 0);
        return;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}

QImage ReportPageView::pageImage(int page)
{
    // A hit moves to the front, so the entry removed from the back is always the least recently
    // drawn.
    for (qsizetype i = 0; i < m_cache.size(); ++i) {
        if (m_cache[i].page == page) {
            m_cache.move(i, 0);
            return m_cache.first().image;
        }
    }
    const qreal ratio = devicePixelRatioF();
    // The image's resolution tells the report how large to draw.
    const int dpi = qMax(1, qRound(pixelsPerPoint() * 72.0 * ratio));
    const QSizeF paper = m_document->paperSize() * (dpi / 72.0);
    QImage image(paper.toSize(), QImage::Format_RGB32);
    // A meter is 39.37 inches, so dots per meter are dpi / 0.0254.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The painter is scoped so that it ends before the image is cached. When paintPage returns
        // false, the signal carries lastError, and the image as painted is still cached and shown.
        if (!m_document->paintPage(&painter, page))
            emit pageUnreadable(m_document->lastError());
    }
    // The ratio is set after painting, so drawImage fills a rect of pageSize() with the image at
    // its logical size.
    image.setDevicePixelRatio(ratio);
    m_cache.prepend({page, image});
    if (m_cache.size() > KeptPages)
        m_cache.removeLast();
    return image;
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    if (!m_document || m_document->pageCount() == 0)
        return;
    QPainter painter(viewport());
    const QSize page = pageSize();
    const int stride = pageStride();
    const int top = verticalScrollBar()->value();
    // The page is centred when the view is wider than it; otherwise it starts Spacing from the
    // left, shifted by the horizontal scroll.
    const int left =
        qMax(Spacing, (viewport()->width() - page.width()) / 2) - horizontalScrollBar()->value();
    // The first page whose area reaches the top of the view. For example, a top of 2500 with a
    // stride of 1000 starts at page 2.
    const int first = qMax(0, (top - Spacing) / stride);
    for (int p = first; p < m_document->pageCount(); ++p) {
        const int y = Spacing + p * stride - top;
        if (y > viewport()->height())
            break;
        const QRect rect(QPoint(left, y), page);
        // A translucent shadow, offset 3 pixels to the lower right, is drawn under each page.
        painter.fillRect(rect.translated(3, 3), QColor(0, 0, 0, 60));
        painter.drawImage(rect, pageImage(p));
    }
}
