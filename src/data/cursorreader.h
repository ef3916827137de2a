#pragma once

#include "data/cursorcolumns.h"
#include "data/cursorsql.h"
#include "data/rowblocks.h"

#include <QSqlDatabase>

#include <functional>

class QSqlQuery;
class QSqlRecord;

// What a cursor asks the database: rows beyond a row of its order, one row
// by its key, how many rows lie before or after a row, and how many there
// are in all. It holds the cursor's statement and the columns of its
// result as they were first read.
class CursorReader
{
public:
    using Row = RowBlocks::Row;

    QString connectionName;
    QString table; // the table rows are written to
    CursorSql sql;
    CursorColumns cols;
    QStringList calculated;               // names of the calculated columns
    std::function<void(Row &)> calculate; // fills them into a row read
    std::function<void(const QString &)> onError;

    QSqlDatabase connection() const;
    // Before the statement is read anew: its key, engine and column types.
    void prepare();
    // A statement with a join names its table and returns no column twice.
    bool checkJoin(bool tableNamed);

    bool read(const RowBlocks::Read &read, QList<Row> *rows);
    // The row with this key as the cursor's statement shows it now.
    bool rowByKey(const QVariant &key, Row *row, bool *found);
    Row convert(const QSqlRecord &record) const;

    // The values of a row in the columns of the order, as a seek takes them.
    QVariantList anchorValues(const Row &row) const;
    bool sameOrder(const Row &a, const Row &b) const;
    // An index of the table starts with the column.
    bool isIndexed(const QString &column) const;

    // The number the statement answers.
    bool countOf(const BoundSql &bound, int *result);
    // Rows after (forward) or before the anchor, counting no further than cap.
    bool countBeyond(const QVariantList &anchor, bool forward, int cap, int *counted);
    // All the rows of the statement, at least known of them; the server's
    // kept figure where it has one.
    bool countAll(int known, int *total);
    // The place of a stored row in the order, counting as few rows as it
    // can. *total is the number of rows known (-1: not known), set when it
    // had to be counted; uncounted is 1 for a row just added that the known
    // number does not hold yet; known the rows read so far.
    bool placeOf(const Row &row, int uncounted, int known, int *total, int *position);

    bool exec(QSqlQuery &query, const BoundSql &bound);

private:
    void fail(const QString &error);

    bool columnsStale = true;
};
