#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QList>

class ReportDocument;

// The pages of a report one under the other, drawn only when they come into
// view and kept for a few pages, so that scrolling through thousands of pages
// costs no more memory than a handful.
class ReportPageView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    enum class Fit { None, Width, Page };

    explicit ReportPageView(QWidget *parent = nullptr);

    void setDocument(ReportDocument *document);
    // The pages changed (a new page layout): lays the view out again.
    void documentChanged();

    int currentPage() const { return m_current; }
    void setCurrentPage(int page);

    // 1.0 shows the paper at its real size.
    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    void setFit(Fit fit);
    Fit fit() const { return m_fit; }

    // Pages drawn and kept now (for tests of the view's memory).
    int cachedPages() const { return int(m_cache.size()); }

signals:
    void currentPageChanged(int page);
    void zoomChanged(qreal zoom);
    // A page's rows could not be read: the list was closed or changed.
    void pageUnreadable(const QString &why);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qreal pixelsPerPoint() const;
    QSize pageSize() const; // on the screen
    int pageStride() const;
    void updateScrollBars();
    void applyFit();
    void followScroll();
    QImage pageImage(int page);

    ReportDocument *m_document = nullptr;
    qreal m_zoom = 1.0;
    Fit m_fit = Fit::Width;
    int m_current = 0;
    struct Cached
    {
        int page;
        QImage image;
    };
    QList<Cached> m_cache; // most recently drawn first
};
