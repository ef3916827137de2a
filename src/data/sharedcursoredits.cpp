// The edits of a shared cursor: beginning them, the values typed, saving
// new and changed rows in their place in the order, cancelling, deleting.

#include "data/sharedcursor.h"

#include "data/cursorvalues.h"
#include "data/tablewriter.h"
#include "data/transaction.h"

using namespace Qt::StringLiterals;

namespace {

QString goneMessage()
{
    return u"找不到要编辑的记录，它可能已被其他用户删除。"_s;
}

} // namespace

TableWriter SharedCursor::writer() const
{
    return TableWriter(connection(), m_db.table, m_db.cols.names.value(m_db.cols.keyIndex));
}

QVariant SharedCursor::writeValue(int column) const
{
    return m_db.cols.forWrite(m_db.table, column, m_buffer[column]);
}

bool SharedCursor::setValue(const QString &column, const QVariant &value)
{
    const int index = columnIndex(column);
    if (!isWritable(index)) {
        setError(u"the column \"%1\" is not one of the table written"_s.arg(column));
        return false;
    }
    if (m_state == State::Browse && !edit())
        return false;
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(u'\0'))) {
        setError(nulCharacterMessage());
        return false;
    }
    m_refusals.remove(index);
    const QVariant typed = CursorValues::fromDb(m_db.cols.types[index], value);
    if (m_state == State::Insert) {
        if (typed.isNull())
            m_nullsGiven.insert(index);
        else
            m_nullsGiven.remove(index);
    }
    if (!CursorValues::same(m_db.cols.types[index], m_buffer[index], typed) ||
        m_buffer[index].isNull() != typed.isNull()) {
        const Row before = m_buffer;
        m_buffer[index] = typed;
        m_modified = true;
        calculate(m_buffer);
        emitChanged(m_current, before, m_buffer);
    }
    return true;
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
    if (!row || m_db.cols.keyIndex < 0)
        return false;
    if (!CursorValues::same(m_db.cols.types[m_db.cols.keyIndex], row->value(m_db.cols.keyIndex),
                            key)) {
        // The refresh found the row gone: edit nothing rather than another row.
        setError(goneMessage());
        return false;
    }
    m_buffer = m_original = *row;
    m_modified = false;
    m_refusals.clear();
    setState(State::Edit);
    return true;
}

