#include "datagrid.h"

#include "base/messagebox.h"
#include "data/sharedcursor.h"
#include "widgets/filterlineedit.h"
#include "widgets/gridfilterdialog.h"
#include "widgets/gridfooter.h"
#include "widgets/groupbymodel.h"
#include "widgets/named.h"

#include <QApplication>
#include <QComboBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
const QString ColumnMime = u"application/x-tavrel-grid-column"_s;
}

DataGrid::DataGrid(QWidget *parent)
    : QWidget(parent)
    , m_grid(new CursorGrid)
    , m_tree(new QTreeView)
    , m_stack(new QStackedWidget)
    , m_groups(new GroupByModel(this))
{
    m_grid->setObjectName(u"grid"_s);
    m_tree->setObjectName(u"groupedGrid"_s);
    m_tree->setUniformRowHeights(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tree->setModel(m_groups);
    m_stack->addWidget(m_grid);
    m_stack->addWidget(m_tree);
    m_footer = new GridFooter(m_grid);

    // The group box: a hint, or the grouped column as a chip that removes it.
    auto *panel = new QFrame;
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setBackgroundRole(QPalette::AlternateBase);
    panel->setAutoFillBackground(true);
    m_groupPanel = panel;
    m_groupPanel->setObjectName(u"groupPanel"_s);
    m_groupPanel->setAcceptDrops(true);
    m_groupPanel->installEventFilter(this);
    m_groupHint = new QLabel(u"拖动列标题到此处，按该列分组"_s);
    m_groupHint->setEnabled(false);
    m_groupChip = named(new QToolButton, u"groupChip"_s);
    m_groupChip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_groupChip->setToolTip(u"取消分组"_s);
    connect(m_groupChip, &QToolButton::clicked, this, [this] { groupBy({}); });
    auto *groupLayout = new QHBoxLayout(m_groupPanel);
    groupLayout->setContentsMargins(6, 4, 6, 4);
    groupLayout->addWidget(m_groupHint);
    groupLayout->addWidget(m_groupChip);
    groupLayout->addStretch();
    m_groupPanel->hide();

    m_quickBar = new QWidget;
    m_quickBar->setObjectName(u"quickFilter"_s);
    m_quickColumn = named(new QComboBox, u"quickFilterColumn"_s);
    m_quickBox = named(new FilterLineEdit, u"quickFilterText"_s);
    m_quickBox->setPlaceholderText(u"输入要查找的内容"_s);
    auto *quickLayout = new QHBoxLayout(m_quickBar);
    quickLayout->setContentsMargins(0, 0, 0, 0);
    quickLayout->addWidget(new QLabel(u"查找："_s));
    quickLayout->addWidget(m_quickColumn);
    quickLayout->addWidget(m_quickBox, 1);
    m_quickBar->hide();
    connect(m_quickBox, &FilterLineEdit::filterChanged, this, [this](const QString &text) {
        setQuickFilter(m_quickColumn->currentData().toString(), text);
    });
    connect(m_quickColumn, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_quickBox->text().isEmpty())
            setQuickFilter(m_quickColumn->currentData().toString(), m_quickBox->text());
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_quickBar);
    layout->addWidget(m_groupPanel);
    layout->addWidget(m_stack, 1);
    layout->addWidget(m_footer);

    connect(m_grid, &CursorGrid::rowActivated, this, &DataGrid::rowActivated);
    connect(m_tree, &QTreeView::doubleClicked, this, [this](const QModelIndex &index) {
        const int row = m_groups->cursorRow(index);
        if (row >= 0)
            emit rowActivated(row);
    });
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                const int row = m_groups->cursorRow(current);
                if (!m_syncing && row >= 0 && cursor())
                    cursor()->setCurrentRow(row);
            });
    connect(m_groups, &GroupByModel::groupsLoaded, this, [this] {
        syncTreeColumns();
        m_tree->expandAll();
        m_tree->setFirstColumnSpanned(0, {}, false);
        for (int g = 0; g < m_groups->rowCount(); ++g)
            m_tree->setFirstColumnSpanned(g, {}, true);
        followCursorInTree();
    });
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    m_grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->horizontalHeader(), &QWidget::customContextMenuRequested, this,
            &DataGrid::headerMenu);
}

