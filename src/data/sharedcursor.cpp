#include "sharedcursor.h"

#include "cursorvalues.h"
#include "tablewriter.h"
#include "transaction.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// A row's place is counted exactly when it lies this near either end of
// the result; further in, one indexed count of the rows before it.
constexpr int NearbyRows = 5000;

QString goneMessage()
{
    return u"找不到要编辑的记录，它可能已被其他用户删除。"_s;
}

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
        [this](const RowBlocks::Read &read, QList<Row> *rows) { return readRows(read, rows); });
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
    if (!m_tableNamed)
        m_table = tableOfStatement(statement);
    return true;
}

void SharedCursor::setTable(const QString &table)
{
    const TableDef *def = Schema::table(table);
    m_table = def ? def->name : table;
    m_tableNamed = true;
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
    const Row *currentRow = isOpen() ? rowAt(m_current) : nullptr;
    const Row current = currentRow ? *currentRow : Row();
    const int total = m_rows.total();
    m_sql.sort = checked;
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
        const QVariant key = current.value(m_cols.keyIndex);
        position = m_rows.findLoaded([&](const Row &row) {
            return CursorValues::same(m_cols.types[m_cols.keyIndex], row[m_cols.keyIndex], key);
        });
        if (position < 0 && (checked.isEmpty() || isIndexed(checked.first().column)) &&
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

bool SharedCursor::readRows(const RowBlocks::Read &read, QList<Row> *rows)
{
    const QVariantList anchor = read.anchor ? anchorValues(*read.anchor) : QVariantList();
    const int parts = read.anchor ? m_sql.partsBeyond(anchor, read.forward) : 1;
    int skip = read.skip;
    for (int part = 0; part < parts && rows->size() < read.limit; ++part) {
        QSqlQuery query(connection());
        if (!exec(query, m_sql.seek(read.anchor ? &anchor : nullptr, read.forward, skip,
                                    read.limit - int(rows->size()), part)))
            return false;
        if (m_columnsStale) {
            QStringList calculated;
            for (const auto &calculation : std::as_const(m_calculations))
                calculated << calculation.first;
            m_cols.read(query.record(), m_table, m_sql.key, calculated);
            for (int i = 0; i < m_cols.dbCount; ++i)
                m_sql.types.insert(m_cols.names[i].toLower(), m_cols.types[i]);
            m_columnsStale = false;
        }
        const qsizetype before = rows->size();
        while (query.next())
            rows->append(convertRow(query.record()));
        if (rows->size() > before || skip == 0 || part + 1 == parts) {
            skip = 0;
            continue;
        }
        // The rows to leave out ran past this part: the next part leaves
        // out only what remains of them.
        int inPart = 0;
        if (!countRows(m_sql.countBeyond(anchor, read.forward, part, skip), &inPart))
            return false;
        skip -= inPart;
    }
    if (!read.forward)
        std::reverse(rows->begin(), rows->end());
    return true;
}

bool SharedCursor::fetchFirstBlock(QString *error)
{
    const TableDef *def = Schema::table(m_table);
    m_sql.key = def ? def->key : QString();
    m_sql.engine =
        connection().driverName() == u"QPSQL"_s ? SqlEngine::PostgreSQL : SqlEngine::SQLite;
    m_sql.types.clear();
    if (def) {
        for (const ColumnDef &c : def->columns)
            m_sql.types.insert(c.name.toLower(), c.type);
    }
    captureMasterLinks();
    m_refusals.clear();
    m_columnsStale = true;
    m_rows.setPinnedRow(-1);
    if (!checkJoin() || !m_rows.restart()) {
        *error = m_lastError;
        return false;
    }
    return true;
}

bool SharedCursor::checkJoin()
{
    static const QRegularExpression join(u"\\bjoin\\b"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    if (!join.match(m_sql.base).hasMatch())
        return true;
    // Rows are written to one table and found again by its key: a join
    // must say which table, and must not return a column twice.
    if (!m_tableNamed) {
        setError(u"a statement with a join must name the table it writes"_s);
        return false;
    }
    QSqlQuery query(connection());
    BoundSql probe{u"SELECT * FROM (%1) q LIMIT 0"_s.arg(m_sql.base), m_sql.parameters};
    if (!exec(query, probe))
        return false;
    QSet<QString> seen;
    const QSqlRecord record = query.record();
    static const QRegularExpression renamed(u":\\d+$"_s); // SQLite's spelling of a repeat
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i).toLower().remove(renamed);
        if (seen.contains(name)) {
            setError(
                u"the statement returns the column \"%1\" twice; name the columns of the join"_s
                    .arg(record.fieldName(i)));
            return false;
        }
        seen.insert(name);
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
    Row stored;
    bool found = false;
    if (!readRowByKey(key, &stored, &found))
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
    if (!shown || m_cols.keyIndex < 0)
        return false;
    const Row before = *shown;
    Row stored;
    bool found = false;
    if (!readRowByKey(before.value(m_cols.keyIndex), &stored, &found))
        return false;
    if (!found) {
        removeShownRow(m_current, m_current);
        emit afterScroll();
        return true;
    }
    if (!sameOrder(before, stored)) {
        // Changed elsewhere in a sort column: the row goes to its new place,
        // so that paging past it still seeks from where it really is.
        int target = -1;
        if (!placeOf(stored, 0, &target))
            return false;
        placeRow(m_current, true, target, stored);
        return true;
    }
    m_rows.replace(m_current, stored);
    emitChanged(m_current, before, stored);
    return true;
}

void SharedCursor::removeShownRow(int row, int current)
{
    beginRemoveRows({}, row, row);
    m_rows.removeAt(row);
    setCurrent(qMin(current, m_rows.count() - 1));
    endRemoveRows();
}

void SharedCursor::emitChanged(int row, const Row &before, const Row &after)
{
    // Only the cells that changed: an editor bound to the row keeps what the
    // user typed into the others.
    for (int column = 0; column < int(after.size()); ++column) {
        if (column >= before.size() ||
            !CursorValues::same(m_cols.types[column], before[column], after[column]) ||
            before[column].isNull() != after[column].isNull())
            emit dataChanged(index(row, column), index(row, column));
    }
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
        // Saving may move rows (the saved one takes its place in the
        // order): the target is found again by its key afterwards.
        const Row *target = m_cols.keyIndex >= 0 ? rowAt(row) : nullptr;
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
    if (m_rows.total() >= 0)
        return m_rows.total();
    int total = 0;
    if (!countAll(&total))
        return m_rows.count();
    m_rows.setTotal(total);
    return m_rows.total();
}

bool SharedCursor::countAll(int *total)
{
    const BoundSql kept = m_sql.keptCount();
    return (!kept.text.isEmpty() && countRows(kept, total)) || countRows(m_sql.count(), total);
}

bool SharedCursor::countRows(const BoundSql &sql, int *count)
{
    QSqlQuery query(connection());
    if (!exec(query, sql) || !query.next())
        return false;
    *count = query.value(0).toInt();
    return true;
}

bool SharedCursor::sameOrder(const Row &a, const Row &b) const
{
    for (const SortKey &k : m_sql.order()) {
        const int i = columnIndex(k.column);
        const QVariant x = a.value(i), y = b.value(i);
        if (x.isNull() != y.isNull() || !CursorValues::same(m_cols.types.value(i), x, y))
            return false;
    }
    return true;
}

QVariantList SharedCursor::anchorValues(const Row &row) const
{
    QVariantList values;
    for (const SortKey &k : m_sql.order())
        values << row.value(columnIndex(k.column));
    return values;
}

bool SharedCursor::isIndexed(const QString &column) const
{
    if (column.compare(m_sql.key, Qt::CaseInsensitive) == 0)
        return true;
    const TableDef *def = Schema::table(m_table);
    if (!def)
        return false;
    for (const IndexDef &index : def->indexes) {
        if (!index.columns.isEmpty() &&
            index.columns.first().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool SharedCursor::countBeyond(const QVariantList &anchor, bool forward, int cap, int *count)
{
    *count = 0;
    const int parts = m_sql.partsBeyond(anchor, forward);
    for (int part = 0; part < parts && (cap == 0 || *count < cap); ++part) {
        int rows = 0;
        if (!countRows(m_sql.countBeyond(anchor, forward, part, cap > 0 ? cap - *count : 0), &rows))
            return false;
        *count += rows;
    }
    return true;
}

bool SharedCursor::placeOf(const Row &row, int uncounted, int *position)
{
    const QVariantList anchor = anchorValues(row);
    int before = 0;
    if (!countBeyond(anchor, false, NearbyRows, &before))
        return false;
    if (before < NearbyRows) {
        *position = before;
        return true;
    }
    int after = 0;
    if (!countBeyond(anchor, true, NearbyRows, &after))
        return false;
    if (after < NearbyRows) {
        // Near the end: counted from the last row.
        int total = m_rows.total();
        if (total >= 0) {
            total += uncounted;
        } else {
            if (!countAll(&total))
                return false;
            m_rows.setTotal(total - uncounted);
        }
        *position = total - 1 - after;
        return true;
    }
    return countBeyond(anchor, false, 0, position);
}

bool SharedCursor::locateKey(const QVariant &key)
{
    if (!isOpen() || (m_state != State::Browse && !post()))
        return false;
    if (key.isNull() || m_cols.keyIndex < 0)
        return false;
    // Rows in memory first; the database only when needed.
    int position = m_rows.findLoaded([&](const Row &row) {
        return CursorValues::same(m_cols.types[m_cols.keyIndex], row[m_cols.keyIndex], key);
    });
    if (position < 0) {
        Row stored;
        bool found = false;
        if (!readRowByKey(key, &stored, &found) || !found || !placeOf(stored, 0, &position))
            return false;
        m_rows.setAnchor(position, stored);
    }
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
        [&](const Row &row) {
            return CursorValues::matches(m_cols.types[index], row[index], value);
        },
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
    const QVariant typed = CursorValues::fromDb(m_cols.types[index], value);
    if (!CursorValues::same(m_cols.types[index], m_buffer[index], typed) ||
        m_buffer[index].isNull() != typed.isNull()) {
        const Row before = m_buffer;
        m_buffer[index] = typed;
        m_modified = true;
        calculate(m_buffer);
        emitChanged(m_current, before, m_buffer);
    }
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
    if (m_cols.keyIndex < 0) {
        setError(u"rows cannot be added to this cursor"_s);
        return false;
    }
    m_refusals.clear();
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

QList<ColumnValue> SharedCursor::storedValues(const Row &row) const
{
    QList<ColumnValue> values;
    for (int i = 0; i < m_cols.dbCount; ++i) {
        if (isWritable(i))
            values.append({m_cols.names[i], row[i]});
    }
    return values;
}

bool SharedCursor::updateRow()
{
    QList<ColumnValue> changed, originals;
    for (int i = 0; i < m_cols.dbCount; ++i) {
        if (!CursorValues::same(m_cols.types[i], m_buffer[i], m_original[i]) ||
            m_buffer[i].isNull() != m_original[i].isNull()) {
            changed.append({m_cols.names[i], writeValue(i)});
            originals.append({m_cols.names[i], m_original[i]});
        }
    }
    const QVariant key = m_original[m_cols.keyIndex];
    QString error;
    if (!changed.isEmpty() && !writer().update(changed, originals, key, &error)) {
        setError(error);
        return false;
    }
    const QVariant newKey = m_buffer[m_cols.keyIndex];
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
    Transaction::touchActive(m_connection, this);
    Row stored;
    bool found = false;
    if (!readRowByKey(newKey, &stored, &found)) {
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
    if (!sameOrder(m_original, stored) && !placeOf(stored, 0, &target)) {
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
    for (int i = 0; i < m_cols.dbCount; ++i) {
        if (!m_buffer[i].isNull() && isWritable(i))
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
    const int pending = m_rows.count();
    Row stored;
    bool found = false;
    int target = -1;
    Transaction::touchActive(m_connection, this);
    if (readRowByKey(key, &stored, &found) && found && placeOf(stored, 1, &target)) {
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
    const Row *shown = rowAt(m_current);
    if (m_state != State::Browse || !shown || m_cols.keyIndex < 0)
        return false;
    // Only the row as it was read: one changed meanwhile is shown again instead.
    QString error;
    if (!writer().remove(keyValue(), storedValues(*shown), &error)) {
        setError(error);
        if (error == TableWriter::conflictMessage())
            refreshRow();
        return false;
    }
    Transaction::touchActive(m_connection, this);
    removeShownRow(m_current, m_current);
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
    if (setValue(m_cols.names.value(index.column()), value))
        return true;
    // A bound field has no caller to tell: say it here, and keep the save
    // from going on as if the value had been taken.
    const int key = m_state == State::Browse ? -1 : index.column();
    m_refusals.insert(key, m_lastError);
    emit valueRefused(m_cols.names.value(index.column()), m_lastError);
    return false;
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
    if (index.isValid() && isWritable(index.column()) && index.column() != m_cols.keyIndex)
        f |= Qt::ItemIsEditable;
    return f;
}

bool SharedCursor::isWritable(int column) const
{
    if (column < 0 || column >= m_cols.dbCount)
        return false;
    // A joined column belongs to another table.
    const TableDef *def = Schema::table(m_table);
    return !def || def->column(m_cols.names[column]);
}
