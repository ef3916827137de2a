#pragma once

#include "sqlengine.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Conditions and orderings of a cursor, kept as structures and turned into
// SQL with bound values only; column names are checked against the
// cursor's columns before they get here.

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

    BoundSql select(int limit, int offset) const;
    BoundSql count() const;
    BoundSql rowByKey(const QVariant &keyValue) const;
    BoundSql firstKeyWhere(const QString &column, const QVariant &value) const;
    BoundSql positionOfKey(const QVariant &keyValue) const; // 0-based row number

    static bool isPlainIdentifier(const QString &name);

private:
    QString where(QVariantMap *values) const;
    QString orderBy(const QString &prefix) const;
};

class QSqlQuery;
// Prepares, binds and runs a statement; false with the database's message.
bool execBound(QSqlQuery &query, const BoundSql &sql, QString *error);
