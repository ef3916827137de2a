#include "sharedcursor.h"

#include "cursorvalues.h"
#include "tablewriter.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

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

} // namespace

SharedCursor::SharedCursor(const QString &name, QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(name);
    m_rows.setReader(
        [this](int offset, int limit, QList<Row> *rows) { return readRows(offset, limit, rows); });
}

SharedCursor::~SharedCursor() = default;

void SharedCursor::setConnection(const QString &connectionName)
{
    m_connection = connectionName;
}

QSqlDatabase SharedCursor::connection() const
{
    return QSqlDatabase::database(m_connection, false);
}

bool SharedCursor::setStatement(const QString &statement)
{
    if (isOpen()) {
        setError(u"the statement of an open cursor cannot be replaced"_s);
        return false;
    }
    m_sql.base = statement;
    if (m_table.isEmpty() || !statement.isEmpty())
        m_table = tableOfStatement(statement);
    return true;
}

void SharedCursor::setTable(const QString &table)
{
    const TableDef *def = Schema::table(table);
    m_table = def ? def->name : table;
}

void SharedCursor::setParameter(const QString &name, const QVariant &value)
{
    const QString key = name.startsWith(u':') ? name : u":"_s + name;
    m_sql.parameters.insert(key, toDbValue(value));
}

QVariant SharedCursor::parameter(const QString &name) const
{
    return m_sql.parameters.value(name.startsWith(u':') ? name : u":"_s + name);
}

void SharedCursor::clearParameters()
{
    m_sql.parameters.clear();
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
    if (!m_cols.isEmpty())
        return columnIndex(column) >= 0 && columnIndex(column) < m_cols.dbCount;
    const TableDef *def = Schema::table(m_table);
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
        checked.append({Schema::canonicalColumn(m_table, k.column), k.order});
    }
    if (isOpen() && m_state != State::Browse && !post())
        return false;
    m_sql.sort = checked;
    if (!isOpen())
        return true;
    const QVariant key = keyValue();
    if (!requery())
        return false;
    if (!key.isNull())
        locateKey(key);
    return true;
}

bool SharedCursor::setFilter(const QList<FilterCondition> &conditions)
{
    for (const FilterCondition &c : conditions) {
        if (!checkColumn(c.column)) {
            setError(u"unknown column \"%1\""_s.arg(c.column));
            return false;
        }
    }
    m_filter = conditions;
    return isOpen() ? requery() : true;
}

void SharedCursor::addCalculatedColumn(const QString &name, Calculation calculation)
{
    m_calculations.append({name, std::move(calculation)});
}

void SharedCursor::setError(const QString &error)
{
    m_lastError = error;
    m_errorHandled = false;
}

bool SharedCursor::exec(QSqlQuery &query, const BoundSql &sql)
{
    QString error;
    if (execBound(query, sql, &error))
        return true;
    setError(error);
    return false;
}

TableWriter SharedCursor::writer() const
{
    return TableWriter(connection(), m_table, m_cols.names.value(m_cols.keyIndex));
}

void SharedCursor::captureMasterLinks()
{
    m_sql.conditions = m_filter;
    m_sql.matchNothing = false;
    if (!m_master)
        return;
    // A new master row has no details yet; an edited one keeps its stored
    // values until it is saved.
    const Row *master = m_master->isOpen() && m_master->state() != State::Insert
                            ? m_master->rowAt(m_master->currentRow())
                            : nullptr;
    if (!master) {
        m_sql.matchNothing = true;
        return;
    }
    for (const auto &[detailColumn, masterColumn] : m_links)
        m_sql.conditions.append(
            {detailColumn, FilterOp::Equal, master->value(m_master->columnIndex(masterColumn))});
}

SharedCursor::Row SharedCursor::convertRow(const QSqlRecord &record) const
{
    Row row = m_cols.convert(record);
    calculate(row);
    return row;
}

