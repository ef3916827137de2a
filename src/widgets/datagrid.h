#pragma once

#include "data/cursorsql.h"
#include "widgets/cursorgrid.h"

#include <QWidget>

class FilterLineEdit;
class GridFooter;
class GroupByModel;
class QComboBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class QTreeView;

// A list grid with what the list windows share: the grid over a cursor
// (header sorting in the database, display formats, rows read as it
// scrolls), its footer of sums and counts, a quick filter box, the grid's
// own filter dialog, and grouping by a column dragged into the group box.
// Filters narrow the cursor in the database with bound values and never
// change the window's statement.
class DataGrid : public QWidget
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget *parent = nullptr);

    void bind(SharedCursor *cursor, const QList<GridColumn> &columns);
    SharedCursor *cursor() const;
    CursorGrid *grid() const { return m_grid; }
    QTreeView *tree() const { return m_tree; }
    GridFooter *footer() const { return m_footer; }
    GroupByModel *groups() const { return m_groups; }
    FilterLineEdit *quickFilterBox() const { return m_quickBox; }

    // The group box where a column header can be dropped (hidden by default).
    void setGroupingAllowed(bool allowed);
    // Groups by a column (empty: no groups); false when the cursor could not sort by it.
    bool groupBy(const QString &field, Qt::SortOrder order = Qt::AscendingOrder);
    QString groupedBy() const;
    // The quick filter: a column and a text matched anywhere in it (hidden by default).
    void setQuickFilterVisible(bool visible);
    void setQuickFilter(const QString &field, const QString &text);

    // Conditions of the grid's filter dialog, and the window's own that stay.
    QList<FilterCondition> dialogConditions() const { return m_dialog; }
    bool setDialogConditions(const QList<FilterCondition> &conditions);
    void setFixedConditions(const QList<FilterCondition> &conditions) { m_fixed = conditions; }
    // "过滤显示": the filter dialog; its conditions narrow the rows shown.
    void showFilterDialog();
    // Drops the grid's filters and groups; the cursor shows its statement's rows.
    bool clearFilters();

    // The cursor's rows that are selected, ascending.
    QList<int> selectedCursorRows() const;

signals:
    // A double click or Enter on a row of the cursor.
    void rowActivated(int cursorRow);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool applyFilter();
    void followCursorInTree();
    void syncTreeColumns();
    void showGroupPanel();
    void headerMenu(const QPoint &pos);

    CursorGrid *m_grid;
    QTreeView *m_tree;
    QStackedWidget *m_stack;
    GridFooter *m_footer;
    GroupByModel *m_groups;
    QWidget *m_groupPanel;
    QLabel *m_groupHint;
    QToolButton *m_groupChip;
    QWidget *m_quickBar;
    QComboBox *m_quickColumn;
    FilterLineEdit *m_quickBox;
    QList<FilterCondition> m_fixed, m_dialog;
    FilterCondition m_quick;
    bool m_groupingAllowed = false;
    bool m_syncing = false;
    int m_pressedSection = -1;
    QPoint m_pressedAt;
};
