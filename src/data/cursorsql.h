#pragma once

#include "data/schema.h"
#include "data/sqlengine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Conditions and orderings of a cursor, kept as structures and turned into
// SQL with bound values only; column names are checked against the
// cursor's columns before they get here.
//
// Both engines answer alike: text equality and patterns ignore the case of
// Latin letters, a pattern matches a column's display text whatever its
// type, text sorts in code-point order, and NULLs come first when
// ascending. Rows are paged by seeking past the sort values of a row
// already read (keyset), so no read numbers the rows before it.

enum class FilterOp {
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    Like,     // the value is a pattern: % and _ are wildcards
    Contains, // the value is found anywhere in the column's display text, literally
    IsNull,
    IsNotNull,
    IsBlank,    // NULL or empty text
    IsNotBlank, // holds some text (NULL is not listed)
    AnyOf,      // the row meets every condition of at least one of the branches
};

// Whether the operator compares with a value.
constexpr bool takesValue(FilterOp op)
{
    return op != FilterOp::IsNull && op != FilterOp::IsNotNull && op != FilterOp::IsBlank &&
           op != FilterOp::IsNotBlank && op != FilterOp::AnyOf;
}

struct FilterCondition
{
    QString column;
    FilterOp op = FilterOp::Equal;
    QVariant value;
    // AnyOf only: the alternatives, each a list of conditions that all hold.
    // A branch without conditions holds for every row; no branch, for none.
    QList<QList<FilterCondition>> branches;

    static FilterCondition anyOf(const QList<QList<FilterCondition>> &branches)
    {
        return {{}, FilterOp::AnyOf, {}, branches};
    }
};

struct SortKey
{
    QString column;
    Qt::SortOrder order = Qt::AscendingOrder;
};

// A statement with the values its placeholders take.
struct BoundSql
{
    QString text;
    QVariantMap values;
};

struct ColumnValue
{
    QString column;
    QVariant value;
};

class CursorSql
{
public:
    QString base;           // the cursor's statement
    QVariantMap parameters; // values of the statement's own placeholders
    QList<FilterCondition> conditions;
    bool matchNothing = false; // a detail whose master has no row
    QList<SortKey> sort;
    QString key; // tie-breaker and row identity; may be empty
    SqlEngine engine = SqlEngine::SQLite;
    QHash<QString, ColumnType> types; // by lower-case column name; text when absent

    // The full ordering: the sort keys, then the key in the direction of
    // the last sort key, so that one index serves both.
    QList<SortKey> order() const;

    // The rows after (forward) or before an anchor row in the cursor's
    // order fall in one or two parts, each one range of an index: where
    // NULLs lie beyond the anchor they are a part of their own, read after
    // the other. A part is read or counted by a statement of its own.
    int partsBeyond(const QVariantList &anchor, bool forward) const;
    // Rows of one part, leaving out the skip rows nearest the anchor.
    // Without an anchor: from the first row, or backwards from the last.
    // Rows come back nearest to the anchor first: a backward read is in
    // reverse order.
    BoundSql seek(const QVariantList *anchor, bool forward, int skip, int limit,
                  int part = 0) const;
    // The rows of one part, counting no further than cap when it is given.
    BoundSql countBeyond(const QVariantList &anchor, bool forward, int part, int cap = 0) const;
    BoundSql count() const;
    // One row: the number of rows, then the sum of each column listed.
    BoundSql summary(const QStringList &sumColumns) const;
    // The distinct values of a column with the rows each holds, in the
    // order the cursor shows them when sorted by that column first.
    BoundSql groups(const QString &column, Qt::SortOrder order) const;
    // Every row in the cursor's order, each as the select list computes it
    // from the columns of the subquery "q".
    BoundSql ordered(const QString &selectList) const;
    // The server's own figure for a whole counted table (no text when the
    // statement is anything else): the same number count() gives, at once.
    BoundSql keptCount() const;
    BoundSql rowByKey(const QVariant &keyValue) const;
    // The first key, in the cursor's order, of a row whose column equals value.
    BoundSql firstKeyWhere(const QString &column, const QVariant &value) const;

    // Expressions for one column of the subquery "q" on this engine.
    QString foldedText(const QString &expression) const; // Latin letters to lower case
    QString displayText(const QString &column) const;    // what a pattern is matched against
    ColumnType typeOf(const QString &column) const;

    static bool isPlainIdentifier(const QString &name);
    static bool isTextType(ColumnType type);

private:
    QString where(QVariantMap *values, const QStringList &extra = {}) const;
    QString condition(const FilterCondition &c, const QString &placeholder) const;
    // One condition with its values bound under names that begin with name;
    // an AnyOf in parentheses, each of its branches too.
    QString term(const FilterCondition &c, const QString &name, QVariantMap *values) const;
    QString orderBy(bool reversed = false) const;
    QString sortExpression(const QString &column) const;
    // The conditions of the parts beyond the anchor, in the order read.
    QStringList beyond(const QVariantList &anchor, bool forward, QVariantMap *values) const;
    // Rows after the anchor among those equal to it on the terms before from.
    QString afterFrom(const QList<SortKey> &terms, const QVariantList &anchor, int from,
                      bool forward, QVariantMap *values) const;
};

class QSqlQuery;
// Prepares, binds and runs a statement; false with the database's message.
// Text holding a NUL character is refused before it reaches the database.
bool execBound(QSqlQuery &query, const BoundSql &sql, QString *error);
// Binds and runs a statement already prepared with sql.text.
bool execPrepared(QSqlQuery &query, const BoundSql &sql, QString *error);
// The message for a value the database cannot store.
QString nulCharacterMessage();