void SharedCursor::calculate(Row &row) const
{
    for (qsizetype i = 0; i < m_calculations.size(); ++i)
        row[m_cols.dbCount + i] = m_calculations[i].second(*this, row);
}

bool SharedCursor::readRows(int offset, int limit, QList<Row> *rows)
{
    QSqlQuery query(connection());
    if (!exec(query, m_sql.select(limit, offset)))
        return false;
    if (m_columnsStale) {
        QStringList calculated;
        for (const auto &calculation : std::as_const(m_calculations))
            calculated << calculation.first;
        m_cols.read(query.record(), m_table, m_sql.key, calculated);
        m_columnsStale = false;
    }
    while (query.next())
        rows->append(convertRow(query.record()));
    return true;
}

bool SharedCursor::fetchFirstBlock(QString *error)
{
    const TableDef *def = Schema::table(m_table);
    m_sql.key = def ? def->key : QString();
    captureMasterLinks();
    m_columnsStale = true;
    m_rows.setPinnedRow(-1);
    if (!m_rows.restart()) {
        *error = m_lastError;
        return false;
    }
    return true;
}

bool SharedCursor::open()
{
    if (isOpen())
        return true;
    if (m_sql.base.isEmpty()) {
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
        m_cols.clear();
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
    const int before = m_current;
    QString error;
    beginResetModel();
    const bool ok = fetchFirstBlock(&error);
    int position = -1;
    const bool found = ok && positionOfKey(key, &position) && makeKnown(position, false);
    setCurrent(found ? position : (m_rows.count() > 0 ? 0 : -1));
    endResetModel();
    if (m_current != before || position < 0)
        emit afterScroll();
    return ok;
}

const SharedCursor::Row *SharedCursor::rowAt(int row) const
{
    return m_rows.row(row);
}

void SharedCursor::setCurrent(int row)
{
    m_current = row;
    m_rows.setPinnedRow(row);
}

int SharedCursor::rowCountAll() const
{
    return m_rows.count() + (m_state == State::Insert ? 1 : 0);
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
    if (m_state != State::Browse) {
        if (row == m_current)
            return true;
        // Saving a new row re-reads the rows in their order: the target is
        // found again by its key afterwards.
        const Row *target = m_state == State::Insert && m_cols.keyIndex >= 0 ? rowAt(row) : nullptr;
        const QVariant targetKey = target ? target->value(m_cols.keyIndex) : QVariant();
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
    if (m_rows.atEnd())
        return m_rows.count();
    QSqlQuery query(connection());
    if (!exec(query, m_sql.count()) || !query.next())
        return m_rows.count();
    return query.value(0).toInt();
}

bool SharedCursor::positionOfKey(const QVariant &key, int *position)
{
    if (key.isNull() || m_cols.keyIndex < 0)
        return false;
    // Rows already read are searched first; the database only when needed.
    bool complete = false;
    const int found = m_rows.findInReadRows(
        [&](const Row &row) {
            return CursorValues::same(m_cols.types[m_cols.keyIndex], row[m_cols.keyIndex], key);
        },
        &complete);
    if (found >= 0) {
        *position = found;
        return true;
    }
    if (complete)
        return false;
    QSqlQuery query(connection());
    if (!exec(query, m_sql.positionOfKey(key)) || !query.next())
        return false;
    *position = query.value(0).toInt();
    return true;
}

bool SharedCursor::locateKey(const QVariant &key)
{
    if (!isOpen() || (m_state != State::Browse && !post()))
        return false;
    int position = -1;
    if (!positionOfKey(key, &position))
        return false;
    return makeKnown(position, true) && setCurrentRow(position);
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
        [&](const Row &row) { return CursorValues::same(m_cols.types[index], row[index], value); },
        &complete);
    if (found >= 0)
        return setCurrentRow(found);
    if (complete || m_cols.keyIndex < 0 || index >= m_cols.dbCount)
        return false;
    QSqlQuery query(connection());
    if (!exec(query, m_sql.firstKeyWhere(m_cols.names[index], value)) || !query.next())
        return false;
    return locateKey(query.value(0));
}

int SharedCursor::columnIndex(const QString &column) const
{
    return m_cols.indexOf(column);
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
    return m_cols.keyIndex >= 0 ? value(m_cols.names[m_cols.keyIndex]) : QVariant();
}

QVariant SharedCursor::writeValue(int column) const
{
    return m_cols.forWrite(m_table, column, m_buffer[column]);
}

bool SharedCursor::setValue(const QString &column, const QVariant &value)
{
    const int index = columnIndex(column);
    if (index < 0 || index >= m_cols.dbCount) {
        setError(u"unknown column \"%1\""_s.arg(column));
        return false;
    }
    if (m_state == State::Browse && !edit())
        return false;
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    const QVariant typed = CursorValues::fromDb(m_cols.types[index], value);
    if (!CursorValues::same(m_cols.types[index], m_buffer[index], typed) ||
        m_buffer[index].isNull() != typed.isNull()) {
        m_buffer[index] = typed;
        m_modified = true;
        calculate(m_buffer);
    }
    emit dataChanged(this->index(m_current, 0), this->index(m_current, columnCount() - 1));
    return true;
}

void SharedCursor::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}