void DataGrid::bind(SharedCursor *cursor, const QList<GridColumn> &columns)
{
    if (SharedCursor *old = this->cursor())
        disconnect(old, nullptr, this, nullptr);
    m_grid->bind(cursor, columns);
    m_groups->setSource(qobject_cast<CursorColumnsModel *>(m_grid->model()), cursor);
    m_quickColumn->clear();
    for (const GridColumn &c : columns)
        m_quickColumn->addItem(c.caption, c.field);
    syncTreeColumns();
    connect(cursor, &SharedCursor::afterScroll, this, &DataGrid::followCursorInTree);
}

void DataGrid::syncTreeColumns()
{
    // The tree shows the grid's columns in the grid's order and widths; the
    // first one is wider by the indent that puts the rows under their group.
    QHeaderView *header = m_tree->header();
    header->setStretchLastSection(false);
    QHeaderView *gridHeader = m_grid->horizontalHeader();
    for (int i = 0; i < m_groups->columnCount(); ++i) {
        m_tree->setColumnHidden(i, m_grid->isColumnHidden(i));
        header->moveSection(header->visualIndex(i), gridHeader->visualIndex(i));
        const bool first = i == gridHeader->logicalIndex(0);
        m_tree->setColumnWidth(i, m_grid->columnWidth(i) + (first ? m_tree->indentation() : 0));
    }
}

SharedCursor *DataGrid::cursor() const
{
    return m_grid->cursor();
}

void DataGrid::setGroupingAllowed(bool allowed)
{
    m_groupingAllowed = allowed;
    m_groupPanel->setVisible(allowed || !groupedBy().isEmpty());
    showGroupPanel();
}

QString DataGrid::groupedBy() const
{
    return m_groups->groupColumn();
}

bool DataGrid::groupBy(const QString &field, Qt::SortOrder order)
{
    SharedCursor *c = cursor();
    if (!c)
        return false;
    if (field.isEmpty()) {
        m_groups->setGroupColumn({}, {});
        m_stack->setCurrentWidget(m_grid);
        m_footer->followView(m_grid, m_grid->horizontalHeader());
        showGroupPanel();
        return true;
    }
    QString caption = field;
    for (const GridColumn &g : m_grid->gridColumns()) {
        if (g.field.compare(field, Qt::CaseInsensitive) == 0)
            caption = g.caption;
    }
    // Each group is one stretch of the cursor's rows: sort by the column first.
    QList<SortKey> keys{{field, order}};
    for (const SortKey &k : c->sort()) {
        if (k.column.compare(field, Qt::CaseInsensitive) != 0)
            keys << k;
    }
    if (!c->setSort(keys))
        return false;
    m_groups->setGroupColumn(field, caption, order);
    m_stack->setCurrentWidget(m_tree);
    m_footer->followView(m_tree, m_tree->header());
    showGroupPanel();
    return true;
}

void DataGrid::showGroupPanel()
{
    const QString field = groupedBy();
    QString caption;
    for (const GridColumn &g : m_grid->gridColumns()) {
        if (g.field.compare(field, Qt::CaseInsensitive) == 0)
            caption = g.caption;
    }
    m_groupHint->setVisible(field.isEmpty());
    m_groupChip->setVisible(!field.isEmpty());
    m_groupChip->setText(caption + u"  ✕"_s);
    m_groupPanel->setVisible(m_groupingAllowed);
}

void DataGrid::followCursorInTree()
{
    SharedCursor *c = cursor();
    if (!c || m_stack->currentWidget() != m_tree || c->currentRow() < 0)
        return;
    const QModelIndex index = m_groups->indexOfCursorRow(c->currentRow());
    if (!index.isValid() || index == m_tree->currentIndex())
        return;
    m_syncing = true;
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                         QItemSelectionModel::Rows);
    m_syncing = false;
}

