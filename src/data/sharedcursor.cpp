#include "sharedcursor.h"

#include "data/cursorvalues.h"

#include <QRegularExpression>
#include <QSqlQuery>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

QString tableOfStatement(const QString &statement)
{
    static const QRegularExpression re(u"\\bfrom\\s+([\\p{L}_][\\p{L}\\p{N}_]*)"_s,
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(statement);
    if (!m.hasMatch())
        return {};
    const TableDef *def = Schema::table(m.captured(1));
    return def ? def->name : m.captured(1);
}

// Checks every column the conditions name, those of their branches too;
// with a table, spells them as the table does. False, with the first
// column refused, when known() refuses one.
bool spellColumns(QList<FilterCondition> *conditions, const QString &table,
                  const std::function<bool(const QString &)> &known, QString *unknown)
{
    for (FilterCondition &c : *conditions) {
        if (c.op == FilterOp::AnyOf) {
            for (QList<FilterCondition> &branch : c.branches) {
                if (!spellColumns(&branch, table, known, unknown))
                    return false;
            }
            continue;
        }
        if (!known(c.column)) {
            *unknown = c.column;
            return false;
        }
        if (!table.isEmpty())
            c.column = Schema::canonicalColumn(table, c.column);
    }
    return true;
}

} // namespace

SharedCursor::SharedCursor(const QString &name, QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(name);
    m_rows.setReader(
        [this](const RowBlocks::Read &read, QList<Row> *rows) { return m_db.read(read, rows); });
    m_db.calculate = [this](Row &row) { calculate(row); };
    m_db.onError = [this](const QString &error) { setError(error); };
}

SharedCursor::~SharedCursor() = default;

void SharedCursor::setConnection(const QString &connectionName)
{
    m_db.connectionName = connectionName;
}

QSqlDatabase SharedCursor::connection() const
{
    return m_db.connection();
}

bool SharedCursor::setStatement(const QString &statement, const QList<FilterCondition> &conditions)
{
    if (isOpen()) {
        setError(u"the statement of an open cursor cannot be replaced"_s);
        return false;
    }
    m_db.sql.base = statement;
    if (!m_tableNamed)
        m_db.table = tableOfStatement(statement);
    m_narrowing.clear();
    // Checked against the table the new statement reads.
    const TableDef *def = Schema::table(m_db.table);
    QList<FilterCondition> checked = conditions;
    QString unknown;
    const bool known = spellColumns(
        &checked, m_db.table,
        [def](const QString &column) {
            return CursorSql::isPlainIdentifier(column) && (!def || def->column(column));
        },
        &unknown);
    if (!known) {
        setError(u"unknown column \"%1\""_s.arg(unknown));
        return false;
    }
    m_narrowing = checked;
    return true;
}

void SharedCursor::setTable(const QString &table)
{
    const TableDef *def = Schema::table(table);
    m_db.table = def ? def->name : table;
    m_tableNamed = true;
}

void SharedCursor::setParameter(const QString &name, const QVariant &value)
{
    const QString key = name.startsWith(u':') ? name : u":"_s + name;
    m_db.sql.parameters.insert(key, toDbValue(value));
}

QVariant SharedCursor::parameter(const QString &name) const
{
    return m_db.sql.parameters.value(name.startsWith(u':') ? name : u":"_s + name);
}

void SharedCursor::clearParameters()
{
    m_db.sql.parameters.clear();
}

void SharedCursor::setMaster(SharedCursor *master, const QList<QPair<QString, QString>> &links)
{
    if (m_master)
        disconnect(m_master, nullptr, this, nullptr);
    m_master = master;
    m_links = links;
    if (!master)
        return;
    connect(master, &SharedCursor::afterScroll, this, &SharedCursor::followMaster);
    connect(master, &SharedCursor::afterPost, this, &SharedCursor::followMaster);
    connect(master, &SharedCursor::afterClose, this, &SharedCursor::followMaster);
}

bool SharedCursor::checkColumn(const QString &column) const
{
    if (!CursorSql::isPlainIdentifier(column))
        return false;
    if (!m_db.cols.isEmpty())
        return columnIndex(column) >= 0 && columnIndex(column) < m_db.cols.dbCount;
    const TableDef *def = Schema::table(m_db.table);
    return def && def->column(column);
}

