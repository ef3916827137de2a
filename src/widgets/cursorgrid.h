#pragma once

#include "base/displayformat.h"

#include <QIdentityProxyModel>
#include <QTableView>

class SharedCursor;

// One column of a grid over a cursor: the cursor's column, the caption
// shown, the width, how the value reads, and the figure its footer shows.
struct GridColumn
{
    enum class Summary { None, Sum, Count };

    QString field;
    QString caption;
    int width = 100;
    DisplayFormat format = DisplayFormat::Plain;
    QString pattern; // a date format, or a number template holding "%1"
    Summary summary = Summary::None;
    QString summaryPattern;  // the footer's text around the figure, "%1" by default
    Qt::Alignment alignment; // none: as the format reads best
    QString placeholder;     // shown, greyed, where the value is empty

    // The same column with its values centred.
    GridColumn centred() const
    {
        GridColumn c = *this;
        c.alignment = Qt::AlignCenter;
        return c;
    }
};

// Captions, alignment and display formats over a cursor's columns.
class CursorColumnsModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    explicit CursorColumnsModel(QObject *parent = nullptr)
        : QIdentityProxyModel(parent)
    {}
    void setColumns(const QList<GridColumn> &columns);
    const GridColumn *columnFor(int sourceColumn) const;

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<GridColumn> m_columns;
};

// A read-only grid over a shared cursor showing the listed columns in their
// order; the grid's current row and the cursor's current row follow each
// other. A click on a column header sorts the cursor by that column in the
// database (a second click reverses it); rows are read as the grid scrolls.
class CursorGrid : public QTableView
{
    Q_OBJECT

public:
    explicit CursorGrid(QWidget *parent = nullptr);

    void bind(SharedCursor *cursor, const QList<GridColumn> &columns);
    SharedCursor *cursor() const { return m_cursor; }
    const QList<GridColumn> &gridColumns() const { return m_columns; }
    // The grid column shown at a model column, or nullptr.
    const GridColumn *gridColumnAt(int logical) const;
    // Rows of the cursor that are selected, in ascending order.
    QList<int> selectedCursorRows() const;
    // Header clicks sort (on by default).
    void setHeaderSorting(bool on) { m_headerSorting = on; }
    // Sorts the cursor by a grid column; false (the cursor says why) when it could not.
    bool sortBy(const QString &field, Qt::SortOrder order);

signals:
    // A double click or Enter on a row.
    void rowActivated(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyColumns();
    void followCursor();
    void fitRowIndicator();
    void headerClicked(int logical);
    void showSortIndicator();

    SharedCursor *m_cursor = nullptr;
    CursorColumnsModel *m_columnsModel;
    QList<GridColumn> m_columns;
    bool m_syncing = false;
    bool m_headerSorting = true;
};