bool SharedCursor::append()
{
    if (!isOpen())
        return false;
    if (m_state != State::Browse && !post())
        return false;
    if (m_db.cols.keyIndex < 0) {
        setError(u"rows cannot be added to this cursor"_s);
        return false;
    }
    m_refusals.clear();
    m_nullsGiven.clear();
    m_rowBeforeInsert = m_current;
    beginInsertRows({}, m_rows.count(), m_rows.count());
    m_buffer = Row(m_db.cols.names.size());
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
    if (!m_refusals.isEmpty()) {
        // A value typed into a bound field was refused, with a message
        // already: nothing is saved while it stands, and nothing is lost.
        m_lastError = m_refusals.cbegin().value();
        m_errorHandled = true;
        return false;
    }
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

QList<ColumnValue> SharedCursor::storedValues(const Row &row) const
{
    QList<ColumnValue> values;
    for (int i = 0; i < m_db.cols.dbCount; ++i) {
        if (isWritable(i))
            values.append({m_db.cols.names[i], row[i]});
    }
    return values;
}

bool SharedCursor::updateRow()
{
    QList<ColumnValue> changed, originals;
    for (int i = 0; i < m_db.cols.dbCount; ++i) {
        if (!CursorValues::same(m_db.cols.types[i], m_buffer[i], m_original[i]) ||
            m_buffer[i].isNull() != m_original[i].isNull()) {
            changed.append({m_db.cols.names[i], writeValue(i)});
            originals.append({m_db.cols.names[i], m_original[i]});
        }
    }
    const QVariant key = m_original[m_db.cols.keyIndex];
    QString error;
    if (!changed.isEmpty() && !writer().update(changed, originals, key, &error)) {
        setError(error);
        return false;
    }
    const QVariant newKey = m_buffer[m_db.cols.keyIndex];
    if (changed.isEmpty()) {
        // Nothing to write, but a row deleted meanwhile is still no success.
        bool exists = false;
        if (!writer().exists(key, &exists, &error)) {
            setError(error);
            return false;
        }
        if (!exists) {
            setError(TableWriter::conflictMessage());
            return false;
        }
    }
    m_modified = false;
    Transaction::touchActive(m_db.connectionName, this);
    Row stored;
    bool found = false;
    if (!m_db.rowByKey(newKey, &stored, &found)) {
        stored = m_buffer; // saved all the same; shown as written
        found = true;
    }
    if (!found) {
        // Saved, but outside what the cursor shows: no current row rather
        // than another row's values.
        const int row = m_current;
        m_state = State::Browse;
        removeShownRow(row, -1);
        emit stateChanged(m_state);
        emit afterPost();
        emit afterScroll();
        return true;
    }
    // A changed sort column or key (here or, meanwhile, elsewhere) moves the
    // row to its place in the order.
    int target = m_current;
    if (!m_db.sameOrder(m_original, stored) && !placeOf(stored, 0, &target)) {
        // Saved, but its place is not to be had: read everything again.
        m_state = State::Browse;
        emit stateChanged(m_state);
        emit afterPost();
        refresh();
        return true;
    }
    if (target != m_current) {
        placeRow(m_current, true, target, stored);
        emit stateChanged(m_state);
        emit afterPost();
        emit afterScroll();
        return true;
    }
    const Row shown = m_buffer;
    m_rows.replace(m_current, stored);
    setState(State::Browse);
    emitChanged(m_current, shown, stored);
    emit afterPost();
    return true;
}

bool SharedCursor::placeOf(const Row &row, int uncounted, int *position)
{
    int total = m_rows.total();
    const bool known = total >= 0;
    if (!m_db.placeOf(row, uncounted, m_rows.count(), &total, position))
        return false;
    if (!known && total >= 0)
        m_rows.setTotal(total);
    return true;
}

void SharedCursor::placeRow(int from, bool counted, int target, const Row &row)
{
    const int shown = rowCountAll();
    const int known = m_rows.count() + (counted ? 0 : 1);
    const int rows = qMax(known, target + 1);
    if (rows > shown) {
        // The place lies beyond the rows read so far: the rows up to it
        // exist and are announced first, read when they are looked at.
        beginInsertRows({}, shown, rows - 1);
        m_growth = rows - shown;
        endInsertRows();
    }
    const bool move = target != from;
    if (move)
        beginMoveRows({}, from, from, {}, target > from ? target + 1 : target);
    if (counted)
        m_rows.removeAt(from);
    m_rows.insertAt(target, row);
    m_growth = 0;
    m_state = State::Browse;
    m_modified = false;
    setCurrent(target);
    if (move)
        endMoveRows();
    emit dataChanged(index(target, 0), index(target, columnCount() - 1));
}

bool SharedCursor::insertRow()
{
    QList<ColumnValue> values;
    for (int i = 0; i < m_db.cols.dbCount; ++i) {
        if ((!m_buffer[i].isNull() || m_nullsGiven.contains(i)) && isWritable(i))
            values.append({m_db.cols.names[i], writeValue(i)});
    }
    QVariant generated;
    QString error;
    if (!writer().insert(values, &generated, &error)) {
        setError(error);
        return false;
    }
    // A key given by the user (a user name) stands; otherwise the database's.
    const QVariant key =
        m_buffer[m_db.cols.keyIndex].isNull() ? generated : m_buffer[m_db.cols.keyIndex];
    const int pending = m_rows.count();
    Row stored;
    bool found = false;
    int target = -1;
    Transaction::touchActive(m_db.connectionName, this);
    if (m_db.rowByKey(key, &stored, &found) && found && placeOf(stored, 1, &target)) {
        // The new row takes its place in the cursor's order.
        placeRow(pending, false, target, stored);
    } else {
        // Saved, but outside what the cursor shows (or not to be found
        // again): no current row rather than another row's values.
        beginRemoveRows({}, pending, pending);
        m_state = State::Browse;
        m_modified = false;
        if (m_rows.total() >= 0 && found)
            m_rows.setTotal(m_rows.total() + 1);
        setCurrent(-1);
        endRemoveRows();
    }
    emit stateChanged(m_state);
    emit afterPost();
    emit afterScroll();
    return true;
}

void SharedCursor::cancel()
{
    m_refusals.clear();
    if (m_state == State::Edit) {
        const Row typed = m_buffer;
        m_buffer = m_original;
        m_modified = false;
        setState(State::Browse);
        emitChanged(m_current, typed, m_original);
    } else if (m_state == State::Insert) {
        // Views leave the row as it goes; that must not save it.
        m_discarding = true;
        beginRemoveRows({}, m_rows.count(), m_rows.count());
        m_discarding = false;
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
    const Row *shown = rowAt(m_current);
    if (m_state != State::Browse || !shown || m_db.cols.keyIndex < 0)
        return false;
    // Only the row as it was read: one changed meanwhile is shown again instead.
    QString error;
    if (!writer().remove(keyValue(), storedValues(*shown), &error)) {
        setError(error);
        if (error == TableWriter::conflictMessage())
            refreshRow();
        return false;
    }
    Transaction::touchActive(m_db.connectionName, this);
    removeShownRow(m_current, m_current);
    emit afterDelete();
    emit afterScroll();
    return true;
}

bool SharedCursor::isWritable(int column) const
{
    if (column < 0 || column >= m_db.cols.dbCount ||
        m_db.cols.types[column] == ColumnType::Identity)
        return false;
    // A joined column belongs to another table. (A join returns every
    // column of the table written, so a joined one never takes such a name.)
    const TableDef *def = Schema::table(m_db.table);
    return !def || def->column(m_db.cols.names[column]);
}
