/*
 * Turns a cursor's statement, filters and sort keys into parameterised SQL that wraps the
 * statement as subquery q. Every filter value is bound under a :tv_c name and every anchor value
 * under a :tv_a name. where and term build the filter, order and orderBy build the ordering, and
 * beyond with afterFrom builds the keyset conditions that seek and countBeyond use to read or
 * count the rows past an anchor row. Per-type expressions make PostgreSQL and SQLite compare and
 * sort alike. execBound and execPrepared run the result, refusing NUL characters and binding only
 * the placeholders that the text contains.
 */
#include "cursorsql.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {

// Only the comparisons and the two pattern operators map to an operator here; the other operators
// build their whole text in condition, so they get an empty string.
QString opText(FilterOp op)
{
    switch (op) {
    case FilterOp::Equal:
        return u"="_s;
    case FilterOp::NotEqual:
        return u"<>"_s;
    case FilterOp::Less:
        return u"<"_s;
    case FilterOp::LessEqual:
        return u"<="_s;
    case FilterOp::Greater:
        return u">"_s;
    case FilterOp::GreaterEqual:
        return u">="_s;
    case FilterOp::Like:
    case FilterOp::Contains:
        return u"LIKE"_s;
    case FilterOp::IsNull:
    case FilterOp::IsNotNull:
    case FilterOp::IsBlank:
    case FilterOp::IsNotBlank:
    case FilterOp::AnyOf:
        break;
    }
    return {};
}

QString column(const QString &name)
{
    // Every generated statement wraps the cursor's statement under the alias q, so columns are
    // qualified with it.
    return u"q."_s + name;
}

// A LIKE pattern that finds text anywhere, its own % _ and \ taken literally.
QString containsPattern(QString text)
{
    // The backslash is doubled first, so that the backslashes added before % and _ are not doubled
    // again; for example, 5%_a becomes %5\%\_a%.
    text.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + text + u"%"_s;
}

} // namespace

bool CursorSql::isPlainIdentifier(const QString &name)
{
    // A name must start with a letter or underscore and continue with letters, digits or
    // underscores, so a name holding a space, dot or quote fails.
    static const QRegularExpression re(u"^[\\p{L}_][\\p{L}\\p{N}_]*$"_s);
    return re.match(name).hasMatch();
}

bool CursorSql::isTextType(ColumnType type)
{
    return type == ColumnType::Varchar || type == ColumnType::Text || type == ColumnType::FixedChar;
}

ColumnType CursorSql::typeOf(const QString &name) const
{
    // A column with no recorded type counts as text.
    return types.value(name.toLower(), ColumnType::Text);
}

QString CursorSql::foldedText(const QString &expression) const
{
    return Schema::foldedText(expression, engine);
}

QString CursorSql::displayText(const QString &name) const
{
    const QString c = column(name);
    const bool pg = engine == SqlEngine::PostgreSQL;
    switch (typeOf(name)) {
    case ColumnType::Varchar:
    case ColumnType::Text:
        return c;
    case ColumnType::FixedChar:
        // The blanks that pad it are no part of it; the server drops them too.
        return pg ? c : u"rtrim(%1)"_s.arg(c);
    case ColumnType::DateTime:
        // SQLite keeps the text "yyyy-MM-dd HH:mm:ss"; the server prints the same.
        return pg ? u"CAST(%1 AS text)"_s.arg(c) : c;
    case ColumnType::Money:
        // On SQLite money is shown with two decimals, so 3 becomes 3.00; the CASE keeps NULL as
        // NULL.
        return pg ? u"CAST(%1 AS text)"_s.arg(c)
                  : u"CASE WHEN %1 IS NULL THEN NULL ELSE printf('%.2f', %1) END"_s.arg(c);
    case ColumnType::Bit:
        return pg ? u"CAST(CAST(%1 AS integer) AS text)"_s.arg(c) : u"CAST(%1 AS TEXT)"_s.arg(c);
    case ColumnType::Identity:
    case ColumnType::Integer:
        return u"CAST(%1 AS TEXT)"_s.arg(c);
    }
    return c;
}

QString CursorSql::sortExpression(const QString &name) const
{
    // The C collation gives PostgreSQL the code-point order that SQLite's default comparison
    // gives, so 'B' sorts before 'a' on both engines.
    if (engine == SqlEngine::PostgreSQL && isTextType(typeOf(name)))
        return column(name) + u" COLLATE \"C\""_s;
    return column(name);
}