bool SharedCursor::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return true;
    if (m_state != State::Browse || m_current < 0)
        return false;
    const QVariant key = keyValue();
    if (beforeEdit)
        beforeEdit(*this);
    const Row *row = rowAt(m_current);
    if (!row || m_cols.keyIndex < 0)
        return false;
    if (!CursorValues::same(m_cols.types[m_cols.keyIndex], row->value(m_cols.keyIndex), key)) {
        // The refresh found the row gone: edit nothing rather than another row.
        setError(u"找不到要编辑的记录，它可能已被其他用户删除。"_s);
        return false;
    }
    m_buffer = m_original = *row;
    m_modified = false;
    setState(State::Edit);
    return true;
}

bool SharedCursor::append()
{
    if (!isOpen())
        return false;
    if (m_state != State::Browse && !post())
        return false;
    if (m_cols.keyIndex < 0) {
        setError(u"rows cannot be added to this cursor"_s);
        return false;
    }
    m_rowBeforeInsert = m_current;
    beginInsertRows({}, m_rows.count(), m_rows.count());
    m_buffer = Row(m_cols.names.size());
    m_original = m_buffer;
    if (m_master) {
        for (const auto &[detailColumn, masterColumn] : m_links) {
            const int index = columnIndex(detailColumn);
            if (index >= 0)
                m_buffer[index] = m_master->value(masterColumn);
        }
    }
    calculate(m_buffer);
    m_modified = false;
    m_state = State::Insert;
    setCurrent(m_rows.count());
    endInsertRows();
    emit stateChanged(m_state);
    if (afterInsertHook)
        afterInsertHook(*this);
    emit afterInsert();
    emit afterScroll();
    return true;
}

bool SharedCursor::post()
{
    m_errorHandled = false;
    if (m_state == State::Edit)
        return updateRow() || reportPostError(m_lastError);
    if (m_state == State::Insert)
        return insertRow() || reportPostError(m_lastError);
    return true;
}

bool SharedCursor::reportPostError(const QString &error)
{
    if (onPostError && onPostError(*this, error) == ErrorAction::Abort) {
        m_lastError = error;
        m_errorHandled = true;
    }
    return false;
}

bool SharedCursor::readRowByKey(const QVariant &key, Row *row, bool *found)
{
    QSqlQuery query(connection());
    if (!exec(query, m_sql.rowByKey(key)))
        return false;
    *found = query.next();
    if (*found)
        *row = convertRow(query.record());
    return true;
}

