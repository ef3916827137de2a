#include "cursorgrid.h"

#include "data/sharedcursor.h"

#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>

void CursorColumnsModel::setColumns(const QList<GridColumn> &columns)
{
    beginResetModel();
    m_columns = columns;
    endResetModel();
}

const GridColumn *CursorColumnsModel::columnFor(int sourceColumn) const
{
    auto *cursor = qobject_cast<SharedCursor *>(sourceModel());
    if (!cursor)
        return nullptr;
    const QString name = cursor->columns().value(sourceColumn);
    for (const GridColumn &c : m_columns) {
        if (c.field.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

QVariant CursorColumnsModel::data(const QModelIndex &index, int role) const
{
    const GridColumn *column = columnFor(index.column());
    if (role == Qt::TextAlignmentRole) {
        if (column && column->alignment)
            return QVariant(column->alignment);
        return QVariant(Formats::alignment(column ? column->format : DisplayFormat::Plain));
    }
    const bool asksValue = column && !column->placeholder.isEmpty() && [&] {
        const QVariant v = QIdentityProxyModel::data(index, Qt::EditRole);
        return v.isNull() || v.toString().isEmpty();
    }();
    if (asksValue && role == Qt::ForegroundRole)
        return QColor(Qt::gray);
    if (role != Qt::DisplayRole)
        return QIdentityProxyModel::data(index, role);
    if (asksValue)
        return column->placeholder;
    const QVariant value = QIdentityProxyModel::data(index, Qt::EditRole);
    return column ? Formats::text(value, column->format, column->pattern)
                  : Formats::text(value, DisplayFormat::Plain);
}

QVariant CursorColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        const GridColumn *column = columnFor(section);
        if (column && role == Qt::DisplayRole)
            return column->caption;
        if (role == Qt::TextAlignmentRole)
            return QVariant(Qt::AlignCenter);
    }
    return QIdentityProxyModel::headerData(section, orientation, role);
}

CursorGrid::CursorGrid(QWidget *parent)
    : QTableView(parent)
    , m_columnsModel(new CursorColumnsModel(this))
{
    setEditTriggers(NoEditTriggers);
    setSelectionBehavior(SelectRows);
    setAlternatingRowColors(true);
    setWordWrap(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitRowIndicator();
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(true);
    setModel(m_columnsModel);
    connect(m_columnsModel, &QAbstractItemModel::modelReset, this, &CursorGrid::applyColumns);
    connect(m_columnsModel, &QAbstractItemModel::modelReset, this, &CursorGrid::fitRowIndicator);
    connect(m_columnsModel, &QAbstractItemModel::rowsInserted, this, &CursorGrid::fitRowIndicator);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &CursorGrid::headerClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.isValid())
            emit rowActivated(index.row());
    });
}

void CursorGrid::bind(SharedCursor *cursor, const QList<GridColumn> &columns)
{
    if (m_cursor)
        disconnect(m_cursor, nullptr, this, nullptr);
    m_cursor = cursor;
    m_columns = columns;
    m_columnsModel->setSourceModel(cursor);
    m_columnsModel->setColumns(columns);
    connect(cursor, &SharedCursor::afterScroll, this, &CursorGrid::followCursor);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!m_syncing && current.isValid() && m_cursor)
                    m_cursor->setCurrentRow(current.row());
            });
    applyColumns();
    followCursor();
}

const GridColumn *CursorGrid::gridColumnAt(int logical) const
{
    return m_columnsModel->columnFor(logical);
}

void CursorGrid::applyColumns()
{
    if (!m_cursor)
        return;
    QHeaderView *header = horizontalHeader();
    const QStringList fields = m_cursor->columns();
    for (int i = 0; i < fields.size(); ++i)
        setColumnHidden(i, m_columnsModel->columnFor(i) == nullptr);
    int visual = 0;
    for (const GridColumn &c : std::as_const(m_columns)) {
        const int logical = m_cursor->columnIndex(c.field);
        if (logical < 0)
            continue;
        header->moveSection(header->visualIndex(logical), visual++);
        setColumnWidth(logical, c.width);
    }
    showSortIndicator();
    followCursor();
}

void CursorGrid::followCursor()
{
    if (!m_cursor || m_cursor->currentRow() < 0)
        return;
    const int column =
        m_columns.isEmpty() ? 0 : qMax(0, m_cursor->columnIndex(m_columns.first().field));
    const QModelIndex index = m_columnsModel->index(m_cursor->currentRow(), column);
    if (index == currentIndex())
        return;
    m_syncing = true;
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    m_syncing = false;
    scrollTo(index); // a row saved or located elsewhere comes into sight
}

void CursorGrid::fitRowIndicator()
{
    // The row indicator numbers the rows: wide enough for the last one.
    const int rows = qMax(99, m_columnsModel->rowCount());
    const int digits = int(QString::number(rows).size());
    verticalHeader()->setFixedWidth(fontMetrics().horizontalAdvance(QString(digits, u'0')) + 10);
}

bool CursorGrid::sortBy(const QString &field, Qt::SortOrder order)
{
    if (!m_cursor || !m_cursor->setSort({{field, order}}))
        return false;
    showSortIndicator();
    return true;
}

void CursorGrid::headerClicked(int logical)
{
    const GridColumn *column = gridColumnAt(logical);
    if (!m_headerSorting || !column || !m_cursor)
        return;
    const QList<SortKey> now = m_cursor->sort();
    const bool same =
        !now.isEmpty() &&
        now.first().column.compare(m_cursor->columns().value(logical), Qt::CaseInsensitive) == 0;
    const Qt::SortOrder order =
        same && now.first().order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortBy(column->field, order);
}

void CursorGrid::showSortIndicator()
{
    const QList<SortKey> keys = m_cursor ? m_cursor->sort() : QList<SortKey>();
    const int logical = keys.isEmpty() ? -1 : m_cursor->columnIndex(keys.first().column);
    horizontalHeader()->setSortIndicatorShown(logical >= 0);
    if (logical >= 0)
        horizontalHeader()->setSortIndicator(logical, keys.first().order);
}

void CursorGrid::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        currentIndex().isValid()) {
        emit rowActivated(currentIndex().row());
        return;
    }
    QTableView::keyPressEvent(event);
}

QList<int> CursorGrid::selectedCursorRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}