bool SharedCursor::setSort(const QList<SortKey> &keys)
{
    QList<SortKey> checked;
    for (const SortKey &k : keys) {
        if (!checkColumn(k.column)) {
            setError(u"unknown column \"%1\""_s.arg(k.column));
            return false;
        }
        checked.append({Schema::canonicalColumn(m_db.table, k.column), k.order});
    }
    if (isOpen() && m_state != State::Browse && !post())
        return false;
    const Row *currentRow = isOpen() ? rowAt(m_current) : nullptr;
    const Row current = currentRow ? *currentRow : Row();
    const int total = m_rows.total();
    m_db.sql.sort = checked;
    if (!isOpen())
        return true;

    QString error;
    beginResetModel();
    const bool ok = fetchFirstBlock(&error);
    if (ok && total >= 0)
        m_rows.setTotal(total); // the same rows in another order
    int position = -1;
    if (ok && !current.isEmpty()) {
        // The current row stays current where its new place costs little
        // to find; an unindexed order would scan the whole table for it.
        const QVariant key = current.value(m_db.cols.keyIndex);
        position = m_rows.findLoaded([&](const Row &row) {
            return CursorValues::same(m_db.cols.types[m_db.cols.keyIndex], row[m_db.cols.keyIndex],
                                      key);
        });
        if (position < 0 && (checked.isEmpty() || m_db.isIndexed(checked.first().column)) &&
            placeOf(current, 0, &position)) {
            m_rows.setAnchor(position, current);
            if (!makeKnown(position, false))
                position = -1;
        }
    }
    setCurrent(position >= 0 ? position : (m_rows.count() > 0 ? 0 : -1));
    endResetModel();
    emit afterScroll();
    return ok;
}

BoundSql SharedCursor::summaryStatement(const QStringList &sumColumns) const
{
    QStringList checked;
    for (const QString &c : sumColumns) {
        const int index = columnIndex(c);
        if (index < 0 || index >= m_db.cols.dbCount)
            return {};
        checked << m_db.cols.names[index];
    }
    return isOpen() ? m_db.sql.summary(checked) : BoundSql();
}

BoundSql SharedCursor::orderedStatement(const QString &selectList) const
{
    return isOpen() ? m_db.sql.ordered(selectList) : BoundSql();
}

BoundSql SharedCursor::groupStatement(const QString &column, Qt::SortOrder order) const
{
    const int index = columnIndex(column);
    if (!isOpen() || index < 0 || index >= m_db.cols.dbCount)
        return {};
    return m_db.sql.groups(m_db.cols.names[index], order);
}

bool SharedCursor::setFilter(const QList<FilterCondition> &conditions)
{
    QList<FilterCondition> checked = conditions;
    QString unknown;
    if (!spellColumns(
            &checked, QString(), [this](const QString &column) { return checkColumn(column); },
            &unknown)) {
        setError(u"unknown column \"%1\""_s.arg(unknown));
        return false;
    }
    m_filter = conditions;
    return isOpen() ? requery() : true;
}

void SharedCursor::addCalculatedColumn(const QString &name, Calculation calculation)
{
    m_calculations.append({name, std::move(calculation)});
    m_db.calculated << name;
}

void SharedCursor::setError(const QString &error)
{
    m_lastError = error;
    m_errorHandled = false;
}

void SharedCursor::captureMasterLinks()
{
    m_db.sql.conditions = m_narrowing + m_filter;
    m_db.sql.matchNothing = false;
    if (!m_master)
        return;
    // A new master row has no details yet; an edited one keeps its stored
    // values until it is saved.
    const Row *master = m_master->isOpen() && m_master->state() != State::Insert
                            ? m_master->rowAt(m_master->currentRow())
                            : nullptr;
    if (!master) {
        m_db.sql.matchNothing = true;
        return;
    }
    for (const auto &[detailColumn, masterColumn] : m_links)
        m_db.sql.conditions.append(
            {detailColumn, FilterOp::Equal, master->value(m_master->columnIndex(masterColumn))});
}

void SharedCursor::calculate(Row &row) const
{
    for (qsizetype i = 0; i < m_calculations.size(); ++i)
        row[m_db.cols.dbCount + i] = m_calculations[i].second(*this, row);
}