QString CursorSql::condition(const FilterCondition &c, const QString &bound) const
{
    const bool text = isTextType(typeOf(c.column));
    // Fixed-width text compares without the blanks that pad it.
    const bool fixed = typeOf(c.column) == ColumnType::FixedChar;
    // bound is the placeholder name. For fixed-width text the bound value is trimmed as well, so a
    // value 'ab ' equals a column padded to 'ab   '.
    const QString placeholder = fixed ? u"rtrim(%1)"_s.arg(bound) : bound;
    switch (c.op) {
    case FilterOp::IsNull:
        return column(c.column) + u" IS NULL"_s;
    case FilterOp::IsNotNull:
        return column(c.column) + u" IS NOT NULL"_s;
    case FilterOp::IsBlank:
        return u"(%1 IS NULL OR %2 = '')"_s.arg(column(c.column), displayText(c.column));
    case FilterOp::IsNotBlank:
        return u"%1 <> ''"_s.arg(displayText(c.column));
    case FilterOp::Contains:
        // The value arrives with its % _ and backslash escaped, wrapped in %.
        if (engine == SqlEngine::SQLite)
            return u"%1 LIKE %2 ESCAPE '\\'"_s.arg(displayText(c.column), bound);
        return u"%1 LIKE %2 ESCAPE '\\'"_s.arg(foldedText(displayText(c.column)),
                                               foldedText(bound));
    case FilterOp::Like:
        // SQLite's LIKE already ignores the case of Latin letters.
        if (engine == SqlEngine::SQLite)
            return u"%1 LIKE %2"_s.arg(displayText(c.column), bound);
        // No escape character: a backslash is an ordinary one, as on SQLite.
        return u"%1 LIKE %2 ESCAPE ''"_s.arg(foldedText(displayText(c.column)), foldedText(bound));
    case FilterOp::Equal:
    case FilterOp::NotEqual:
        // Text equality compares the folded display text on both sides, which ignores the case of
        // Latin letters; other types compare the raw column.
        if (text)
            return u"%1 %2 %3"_s.arg(foldedText(displayText(c.column)), opText(c.op),
                                     foldedText(placeholder));
        return u"%1 %2 %3"_s.arg(column(c.column), opText(c.op), placeholder);
    default:
        // For ordering comparisons on fixed-width text, PostgreSQL casts the column to text, which
        // drops the padding, and compares it in the C collation; SQLite compares the trimmed text.
        // Other columns use the sort expression so that the filter agrees with the order.
        if (fixed) {
            const QString shown = engine == SqlEngine::PostgreSQL
                                      ? u"CAST(%1 AS text) COLLATE \"C\""_s.arg(column(c.column))
                                      : displayText(c.column);
            return u"%1 %2 %3"_s.arg(shown, opText(c.op), placeholder);
        }
        return u"%1 %2 %3"_s.arg(sortExpression(c.column), opText(c.op), placeholder);
    }
}

QString CursorSql::where(QVariantMap *values, const QStringList &extra) const
{
    *values = parameters;
    // Filter values are added to the statement's own parameters. Conditions are named :tv_c0,
    // :tv_c1 and so on by position, extra parts are joined after them with AND, and with no parts
    // the WHERE is left out.
    QStringList parts;
    if (matchNothing)
        parts << u"1 = 0"_s;
    for (qsizetype i = 0; i < conditions.size(); ++i)
        parts << term(conditions[i], u":tv_c%1"_s.arg(i), values);
    parts << extra;
    return parts.isEmpty() ? QString() : u" WHERE "_s + parts.join(u" AND "_s);
}

QString CursorSql::term(const FilterCondition &c, const QString &name, QVariantMap *values) const
{
    // AnyOf names condition i of branch b as name_b_i, for example :tv_c2_1_0, so that names stay
    // unique at every depth of nesting.
    if (c.op == FilterOp::AnyOf) {
        if (c.branches.isEmpty())
            return u"1 = 0"_s;
        QStringList alternatives;
        for (qsizetype b = 0; b < c.branches.size(); ++b) {
            const QList<FilterCondition> &branch = c.branches[b];
            QStringList all;
            for (qsizetype i = 0; i < branch.size(); ++i)
                all << term(branch[i], u"%1_%2_%3"_s.arg(name).arg(b).arg(i), values);
            alternatives << u"(%1)"_s.arg(all.isEmpty() ? u"1 = 1"_s : all.join(u" AND "_s));
        }
        return u"(%1)"_s.arg(alternatives.join(u" OR "_s));
    }
    // A NULL value matches nothing, even for NotEqual.
    if (takesValue(c.op) && c.value.isNull()) {
        // Comparing with nothing finds nothing, as in SQL.
        return u"1 = 0"_s;
    }
    // Contains binds the escaped pattern, other value operators bind the converted value, and
    // operators without a value bind nothing.
    if (c.op == FilterOp::Contains)
        values->insert(name, containsPattern(c.value.toString()));
    else if (takesValue(c.op))
        values->insert(name, toDbValue(c.value));
    return condition(c, name);
}

