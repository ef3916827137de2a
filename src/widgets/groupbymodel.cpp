#include "groupbymodel.h"

#include "base/displayformat.h"
#include "data/backgroundqueries.h"
#include "data/sharedcursor.h"
#include "widgets/cursorgrid.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// Internal ids: 0 for a heading, group number + 1 for a member row.
constexpr quintptr Heading = 0;
} // namespace

GroupByModel::GroupByModel(QObject *parent)
    : QAbstractItemModel(parent)
{}

void GroupByModel::setSource(CursorColumnsModel *columns, SharedCursor *cursor)
{
    if (m_cursor)
        disconnect(m_cursor, nullptr, this, nullptr);
    m_columns = columns;
    m_cursor = cursor;
    if (cursor) {
        connect(cursor, &QAbstractItemModel::modelReset, this, &GroupByModel::reload);
        connect(cursor, &QAbstractItemModel::rowsMoved, this, &GroupByModel::reload);
        connect(cursor, &QAbstractItemModel::rowsRemoved, this, &GroupByModel::reload);
        connect(cursor, &SharedCursor::afterPost, this, &GroupByModel::reload);
        connect(cursor, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &from, const QModelIndex &to) {
                    for (int row = from.row(); row <= to.row(); ++row) {
                        const QModelIndex first = indexOfCursorRow(row, from.column());
                        if (first.isValid())
                            emit dataChanged(first, first.siblingAtColumn(to.column()));
                    }
                });
    }
    reload();
}

void GroupByModel::setGroupColumn(const QString &field, const QString &caption, Qt::SortOrder order)
{
    m_field = field;
    m_caption = caption;
    m_sortOrder = order;
    reload();
}

void GroupByModel::reload()
{
    const quint64 ticket = ++m_ticket;
    if (!m_cursor || m_field.isEmpty() || !m_cursor->isOpen()) {
        load({});
        return;
    }
    const BoundSql sql = m_cursor->groupStatement(m_field, m_sortOrder);
    if (sql.text.isEmpty()) {
        load({});
        return;
    }
    m_loading = true;
    BackgroundQueries::instance()->run(
        m_cursor->connection().connectionName(), sql, this,
        [this, ticket](const BackgroundQueries::Rows &rows, const QString &) {
            if (ticket != m_ticket)
                return;
            QList<Group> groups;
            int offset = 0;
            for (const QVariantList &row : rows) {
                const int count = row.value(1).toInt();
                groups.append({row.value(0), count, offset});
                offset += count;
            }
            load(groups);
        });
}

void GroupByModel::load(const QList<Group> &groups)
{
    beginResetModel();
    m_loading = false;
    m_wanted = -1;
    m_groups = groups;
    if (m_order) {
        std::stable_sort(m_groups.begin(), m_groups.end(), [this](const Group &a, const Group &b) {
            return m_order(a.value, b.value);
        });
    }
    m_byOffset.clear();
    for (int i = 0; i < m_groups.size(); ++i)
        m_byOffset << i;
    std::sort(m_byOffset.begin(), m_byOffset.end(),
              [this](int a, int b) { return m_groups[a].offset < m_groups[b].offset; });
    endResetModel();
    emit groupsLoaded();
}

int GroupByModel::groupOfRow(int cursorRow) const
{
    auto it = std::upper_bound(m_byOffset.begin(), m_byOffset.end(), cursorRow,
                               [this](int row, int g) { return row < m_groups[g].offset; });
    if (it == m_byOffset.begin())
        return -1;
    const int g = *(it - 1);
    return cursorRow < m_groups[g].offset + m_groups[g].count ? g : -1;
}

int GroupByModel::cursorRow(const QModelIndex &index) const
{
    if (!index.isValid() || index.internalId() == Heading)
        return -1;
    return m_groups[int(index.internalId()) - 1].offset + index.row();
}

QModelIndex GroupByModel::indexOfCursorRow(int row, int column) const
{
    const int g = groupOfRow(row);
    return g < 0 ? QModelIndex() : createIndex(row - m_groups[g].offset, column, quintptr(g + 1));
}

QModelIndex GroupByModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= columnCount())
        return {};
    if (!parent.isValid())
        return row < m_groups.size() ? createIndex(row, column, Heading) : QModelIndex();
    if (parent.internalId() != Heading || row >= m_groups[parent.row()].count)
        return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex GroupByModel::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == Heading)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, Heading);
}

int GroupByModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_groups.size());
    if (parent.internalId() == Heading && parent.column() == 0)
        return m_groups[parent.row()].count;
    return 0;
}

int GroupByModel::columnCount(const QModelIndex &) const
{
    return m_columns ? m_columns->columnCount() : 0;
}

QVariant GroupByModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_columns)
        return {};
    if (index.internalId() == Heading) {
        if (role != Qt::DisplayRole || index.column() != 0)
            return {};
        const Group &g = m_groups[index.row()];
        const int column = m_cursor ? m_cursor->columnIndex(m_field) : -1;
        const GridColumn *shown = m_columns->columnFor(column);
        const QString value = shown ? Formats::text(g.value, shown->format, shown->pattern)
                                    : Formats::text(g.value, DisplayFormat::Plain);
        return u"%1：%2（%3）"_s.arg(m_caption, value).arg(g.count);
    }
    const int row = cursorRow(index);
    if (m_cursor && row >= m_cursor->rowCount()) {
        // Read when the painting is over, never while it runs.
        if (row > m_wanted) {
            if (m_wanted < 0)
                QTimer::singleShot(0, const_cast<GroupByModel *>(this), &GroupByModel::readWanted);
            m_wanted = row;
        }
        return {};
    }
    return m_columns->index(row, index.column()).data(role);
}

void GroupByModel::readWanted()
{
    const int wanted = m_wanted;
    m_wanted = -1;
    if (!m_cursor || wanted < 0)
        return;
    const int before = m_cursor->rowCount();
    m_cursor->ensureKnown(wanted);
    for (int g = 0; g < m_groups.size(); ++g) {
        const Group &group = m_groups[g];
        if (group.offset + group.count > before && group.offset <= wanted && group.count > 0) {
            const QModelIndex parent = index(g, 0);
            emit dataChanged(index(0, 0, parent),
                             index(group.count - 1, columnCount() - 1, parent));
        }
    }
}

QVariant GroupByModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return m_columns ? m_columns->headerData(section, orientation, role) : QVariant();
}

Qt::ItemFlags GroupByModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
