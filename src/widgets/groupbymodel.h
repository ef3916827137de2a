#pragma once

#include <QAbstractItemModel>
#include <QPointer>

#include <functional>

class CursorColumnsModel;
class SharedCursor;

// The rows of a grid grouped by one column: a heading per value with its
// number of rows, the rows under it. The cursor is sorted by that column
// first, so each group is one stretch of the cursor's rows; the values and
// their counts come from the database in one statement, and the rows of a
// group are read only when they are shown.
class GroupByModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    struct Group
    {
        QVariant value;
        int count = 0;
        int offset = 0; // the cursor's row of its first member
    };
    // True when a's group is shown before b's.
    using GroupOrder = std::function<bool(const QVariant &a, const QVariant &b)>;

    explicit GroupByModel(QObject *parent = nullptr);

    // columns: the grid's formatted view of the cursor.
    void setSource(CursorColumnsModel *columns, SharedCursor *cursor);
    // Groups by field, with the heading's caption; empty field: no groups.
    void setGroupColumn(const QString &field, const QString &caption,
                        Qt::SortOrder order = Qt::AscendingOrder);
    QString groupColumn() const { return m_field; }
    // Shows the groups in another order than the database's (a caller's collation).
    void setGroupOrder(GroupOrder order) { m_order = std::move(order); }
    // Reads the groups again from the cursor's rows (after a change of them).
    void reload();

    const QList<Group> &groups() const { return m_groups; }
    bool isLoading() const { return m_loading; }
    // The cursor's row of an index, -1 for a heading.
    int cursorRow(const QModelIndex &index) const;
    QModelIndex indexOfCursorRow(int row, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    void groupsLoaded();

private:
    void load(const QList<Group> &groups);
    int groupOfRow(int cursorRow) const;
    void readWanted();

    QPointer<CursorColumnsModel> m_columns;
    QPointer<SharedCursor> m_cursor;
    QString m_field;
    QString m_caption;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    GroupOrder m_order;
    QList<Group> m_groups;     // in the order shown
    QList<int> m_byOffset;     // group numbers by ascending offset
    mutable int m_wanted = -1; // the furthest row a view asked for and not yet read
    bool m_loading = false;
    quint64 m_ticket = 0;
};