QList<SortKey> CursorSql::order() const
{
    // The key is appended unless the sort names it already in any letter case, and it takes the
    // direction of the last sort key, or ascending with no sort. For example, sort (name DESC)
    // with key id gives (name DESC, id DESC). With an empty key the sort is returned unchanged.
    QList<SortKey> terms = sort;
    bool keyListed = false;
    for (const SortKey &s : sort)
        keyListed = keyListed || s.column.compare(key, Qt::CaseInsensitive) == 0;
    if (!key.isEmpty() && !keyListed)
        terms.append({key, sort.isEmpty() ? Qt::AscendingOrder : sort.last().order});
    return terms;
}

QString CursorSql::orderBy(bool reversed) const
{
    QStringList parts;
    for (const SortKey &s : order()) {
        // reversed flips every direction, which seek uses to read backwards.
        const bool ascending = (s.order == Qt::AscendingOrder) != reversed;
        QString term = sortExpression(s.column);
        // NULL is the smallest value on both engines. The key is never
        // NULL: it keeps the server's default, which its index serves.
        if (engine == SqlEngine::PostgreSQL && s.column != key)
            term += ascending ? u" ASC NULLS FIRST"_s : u" DESC NULLS LAST"_s;
        else if (!ascending)
            term += u" DESC"_s;
        parts << term;
    }
    return parts.isEmpty() ? QString() : u" ORDER BY "_s + parts.join(u", "_s);
}

QString CursorSql::afterFrom(const QList<SortKey> &terms, const QVariantList &anchor, int from,
                             bool forward, QVariantMap *values) const
{
    QString text;
    // The condition is built from the last term inward, each step wrapping as (after OR (equal AND
    // inner)). For terms (a, b, c) and from 1, this gives (after_b OR (equal_b AND after_c)).
    for (int i = int(terms.size()) - 1; i >= from; --i) {
        // greater: the rows beyond lie on the larger side, which is the case when ascending
        // forward or descending backward.
        const bool greater = (terms[i].order == Qt::AscendingOrder) == forward;
        const QString c = sortExpression(terms[i].column);
        const QString plain = column(terms[i].column);
        QString after, equal;
        // NULL sorts smallest, so past a NULL anchor on the larger side come the non-NULL values
        // and on the smaller side nothing; equal means also NULL.
        if (anchor[i].isNull()) {
            after = greater ? plain + u" IS NOT NULL"_s : u"1 = 0"_s;
            equal = plain + u" IS NULL"_s;
        } else {
            // On the smaller side the NULLs are beyond as well, except for the key, which holds
            // none.
            const QString name = u":tv_a%1"_s.arg(i);
            values->insert(name, toDbValue(anchor[i]));
            // The key is never NULL.
            after = greater || terms[i].column == key
                        ? u"%1 %2 %3"_s.arg(c, greater ? u">"_s : u"<"_s, name)
                        : u"(%1 < %2 OR %3 IS NULL)"_s.arg(c, name, plain);
            equal = u"%1 = %2"_s.arg(c, name);
        }
        text = text.isEmpty() ? after : u"(%1 OR (%2 AND %3))"_s.arg(after, equal, text);
    }
    return text;
}