bool SharedCursor::updateRow()
{
    QList<ColumnValue> changed;
    for (int i = 0; i < m_cols.dbCount; ++i) {
        if (!CursorValues::same(m_cols.types[i], m_buffer[i], m_original[i]))
            changed.append({m_cols.names[i], writeValue(i)});
    }
    QString error;
    if (!changed.isEmpty() && !writer().update(changed, m_original[m_cols.keyIndex], &error)) {
        setError(error);
        return false;
    }
    // A changed sort column or key moves the row: read the rows again in order.
    bool moved = false;
    for (const ColumnValue &c : std::as_const(changed)) {
        moved = moved || c.column.compare(m_sql.key, Qt::CaseInsensitive) == 0;
        for (const SortKey &k : std::as_const(m_sql.sort))
            moved = moved || c.column.compare(k.column, Qt::CaseInsensitive) == 0;
    }
    m_modified = false;
    if (moved) {
        m_state = State::Browse;
        reposition(m_buffer[m_cols.keyIndex]);
        emit stateChanged(m_state);
        emit afterPost();
        emit afterScroll();
        return true;
    }
    Row stored = m_buffer;
    bool found = false;
    if (!readRowByKey(m_buffer[m_cols.keyIndex], &stored, &found))
        return false;
    if (found)
        m_rows.replace(m_current, stored);
    setState(State::Browse);
    emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    emit afterPost();
    return true;
}

bool SharedCursor::reposition(const QVariant &key)
{
    beginResetModel();
    QString error;
    const bool read = fetchFirstBlock(&error);
    int position = -1;
    const bool found = read && positionOfKey(key, &position) && makeKnown(position, false);
    // A row outside what the cursor shows leaves no current row rather than
    // another row's values.
    setCurrent(found ? position : -1);
    endResetModel();
    return found;
}

bool SharedCursor::insertRow()
{
    QList<ColumnValue> values;
    for (int i = 0; i < m_cols.dbCount; ++i) {
        if (!m_buffer[i].isNull())
            values.append({m_cols.names[i], writeValue(i)});
    }
    QVariant generated;
    QString error;
    if (!writer().insert(values, &generated, &error)) {
        setError(error);
        return false;
    }
    // A key given by the user (a user name) stands; otherwise the database's.
    const QVariant key = m_buffer[m_cols.keyIndex].isNull() ? generated : m_buffer[m_cols.keyIndex];

    // The new row takes its place in the cursor's order.
    m_state = State::Browse;
    m_modified = false;
    reposition(key);
    emit stateChanged(m_state);
    emit afterPost();
    emit afterScroll();
    return true;
}

void SharedCursor::cancel()
{
    if (m_state == State::Edit) {
        m_buffer = m_original;
        m_modified = false;
        setState(State::Browse);
        emit dataChanged(index(m_current, 0), index(m_current, columnCount() - 1));
    } else if (m_state == State::Insert) {
        beginRemoveRows({}, m_rows.count(), m_rows.count());
        m_state = State::Browse;
        m_modified = false;
        setCurrent(qMin(m_rowBeforeInsert, m_rows.count() - 1));
        endRemoveRows();
        emit stateChanged(m_state);
        emit afterScroll();
    }
}

bool SharedCursor::remove()
{
    if (m_state == State::Insert) {
        cancel();
        return true;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_state != State::Browse || m_current < 0 || m_cols.keyIndex < 0)
        return false;
    QString error;
    if (!writer().remove(keyValue(), &error)) {
        setError(error);
        return false;
    }
    const int row = m_current;
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    setCurrent(qMin(row, m_rows.count() - 1));
    endRemoveRows();
    emit afterDelete();
    emit afterScroll();
    return true;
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
    return parent.isValid() ? 0 : int(m_cols.names.size());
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
    return setValue(m_cols.names.value(index.column()), value);
}

QVariant SharedCursor::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_cols.names.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SharedCursor::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() < m_cols.dbCount && index.column() != m_cols.keyIndex)
        f |= Qt::ItemIsEditable;
    return f;
}
