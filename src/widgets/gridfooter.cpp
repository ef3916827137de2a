#include "gridfooter.h"

#include "data/backgroundqueries.h"
#include "data/sharedcursor.h"
#include "widgets/cursorgrid.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

using namespace Qt::StringLiterals;

GridFooter::GridFooter(CursorGrid *grid, QWidget *parent)
    : QWidget(parent)
    , m_grid(grid)
{
    setObjectName(u"gridFooter"_s);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    followView(grid, grid->horizontalHeader());
    connect(grid->model(), &QAbstractItemModel::modelReset, this, &GridFooter::bindCursor);
    bindCursor();
}

void GridFooter::followView(QAbstractScrollArea *view, QHeaderView *header)
{
    delete m_viewConnections;
    m_viewConnections = new QObject(this);
    m_view = view;
    m_header = header;
    auto repaint = [this] { update(); };
    connect(header, &QHeaderView::sectionResized, m_viewConnections, repaint);
    connect(header, &QHeaderView::sectionMoved, m_viewConnections, repaint);
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, m_viewConnections, repaint);
    update();
}

bool GridFooter::hasSummaries() const
{
    for (const GridColumn &c : m_grid->gridColumns()) {
        if (c.summary != GridColumn::Summary::None)
            return true;
    }
    return false;
}

void GridFooter::bindCursor()
{
    delete m_cursorConnections;
    m_cursorConnections = nullptr;
    SharedCursor *cursor = m_grid->cursor();
    setVisible(cursor && hasSummaries());
    if (!cursor)
        return;
    // A context object, so that binding again drops the old connections.
    m_cursorConnections = new QObject(this);
    connect(cursor, &QAbstractItemModel::modelReset, m_cursorConnections,
            [this] { recount(false); });
    connect(cursor, &SharedCursor::afterPost, m_cursorConnections, [this] { recount(); });
    connect(cursor, &SharedCursor::afterDelete, m_cursorConnections, [this] { recount(); });
    recount(false);
}

void GridFooter::recount(bool force)
{
    SharedCursor *cursor = m_grid->cursor();
    if (!cursor || !hasSummaries())
        return;
    QStringList sums;
    for (const GridColumn &c : m_grid->gridColumns()) {
        if (c.summary == GridColumn::Summary::Sum)
            sums << c.field;
    }
    const BoundSql sql = cursor->summaryStatement(sums);
    QString order;
    for (const SortKey &k : cursor->sort())
        order += k.column + (k.order == Qt::AscendingOrder ? u"+"_s : u"-"_s);
    if (sql.text.isEmpty()) {
        m_texts.clear();
        update();
        return;
    }
    // Sorting reads the rows anew but leaves the figures as they are; the
    // same rows read again (a refresh) may hold others.
    const bool sameRows = sql.text == m_last.text && sql.values == m_last.values;
    if (!force && sameRows && order != m_lastOrder) {
        m_lastOrder = order;
        return;
    }
    m_last = sql;
    m_lastOrder = order;
    m_counting = true;
    const quint64 ticket = ++m_ticket;
    const QList<GridColumn> columns = m_grid->gridColumns();
    BackgroundQueries::instance()->run(
        cursor->connection().connectionName(), sql, this,
        [this, ticket, columns](const BackgroundQueries::Rows &rows, const QString &error) {
            if (ticket != m_ticket)
                return; // a later question is on its way
            m_counting = false;
            m_texts.clear();
            const QVariantList row = rows.value(0);
            if (error.isEmpty() && !row.isEmpty()) {
                int sum = 1;
                for (const GridColumn &c : columns) {
                    QVariant figure;
                    DisplayFormat format = c.format;
                    if (c.summary == GridColumn::Summary::Count) {
                        figure = row.value(0);
                        format = DisplayFormat::Number;
                    } else if (c.summary == GridColumn::Summary::Sum) {
                        figure = row.value(sum++);
                        if (figure.isNull())
                            figure = 0;
                    } else {
                        continue;
                    }
                    const QString shown = Formats::text(
                        figure, format == DisplayFormat::Integer ? DisplayFormat::Number : format);
                    m_texts.insert(c.field.toLower(), c.summaryPattern.isEmpty()
                                                          ? shown
                                                          : c.summaryPattern.arg(shown));
                }
            }
            update();
            emit counted();
        });
}

QSize GridFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void GridFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    p.setPen(palette().mid().color());
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(palette().windowText().color());
    const QHeaderView *header = m_header;
    const int offset = mapFromGlobal(m_view->viewport()->mapToGlobal(QPoint(0, 0))).x();
    SharedCursor *cursor = m_grid->cursor();
    if (!cursor)
        return;
    for (const GridColumn &c : m_grid->gridColumns()) {
        const QString text = m_texts.value(c.field.toLower());
        const int logical = cursor->columnIndex(c.field);
        if (text.isEmpty() || logical < 0 || header->isSectionHidden(logical))
            continue;
        const QRect cell(offset + header->sectionViewportPosition(logical), 0,
                         header->sectionSize(logical), height());
        // A figure wider than its column reaches into the next, not cut.
        p.drawText(cell.adjusted(4, 0, -4, 0), int(Formats::alignment(c.format)) | Qt::TextDontClip,
                   text);
    }
}