QStringList CursorSql::beyond(const QVariantList &anchor, bool forward, QVariantMap *values) const
{
    const QList<SortKey> terms = order();
    // No order at all, or an anchor whose size differs from the order, matches nothing.
    if (terms.isEmpty() || anchor.size() != terms.size())
        return {u"1 = 0"_s};
    const bool greater = (terms[0].order == Qt::AscendingOrder) == forward;
    const QString first = sortExpression(terms[0].column);
    const QString plain = column(terms[0].column);
    const QString rest = afterFrom(terms, anchor, 1, forward, values);

    // NULL sorts first: after a NULL come the other NULLs, then every value.
    if (anchor[0].isNull()) {
        // With a NULL first anchor value, one part holds the other NULLs beyond it on the
        // remaining terms, and a second part holds every non-NULL when moving to larger values. If
        // neither applies, the result is the single condition 1 = 0.
        QStringList parts;
        if (!rest.isEmpty())
            parts << u"%1 IS NULL AND %2"_s.arg(plain, rest);
        if (greater)
            parts << plain + u" IS NOT NULL"_s;
        return parts.isEmpty() ? QStringList{u"1 = 0"_s} : parts;
    }
    const QString op = greater ? u">"_s : u"<"_s;
    const QString name = u":tv_a0"_s;
    values->insert(name, toDbValue(anchor[0]));
    QString part;
    // This holds when the second term is the key in the same direction, as order() appends it, and
    // its anchor value is not NULL; it gives (a, id) > (:tv_a0, :tv_a1).
    if (terms.size() == 2 && terms[0].order == terms[1].order && !anchor[1].isNull()) {
        // One sort column and the key in one direction: a row comparison,
        // which both engines answer from an index on (column, key).
        values->insert(u":tv_a1"_s, toDbValue(anchor[1]));
        part = u"(%1, %2) %3 (%4, :tv_a1)"_s.arg(first, sortExpression(terms[1].column), op, name);
    } else if (rest.isEmpty()) {
        part = u"%1 %2 %3"_s.arg(first, op, name);
    } else {
        // The bound on the first column gives the index its range.
        part = u"%1 %2= %3 AND (%1 %2 %3 OR (%1 = %3 AND %4))"_s.arg(first, op, name, rest);
    }
    // Walking towards the small end, the NULLs come last, in a part of their own.
    return greater ? QStringList{part} : QStringList{part, plain + u" IS NULL"_s};
}

int CursorSql::partsBeyond(const QVariantList &anchor, bool forward) const
{
    // The conditions are built only to be counted; their bound values are thrown away.
    QVariantMap unused;
    return int(beyond(anchor, forward, &unused).size());
}

BoundSql CursorSql::seek(const QVariantList *anchor, bool forward, int skip, int limit,
                         int part) const
{
    BoundSql sql;
    QVariantMap bound;
    QStringList extra;
    // A part outside the list matches nothing. Without an anchor there is no extra condition, so
    // the read starts at the first row, or at the last when backward, since the order is reversed.
    if (anchor)
        extra << beyond(*anchor, forward, &bound).value(part, u"1 = 0"_s);
    // limit and skip go into the text as numbers, not as bound values.
    sql.text = u"SELECT * FROM (%1) q%2%3 LIMIT %4 OFFSET %5"_s
                   .arg(base, where(&sql.values, extra), orderBy(!forward))
                   .arg(limit)
                   .arg(skip);
    // Anchor values join the filter values; their :tv_a names cannot meet the :tv_c names.
    sql.values.insert(bound);
    return sql;
}

BoundSql CursorSql::count() const
{
    BoundSql sql;
    sql.text = u"SELECT count(*) FROM (%1) q%2"_s.arg(base, where(&sql.values));
    return sql;
}

BoundSql CursorSql::ordered(const QString &selectList) const
{
    BoundSql sql;
    sql.text = u"SELECT %1 FROM (%2) q%3%4"_s.arg(selectList, base, where(&sql.values), orderBy());
    return sql;
}

BoundSql CursorSql::summary(const QStringList &sumColumns) const
{
    // Column 0 of the answer is the row count and column k+1 is the sum of sumColumns[k].
    QStringList terms{u"count(*)"_s};
    for (const QString &name : sumColumns)
        terms << u"sum(%1)"_s.arg(column(name));
    BoundSql sql;
    sql.text = u"SELECT %1 FROM (%2) q%3"_s.arg(terms.join(u", "_s), base, where(&sql.values));
    return sql;
}

BoundSql CursorSql::groups(const QString &name, Qt::SortOrder order) const
{
    const bool ascending = order == Qt::AscendingOrder;
    // The same sort expression and NULL placement as orderBy are used, so the groups come in the
    // order that rows sorted by this column take.
    QString term = sortExpression(name);
    if (engine == SqlEngine::PostgreSQL)
        term += ascending ? u" ASC NULLS FIRST"_s : u" DESC NULLS LAST"_s;
    else if (!ascending)
        term += u" DESC"_s;
    BoundSql sql;
    sql.text = u"SELECT %1, count(*) FROM (%2) q%3 GROUP BY %1 ORDER BY %4"_s.arg(
        column(name), base, where(&sql.values), term);
    return sql;
}