bool SharedCursor::fetchFirstBlock(QString *error)
{
    m_db.prepare();
    captureMasterLinks();
    m_refusals.clear();
    m_rows.setPinnedRow(-1);
    if (!m_db.checkJoin(m_tableNamed) || !m_rows.restart()) {
        *error = m_lastError;
        return false;
    }
    return true;
}

bool SharedCursor::open()
{
    if (isOpen())
        return true;
    if (m_db.sql.base.isEmpty()) {
        setError(u"the cursor has no statement"_s);
        return false;
    }
    QString error;
    beginResetModel();
    const bool ok = fetchFirstBlock(&error);
    if (ok) {
        m_state = State::Browse;
        setCurrent(m_rows.count() > 0 ? 0 : -1);
    } else {
        m_db.cols.clear();
        m_rows.clear();
    }
    endResetModel();
    if (!ok)
        return false;
    emit stateChanged(m_state);
    emit afterOpen();
    emit afterScroll();
    return true;
}

void SharedCursor::close()
{
    if (!isOpen())
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    beginResetModel();
    m_rows.clear();
    setCurrent(-1);
    m_state = State::Inactive;
    endResetModel();
    emit stateChanged(m_state);
    emit afterClose();
}

bool SharedCursor::requery()
{
    if (!isOpen())
        return open();
    if ((m_state == State::Edit || m_state == State::Insert) && !post())
        return false;
    QString error;
    beginResetModel();
    const bool ok = fetchFirstBlock(&error);
    setCurrent(ok && m_rows.count() > 0 ? 0 : -1);
    endResetModel();
    emit afterScroll();
    return ok;
}

bool SharedCursor::refresh()
{
    if (!isOpen())
        return false;
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    const QVariant key = keyValue();
    if (key.isNull())
        return requery();
    Row stored;
    bool found = false;
    if (!m_db.rowByKey(key, &stored, &found))
        return false;
    const int before = m_current;
    QString error;
    beginResetModel();
    const bool ok = fetchFirstBlock(&error);
    int position = -1;
    if (ok && found && placeOf(stored, 0, &position)) {
        m_rows.setAnchor(position, stored);
        if (!makeKnown(position, false))
            position = -1;
    }
    setCurrent(position >= 0 ? position : (m_rows.count() > 0 ? 0 : -1));
    endResetModel();
    if (m_current != before || position < 0)
        emit afterScroll();
    return ok;
}

bool SharedCursor::refreshRow()
{
    if (!isOpen() || m_state == State::Insert)
        return false;
    if (m_state == State::Edit)
        cancel();
    const Row *shown = rowAt(m_current);
    if (!shown || m_db.cols.keyIndex < 0)
        return false;
    const Row before = *shown;
    Row stored;
    bool found = false;
    if (!m_db.rowByKey(before.value(m_db.cols.keyIndex), &stored, &found))
        return false;
    if (!found) {
        removeShownRow(m_current, m_current);
        emit afterScroll();
        return true;
    }
    if (!m_db.sameOrder(before, stored)) {
        // Changed elsewhere in a sort column: the row goes to its new place,
        // so that paging past it still seeks from where it really is.
        int target = -1;
        if (!placeOf(stored, 0, &target))
            return false;
        placeRow(m_current, true, target, stored);
        emit afterScroll(); // details follow the values the row has now
        return true;
    }
    m_rows.replace(m_current, stored);
    if (emitChanged(m_current, before, stored))
        emit afterScroll();
    return true;
}

void SharedCursor::removeShownRow(int row, int current)
{
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    setCurrent(qMin(current, m_rows.count() - 1));
    endRemoveRows();
}

bool SharedCursor::emitChanged(int row, const Row &before, const Row &after)
{
    bool changed = false;
    // Only the cells that changed: an editor bound to the row keeps what the
    // user typed into the others.
    for (int column = 0; column < int(after.size()); ++column) {
        if (column >= before.size() ||
            !CursorValues::same(m_db.cols.types[column], before[column], after[column]) ||
            before[column].isNull() != after[column].isNull()) {
            emit dataChanged(index(row, column), index(row, column));
            changed = true;
        }
    }
    return changed;
}

const SharedCursor::Row *SharedCursor::rowAt(int row) const
{
    return m_rows.row(row);
}

