#pragma once

#include "schema.h"
#include "sqlengine.h"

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
    Like,
    IsNull,
    IsNotNull
};

struct FilterCondition
{
    QString column;
    FilterOp op = FilterOp::Equal;
    QVariant value;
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

    BoundSql select(int limit, int offset) const;
    // Rows after (forward) or before the anchor in the cursor's order,
    // leaving out the skip rows next to it. Without an anchor: from the
    // first row, or backwards from the last. Rows come back nearest to the
    // anchor first: a backward read is in reverse order.
    BoundSql seek(const QVariantList *anchor, bool forward, int skip, int limit) const;
    BoundSql count() const;
    // Rows before or after the anchor in the order (an indexed count),
    // counting no further than cap when it is given.
    BoundSql countBefore(const QVariantList &anchor, int cap = 0) const;
    BoundSql countAfter(const QVariantList &anchor, int cap = 0) const;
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
    QString orderBy(bool reversed = false) const;
    BoundSql countBeyond(const QVariantList &anchor, bool forward, int cap) const;
    QString sortExpression(const QString &column) const;
    // Rows strictly after (or before) the anchor in the order.
    QString beyond(const QVariantList &anchor, bool forward, const QString &prefix,
                   QVariantMap *values) const;
};

class QSqlQuery;
// Prepares, binds and runs a statement; false with the database's message.
// Text holding a NUL character is refused before it reaches the database.
bool execBound(QSqlQuery &query, const BoundSql &sql, QString *error);
// The message for a value the database cannot store.
QString nulCharacterMessage();