BoundSql CursorSql::keptCount() const
{
    static const QRegularExpression whole(u"^\\s*select\\s+\\*\\s+from\\s+(\\w+)\\s*$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = whole.match(base);
    // The figure applies only on PostgreSQL, to a statement that is exactly SELECT * FROM one
    // table, with no filter and not matchNothing.
    if (engine != SqlEngine::PostgreSQL || !conditions.isEmpty() || matchNothing || !m.hasMatch())
        return {};
    const QString table = m.captured(1).toLower();
    // The table, lower-cased, must be one of the schema's counted tables; its figure is the sum of
    // its recorded deltas, or 0 when it has none.
    for (const QString &counted : Schema::countedTables()) {
        if (counted.toLower() == table)
            return {u"SELECT coalesce(sum(Delta), 0) FROM RowCountDeltas WHERE TableName = "
                    ":tv_table"_s,
                    {{u":tv_table"_s, table}}};
    }
    return {};
}

BoundSql CursorSql::countBeyond(const QVariantList &anchor, bool forward, int part, int cap) const
{
    BoundSql sql;
    QVariantMap bound;
    const QString condition = beyond(anchor, forward, &bound).value(part, u"1 = 0"_s);
    const QString rows = u"SELECT 1 FROM (%1) q%2"_s.arg(base, where(&sql.values, {condition}));
    // A cap stops the scan early; with cap 5000 the answer is at most 5000.
    sql.text = cap > 0 ? u"SELECT count(*) FROM (%1 LIMIT %2) z"_s.arg(rows).arg(cap)
                       : u"SELECT count(*) FROM (%1) z"_s.arg(rows);
    sql.values.insert(bound);
    return sql;
}

BoundSql CursorSql::rowByKey(const QVariant &keyValue) const
{
    BoundSql sql;
    // The filters still apply, so a row they exclude is not found by its key.
    sql.text =
        u"SELECT * FROM (%1) q%2"_s.arg(base, where(&sql.values, {u"q.%1 = :tv_key"_s.arg(key)}));
    sql.values.insert(u":tv_key"_s, toDbValue(keyValue));
    return sql;
}

BoundSql CursorSql::firstKeyWhere(const QString &name, const QVariant &value) const
{
    // The work is done on a copy, so the cursor's own conditions stay as they are; the added Equal
    // takes the next :tv_c index.
    CursorSql narrowed = *this;
    narrowed.conditions.append({name, FilterOp::Equal, value});
    BoundSql sql;
    sql.text = u"SELECT q.%1 FROM (%2) q%3%4 LIMIT 1"_s.arg(key, base, narrowed.where(&sql.values),
                                                            orderBy());
    return sql;
}

QString nulCharacterMessage()
{
    return u"文本中含有空字符（NUL），无法保存到数据库。"_s;
}

namespace {
bool holdsNul(const BoundSql &sql)
{
    for (const QVariant &value : sql.values) {
        // Only string values are checked for a NUL.
        if (value.typeId() == QMetaType::QString && value.toString().contains(QChar(u'\0')))
            return true;
    }
    return false;
}
} // namespace

bool execBound(QSqlQuery &query, const BoundSql &sql, QString *error)
{
    if (holdsNul(sql)) {
        *error = nulCharacterMessage();
        return false;
    }
    // Forward-only, since each statement's rows are walked once with next.
    query.setForwardOnly(true);
    if (!query.prepare(sql.text)) {
        *error = query.lastError().text();
        return false;
    }
    return execPrepared(query, sql, error);
}

bool execPrepared(QSqlQuery &query, const BoundSql &sql, QString *error)
{
    if (holdsNul(sql)) {
        *error = nulCharacterMessage();
        return false;
    }
    // A value is bound only where its name stands whole in the text: :tv_c2 is not taken from
    // :tv_c2_1_0, because an underscore continues a name. Values the text does not use stay
    // unbound.
    for (auto it = sql.values.cbegin(); it != sql.values.cend(); ++it) {
        // Only the placeholders the text holds: ":a1" is not ":a10".
        for (qsizetype at = sql.text.indexOf(it.key()); at >= 0;
             at = sql.text.indexOf(it.key(), at + 1)) {
            const qsizetype end = at + it.key().size();
            if (end == sql.text.size() ||
                !(sql.text[end].isLetterOrNumber() || sql.text[end] == u'_')) {
                query.bindValue(it.key(), it.value());
                break;
            }
        }
    }
    if (!query.exec()) {
        *error = query.lastError().text();
        return false;
    }
    return true;
}