void SharedCursor::setCurrent(int row)
{
    if (row != m_current)
        m_refusals.clear();
    m_current = row;
    m_rows.setPinnedRow(row);
}

int SharedCursor::rowCountAll() const
{
    return m_rows.count() + (m_state == State::Insert ? 1 : 0) + m_growth;
}

bool SharedCursor::ensureKnown(int row)
{
    if (row < rowCountAll())
        return true;
    return isOpen() && m_state != State::Insert && makeKnown(row, true) && row < rowCountAll();
}

bool SharedCursor::readRows(int from, int count, int blockRows,
                            const std::function<bool(const QList<Row> &)> &take)
{
    if (count == 0)
        return true;
    if (!ensureKnown(from) || m_state == State::Insert)
        return false;
    const Row *first = rowAt(from);
    if (!first)
        return false;
    Row anchor = *first;
    QList<Row> rows{anchor};
    qint64 left = count < 0 ? std::numeric_limits<qint64>::max() : count;
    blockRows = qMax(1, blockRows);
    for (;;) {
        const int want = int(qMin<qint64>(blockRows, left)) - int(rows.size());
        QList<Row> more;
        if (want > 0 && !m_db.read({&anchor, true, 0, want}, &more))
            return false;
        const bool atEnd = more.size() < want;
        rows += more;
        left -= rows.size();
        anchor = rows.last();
        if (!take(rows))
            return true;
        rows.clear();
        if (atEnd || left <= 0)
            return true;
    }
}

bool SharedCursor::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && isOpen() && !m_rows.atEnd() && m_state != State::Insert;
}

void SharedCursor::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    bool atEnd = false;
    const int count = m_rows.countWithNextBlock(&atEnd);
    if (count > m_rows.count()) {
        beginInsertRows({}, m_rows.count(), count - 1);
        m_rows.setKnown(count, atEnd);
        endInsertRows();
    } else {
        m_rows.setKnown(m_rows.count(), true);
    }
}

bool SharedCursor::setCurrentRow(int row)
{
    if (!isOpen() || row < 0)
        return false;
    if (m_discarding)
        return true; // the new row is going; cancel() chooses the current one
    if (m_state != State::Browse) {
        if (row == m_current)
            return true;
        // Saving may move rows (the saved one takes its place in the
        // order): the target is found again by its key afterwards.
        const Row *target = m_db.cols.keyIndex >= 0 ? rowAt(row) : nullptr;
        const QVariant targetKey = target ? target->value(m_db.cols.keyIndex) : QVariant();
        if (!post())
            return false;
        if (!targetKey.isNull())
            return locateKey(targetKey);
    }
    if (!makeKnown(row, true))
        return false;
    setCurrent(row);
    emit afterScroll();
    return true;
}

bool SharedCursor::next()
{
    return m_current >= 0 && setCurrentRow(m_current + 1);
}

bool SharedCursor::prior()
{
    return m_current > 0 && setCurrentRow(m_current - 1);
}

bool SharedCursor::last()
{
    if (isOpen() && m_state != State::Browse && !post())
        return false;
    const int total = totalCount();
    return total > 0 && makeKnown(total - 1, true) && setCurrentRow(total - 1);
}

bool SharedCursor::makeKnown(int position, bool notify)
{
    if (position < m_rows.count())
        return true;
    bool atEnd = false;
    const int count = m_rows.countWith(position, &atEnd);
    if (count < 0)
        return false;
    if (notify)
        beginInsertRows({}, m_rows.count(), count - 1);
    m_rows.setKnown(count, atEnd);
    if (notify)
        endInsertRows();
    return true;
}

int SharedCursor::totalCount()
{
    if (!isOpen())
        return 0;
    if (m_rows.total() >= 0)
        return m_rows.total();
    int total = 0;
    if (!m_db.countAll(m_rows.count(), &total))
        return m_rows.count();
    m_rows.setTotal(total);
    return m_rows.total();
}

