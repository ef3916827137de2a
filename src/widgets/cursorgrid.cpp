#include "cursorgrid.h"

#include "data/sharedcursor.h"

#include <QDateTime>
#include <QHeaderView>
#include <QLocale>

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
    if (role == Qt::TextAlignmentRole && column)
        return QVariant(column->alignment);
    const QVariant value =
        QIdentityProxyModel::data(index, role == Qt::DisplayRole ? Qt::EditRole : role);
    if (role != Qt::DisplayRole)
        return value;
    if (value.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        if (column && !column->format.isEmpty())
            return dt.toString(column->format);
        return QLocale().toString(dt, QLocale::ShortFormat);
    }
    if (value.typeId() == QMetaType::QString)
        return value.toString().trimmed(); // fixed-width text comes padded
    return value;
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
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
    verticalHeader()->setFixedWidth(18); // the row indicator
    horizontalHeader()->setHighlightSections(false);
    setModel(m_columnsModel);
    connect(m_columnsModel, &QAbstractItemModel::modelReset, this, &CursorGrid::applyColumns);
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
}

QList<int> CursorGrid::selectedCursorRows() const
{
    QList<int> rows;
    for (const QModelIndex &index : selectionModel()->selectedRows())
        rows << index.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}
