#include "cursorreader.h"

#include "data/cursorvalues.h"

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

} // namespace

QSqlDatabase CursorReader::connection() const
{
    return QSqlDatabase::database(connectionName, false);
}

void CursorReader::fail(const QString &error)
{
    if (onError)
        onError(error);
}

void CursorReader::prepare()
{
    const TableDef *def = Schema::table(table);
    sql.key = def ? def->key : QString();
    sql.engine = engineOf(connection());
    sql.types.clear();
    if (def) {
        for (const ColumnDef &c : def->columns)
            sql.types.insert(c.name.toLower(), c.type);
    }
    columnsStale = true;
}

bool CursorReader::read(const RowBlocks::Read &read, QList<Row> *rows)
{
    const QVariantList anchor = read.anchor ? anchorValues(*read.anchor) : QVariantList();
    const int parts = read.anchor ? sql.partsBeyond(anchor, read.forward) : 1;
    int skip = read.skip;
    for (int part = 0; part < parts && rows->size() < read.limit; ++part) {
        QSqlQuery query(connection());
        if (!exec(query, sql.seek(read.anchor ? &anchor : nullptr, read.forward, skip,
                                  read.limit - int(rows->size()), part)))
            return false;
        if (columnsStale) {
            cols.read(query.record(), table, sql.key, calculated);
            for (int i = 0; i < cols.dbCount; ++i)
                sql.types.insert(cols.names[i].toLower(), cols.types[i]);
            columnsStale = false;
        }
        const qsizetype before = rows->size();
        while (query.next())
            rows->append(convert(query.record()));
        if (rows->size() > before || skip == 0 || part + 1 == parts) {
            skip = 0;
            continue;
        }
        // The rows to leave out ran past this part: the next part leaves
        // out only what remains of them.
        int inPart = 0;
        if (!countOf(sql.countBeyond(anchor, read.forward, part, skip), &inPart))
            return false;
        skip -= inPart;
    }
    if (!read.forward)
        std::reverse(rows->begin(), rows->end());
    return true;
}

bool CursorReader::checkJoin(bool tableNamed)
{
    // JOIN, or tables listed with commas.
    static const QRegularExpression join(
        u"\\bjoin\\b|\\bfrom\\s+[\\p{L}\\w.]+(\\s+(as\\s+)?\\w+)?\\s*,"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (!join.match(sql.base).hasMatch())
        return true;
    // Rows are written to one table and found again by its key: a join
    // must say which table, and must not return a column twice.
    if (!tableNamed) {
        fail(u"a statement with a join must name the table it writes"_s);
        return false;
    }
    QSqlQuery query(connection());
    BoundSql probe{u"SELECT * FROM (%1) q LIMIT 0"_s.arg(sql.base), sql.parameters};
    if (!exec(query, probe))
        return false;
    QSet<QString> seen;
    const QSqlRecord record = query.record();
    static const QRegularExpression renamed(u":\\d+$"_s); // SQLite's spelling of a repeat
    for (int i = 0; i < record.count(); ++i) {
        const QString name = record.fieldName(i).toLower().remove(renamed);
        if (seen.contains(name)) {
            fail(u"the statement returns the column \"%1\" twice; name the columns of the join"_s
                     .arg(record.fieldName(i)));
            return false;
        }
        seen.insert(name);
    }
    // Every column of the table written, under its own name, so that its
    // rows can be checked and saved whole; the statement is trusted to
    // take them from that table.
    const TableDef *def = Schema::table(table);
    if (!def) {
        fail(u"a statement with a join must name a table of the database; %1 is none"_s.arg(table));
        return false;
    }
    for (const ColumnDef &c : def->columns) {
        if (!seen.contains(c.name.toLower())) {
            fail(u"a statement with a join must return every column of %1; %2 is missing"_s.arg(
                def->name, c.name));
            return false;
        }
    }
    return true;
}

CursorReader::Row CursorReader::convert(const QSqlRecord &record) const
{
    Row row = cols.convert(record);
    if (calculate)
        calculate(row);
    return row;
}

bool CursorReader::rowByKey(const QVariant &key, Row *row, bool *found)
{
    QSqlQuery query(connection());
    if (!exec(query, sql.rowByKey(key)))
        return false;
    *found = query.next();
    if (*found)
        *row = convert(query.record());
    return true;
}

QVariantList CursorReader::anchorValues(const Row &row) const
{
    QVariantList values;
    for (const SortKey &k : sql.order())
        values << row.value(cols.indexOf(k.column));
    return values;
}

bool CursorReader::sameOrder(const Row &a, const Row &b) const
{
    for (const SortKey &k : sql.order()) {
        const int i = cols.indexOf(k.column);
        const QVariant x = a.value(i), y = b.value(i);
        if (x.isNull() != y.isNull() || !CursorValues::same(cols.types.value(i), x, y))
            return false;
    }
    return true;
}

bool CursorReader::isIndexed(const QString &column) const
{
    if (column.compare(sql.key, Qt::CaseInsensitive) == 0)
        return true;
    const TableDef *def = Schema::table(table);
    if (!def)
        return false;
    for (const IndexDef &index : def->indexes) {
        if (!index.columns.isEmpty() &&
            index.columns.first().compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool CursorReader::countOf(const BoundSql &bound, int *result)
{
    QSqlQuery query(connection());
    if (!exec(query, bound) || !query.next())
        return false;
    *result = query.value(0).toInt();
    return true;
}

bool CursorReader::countBeyond(const QVariantList &anchor, bool forward, int cap, int *counted)
{
    *counted = 0;
    const int parts = sql.partsBeyond(anchor, forward);
    for (int part = 0; part < parts && (cap == 0 || *counted < cap); ++part) {
        int rows = 0;
        if (!countOf(sql.countBeyond(anchor, forward, part, cap > 0 ? cap - *counted : 0), &rows))
            return false;
        *counted += rows;
    }
    return true;
}

bool CursorReader::countAll(int known, int *total)
{
    // A kept figure below the rows already read cannot be right (data
    // loaded with the triggers off): then the rows are counted.
    const BoundSql kept = sql.keptCount();
    if (!kept.text.isEmpty() && countOf(kept, total) && *total >= known)
        return true;
    return countOf(sql.count(), total);
}

bool CursorReader::placeOf(const Row &row, int uncounted, int known, int *total, int *position)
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
        int all = *total;
        if (all >= 0) {
            all += uncounted;
        } else {
            if (!countAll(known + uncounted, &all))
                return false;
            *total = all - uncounted;
        }
        *position = all - 1 - after;
        return true;
    }
    return countBeyond(anchor, false, 0, position);
}

bool CursorReader::exec(QSqlQuery &query, const BoundSql &bound)
{
    QString error;
    if (execBound(query, bound, &error))
        return true;
    fail(error);
    return false;
}