bool SharedCursor::locateKey(const QVariant &key)
{
    if (!isOpen() || (m_state != State::Browse && !post()))
        return false;
    if (key.isNull() || m_db.cols.keyIndex < 0)
        return false;
    const auto isKey = [&](const Row &row) {
        return CursorValues::same(m_db.cols.types[m_db.cols.keyIndex], row[m_db.cols.keyIndex],
                                  key);
    };
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Rows in memory first; the database only when needed.
        int position = m_rows.findLoaded(isKey);
        if (position < 0) {
            Row stored;
            bool found = false;
            if (!m_db.rowByKey(key, &stored, &found) || !found || !placeOf(stored, 0, &position))
                return false;
            m_rows.setAnchor(position, stored);
        }
        if (!makeKnown(position, true))
            return false;
        if (const Row *row = rowAt(position); row && isKey(*row))
            return setCurrentRow(position);
        // Rows added or removed elsewhere since the rows were counted put
        // the place counted from the end on another row: read them again,
        // the count with them, and place the row anew.
        if (attempt > 0 || !refresh())
            return false;
    }
    return false;
}

bool SharedCursor::locate(const QString &column, const QVariant &value)
{
    m_lastError.clear(); // "not found" leaves no error; a database failure does
    const int index = columnIndex(column);
    if (!isOpen() || index < 0)
        return false;
    if (m_state != State::Browse && !post())
        return false;
    // The contiguous rows read from the start are searched in memory.
    bool complete = false;
    const int found = m_rows.findInReadRows(
        [&](const Row &row) {
            return CursorValues::matches(m_db.cols.types[index], row[index], value);
        },
        &complete);
    if (found >= 0)
        return setCurrentRow(found);
    if (complete || m_db.cols.keyIndex < 0 || index >= m_db.cols.dbCount)
        return false;
    QSqlQuery query(connection());
    if (!m_db.exec(query, m_db.sql.firstKeyWhere(m_db.cols.names[index], value)) || !query.next())
        return false;
    return locateKey(query.value(0));
}

int SharedCursor::columnIndex(const QString &column) const
{
    return m_db.cols.indexOf(column);
}

QVariant SharedCursor::value(const QString &column) const
{
    const int index = columnIndex(column);
    if (index < 0)
        return {};
    if (m_state == State::Edit || m_state == State::Insert)
        return m_buffer.value(index);
    const Row *row = rowAt(m_current);
    return row ? row->value(index) : QVariant();
}

QVariant SharedCursor::valueAt(int row, const QString &column) const
{
    return data(index(row, columnIndex(column)), Qt::EditRole);
}

QVariant SharedCursor::keyValue() const
{
    return m_db.cols.keyIndex >= 0 ? value(m_db.cols.names[m_db.cols.keyIndex]) : QVariant();
}

void SharedCursor::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

void SharedCursor::followMaster()
{
    if (!isOpen())
        return;
    if (m_state == State::Edit || m_state == State::Insert) {
        if (!post())
            cancel();
    }
    requery();
}

int SharedCursor::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowCountAll();
}

int SharedCursor::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_db.cols.names.size());
}

QVariant SharedCursor::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const int row = index.row();
    if ((m_state == State::Insert || m_state == State::Edit) && row == m_current)
        return m_buffer.value(index.column());
    const Row *values = rowAt(row);
    return values ? values->value(index.column()) : QVariant();
}

bool SharedCursor::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    if (index.row() != m_current && !setCurrentRow(index.row()))
        return false;
    if (!isWritable(index.column())) {
        // A field that only shows a value (a joined or calculated column,
        // the key the database gives) hands it back unchanged.
        const QVariant shown = data(index, Qt::EditRole);
        const ColumnType type = m_db.cols.types.value(index.column());
        auto empty = [](const QVariant &v) { return v.isNull() || v.toString().isEmpty(); };
        if ((empty(shown) && empty(value)) ||
            CursorValues::same(type, shown, CursorValues::fromDb(type, value)))
            return true;
    }
    if (setValue(m_db.cols.names.value(index.column()), value))
        return true;
    // A bound field has no caller to tell: say it here, and keep the save
    // from going on as if the value had been taken.
    const int key = m_state == State::Browse ? -1 : index.column();
    m_refusals.insert(key, m_lastError);
    emit valueRefused(m_db.cols.names.value(index.column()), m_lastError);
    return false;
}

QVariant SharedCursor::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_db.cols.names.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SharedCursor::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && isWritable(index.column()) && index.column() != m_db.cols.keyIndex)
        f |= Qt::ItemIsEditable;
    return f;
}
