#pragma once

#include <QIdentityProxyModel>
#include <QTableView>

class SharedCursor;

// One column of a grid over a cursor: the cursor's column, the caption shown,
// the width and how the value is shown.
struct GridColumn
{
    QString field;
    QString caption;
    int width = 100;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    QString format; // for dates: a QDateTime format; empty: the system's short format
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
// order; the grid's current row and the cursor's current row follow each other.
class CursorGrid : public QTableView
{
    Q_OBJECT

public:
    explicit CursorGrid(QWidget *parent = nullptr);

    void bind(SharedCursor *cursor, const QList<GridColumn> &columns);
    SharedCursor *cursor() const { return m_cursor; }
    // Rows of the cursor that are selected, in ascending order.
    QList<int> selectedCursorRows() const;

private:
    void applyColumns();
    void followCursor();

    SharedCursor *m_cursor = nullptr;
    CursorColumnsModel *m_columnsModel;
    QList<GridColumn> m_columns;
    bool m_syncing = false;
};