void DataGrid::setQuickFilterVisible(bool visible)
{
    m_quickBar->setVisible(visible);
}

void DataGrid::setQuickFilter(const QString &field, const QString &text)
{
    m_quick = text.isEmpty() ? FilterCondition{} : FilterCondition{field, FilterOp::Contains, text};
    applyFilter();
}

bool DataGrid::setDialogConditions(const QList<FilterCondition> &conditions)
{
    m_dialog = conditions;
    return applyFilter();
}

bool DataGrid::applyFilter()
{
    SharedCursor *c = cursor();
    if (!c)
        return false;
    QList<FilterCondition> all = m_fixed + m_dialog;
    if (!m_quick.column.isEmpty())
        all << m_quick;
    if (c->setFilter(all))
        return true;
    MessageBoxes::show(u"错误"_s, u"过滤数据失败：\n"_s + c->lastError(), MessageIcon::Critical);
    return false;
}

void DataGrid::showFilterDialog()
{
    GridFilterDialog dialog(m_grid->gridColumns(), this);
    dialog.setConditions(m_dialog);
    if (m_dialog.isEmpty())
        dialog.addCondition();
    if (dialog.exec() != QDialog::Accepted)
        return;
    QList<FilterCondition> conditions;
    QString problem;
    if (dialog.conditions(&conditions, &problem))
        setDialogConditions(conditions);
}

bool DataGrid::clearFilters()
{
    m_dialog.clear();
    m_quick = {};
    m_quickBox->blockSignals(true);
    m_quickBox->clear();
    m_quickBox->blockSignals(false);
    groupBy({});
    return applyFilter();
}

QList<int> DataGrid::selectedCursorRows() const
{
    if (m_stack->currentWidget() == m_grid)
        return m_grid->selectedCursorRows();
    QList<int> rows;
    for (const QModelIndex &index : m_tree->selectionModel()->selectedRows()) {
        const int row = m_groups->cursorRow(index);
        if (row >= 0)
            rows << row;
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void DataGrid::headerMenu(const QPoint &pos)
{
    const int logical = m_grid->horizontalHeader()->logicalIndexAt(pos);
    const GridColumn *column = m_grid->gridColumnAt(logical);
    if (!column || !m_groupingAllowed)
        return;
    QMenu menu(this);
    const QString field = column->field;
    menu.addAction(u"按此列分组"_s, this, [this, field] { groupBy(field); });
    if (!groupedBy().isEmpty())
        menu.addAction(u"取消分组"_s, this, [this] { groupBy({}); });
    menu.exec(m_grid->horizontalHeader()->mapToGlobal(pos));
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    QHeaderView *header = m_grid->horizontalHeader();
    if (watched == header->viewport() && m_groupingAllowed) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            m_pressedSection = header->logicalIndexAt(e->position().toPoint());
            m_pressedAt = e->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_pressedSection >= 0) {
            auto *e = static_cast<QMouseEvent *>(event);
            // Dragged out of the header, upwards or downwards: a column to group by.
            const QPoint at = e->position().toPoint();
            if ((at - m_pressedAt).manhattanLength() > QApplication::startDragDistance() &&
                !header->rect().contains(at)) {
                const GridColumn *column = m_grid->gridColumnAt(m_pressedSection);
                m_pressedSection = -1;
                if (column) {
                    auto *mime = new QMimeData;
                    mime->setData(ColumnMime, column->field.toUtf8());
                    auto *drag = new QDrag(header);
                    drag->setMimeData(mime);
                    drag->exec(Qt::CopyAction);
                    return true;
                }
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_pressedSection = -1;
        }
    }
    if (watched == m_groupPanel) {
        if (event->type() == QEvent::DragEnter) {
            auto *e = static_cast<QDragEnterEvent *>(event);
            if (e->mimeData()->hasFormat(ColumnMime))
                e->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *e = static_cast<QDropEvent *>(event);
            groupBy(QString::fromUtf8(e->mimeData()->data(ColumnMime)));
            e->acceptProposedAction();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
