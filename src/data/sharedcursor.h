#pragma once

#include "data/cursorreader.h"
#include "data/schema.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>

#include <functional>

// A named cursor over one statement: a current row, the states browse, edit
// and insert, and the operations the windows rely on (open, requery,
// refresh, append, edit, save, cancel, delete, locate, sort, filter, master
// and detail). Rows are read in blocks as they are needed, so a cursor over
// a large table never holds the whole table; sorting, filtering and locating
// run in the database. Grids and editors bind to it as an item model.
class SharedCursor : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class State { Inactive, Browse, Edit, Insert };
    using Row = QList<QVariant>;
    using Calculation = std::function<QVariant(const SharedCursor &, const Row &)>;
    enum class ErrorAction { Raise, Abort };

    explicit SharedCursor(const QString &name, QObject *parent = nullptr);
    ~SharedCursor() override;

    QString name() const { return objectName(); }

    void setConnection(const QString &connectionName);
    QSqlDatabase connection() const;

    // The statement may be replaced only while the cursor is closed. Its
    // conditions narrow it with bound values (a search, one client); they
    // go with the statement, apart from the filters of the views.
    bool setStatement(const QString &statement, const QList<FilterCondition> &conditions = {});
    QString statement() const { return m_db.sql.base; }
    QList<FilterCondition> statementConditions() const { return m_narrowing; }
    // The table rows are written to; by default the one the statement reads.
    void setTable(const QString &table);
    QString table() const { return m_db.table; }
    void setParameter(const QString &name, const QVariant &value);
    QVariant parameter(const QString &name) const;
    void clearParameters();

    // The detail follows the master's current row: links are pairs of
    // (detail column, master column).
    void setMaster(SharedCursor *master, const QList<QPair<QString, QString>> &links);
    SharedCursor *master() const { return m_master; }

    bool setSort(const QList<SortKey> &keys);
    QList<SortKey> sort() const { return m_db.sql.sort; }
    bool setFilter(const QList<FilterCondition> &conditions);
    QList<FilterCondition> filter() const { return m_filter; }

    void addCalculatedColumn(const QString &name, Calculation calculation);

    // Rows per database round trip; the first block is read at open.
    void setBlockSize(int rows) { m_rows.setBlockSize(rows); }
    int blockSize() const { return m_rows.blockSize(); }
    // Blocks kept in memory; the others are read again when needed.
    void setMaxBlocks(int blocks) { m_rows.setMaxBlocks(blocks); }

    bool open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Reads every row again from the first.
    bool requery();
    // Reads the rows again and keeps the current row current.
    bool refresh();
    // Reads the current row again by its key, as stored now; a row gone
    // meanwhile leaves the cursor. Nothing else is read.
    bool refreshRow();

    int currentRow() const { return m_current; }
    bool setCurrentRow(int row);
    bool first() { return setCurrentRow(0); }
    bool next();
    bool prior();
    bool last();
    bool isEmpty() const { return rowCountAll() == 0; }
    // Rows known so far; all rows once the end was reached.
    int recordCount() const { return rowCountAll(); }
    bool allRowsKnown() const { return m_rows.atEnd(); }
    // Reads rows up to this one, announcing them to the views; false when
    // the statement has fewer rows.
    bool ensureKnown(int row);
    // Hands the rows the cursor shows, from row `from` on (count rows, -1:
    // to the end), to take in blocks of blockRows, each block read by seeking
    // past the last row handed over; the cursor's own blocks and current row
    // stay as they are, so a whole list can be read without holding it.
    // Stops early when take returns false.
    bool readRows(int from, int count, int blockRows,
                  const std::function<bool(const QList<Row> &)> &take);
    // Exact number of rows; asks the database once when the end is not
    // known yet, and keeps the figure until the statement is read again.
    int totalCount();
    // False when no row matches, or on a database error (lastError() then says which).
    bool locate(const QString &column, const QVariant &value);
    bool locateKey(const QVariant &key);
    // Statements over the rows the cursor shows now (its statement, filter
    // and master), for figures read elsewhere; empty text for a column the
    // cursor does not have.
    BoundSql summaryStatement(const QStringList &sumColumns) const;
    BoundSql groupStatement(const QString &column, Qt::SortOrder order) const;
    // Every row the cursor shows, in its order, as selectList (our own
    // expressions over the subquery "q") computes it.
    BoundSql orderedStatement(const QString &selectList) const;

    QStringList columns() const { return m_db.cols.names; }
    int columnIndex(const QString &column) const; // case-insensitive, -1 when absent
    QString keyColumn() const { return m_db.sql.key; }
    QVariant value(const QString &column) const;
    QVariant valueAt(int row, const QString &column) const;
    QVariant keyValue() const;
    // On a new row, a NULL set here is written as NULL, not the column's default.
    bool setValue(const QString &column, const QVariant &value);

    State state() const { return m_state; }
    bool isModified() const { return m_modified; }
    // An editor shows the current row: what moves the cursor from outside
    // (a call) leaves it alone until the editor lets go.
    void hold() { ++m_holders; }
    void release() { m_holders = qMax(0, m_holders - 1); }
    bool isHeld() const { return m_holders > 0; }
    bool append();
    bool edit();
    bool post();
    void cancel();
    bool remove();

    QString lastError() const { return m_lastError; }
    // True when the last failure was already reported by the post-error handler.
    bool lastErrorHandled() const { return m_errorHandled; }

    // Behaviours attached by the data module.
    std::function<void(SharedCursor &)> beforeEdit;
    std::function<void(SharedCursor &)> afterInsertHook; // runs after link columns are copied
    std::function<ErrorAction(SharedCursor &, const QString &)> onPostError;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    bool submit() override { return true; } // rows are saved by post()

signals:
    void afterOpen();
    void afterClose();
    void afterScroll();
    void afterPost();
    void afterDelete();
    void afterInsert();
    void stateChanged(SharedCursor::State state);
    // A value typed into a bound view or editor was not taken; the pending
    // row is kept, and saving it fails until the value is mended.
    void valueRefused(const QString &column, const QString &message);

private:
    const Row *rowAt(int row) const;
    void setCurrent(int row);
    bool makeKnown(int position, bool notify);
    bool fetchFirstBlock(QString *error);
    void calculate(Row &row) const;
    // A column of the table the cursor writes (not one joined in).
    bool isWritable(int column) const;
    // The place of a stored row in the cursor's order; uncounted is 1 for a
    // row just added that the known total does not hold yet.
    bool placeOf(const Row &row, int uncounted, int *position);
    // Moves the row shown at from to its place target, growing the rows
    // known to reach it; counted tells whether from is a stored row or the
    // pending new one.
    void placeRow(int from, bool counted, int target, const Row &row);
    void removeShownRow(int row, int current);
    // dataChanged for the cells that differ; whether any did.
    bool emitChanged(int row, const Row &before, const Row &after);
    class TableWriter writer() const;
    bool checkColumn(const QString &column) const;
    void captureMasterLinks();
    void followMaster();
    void setState(State state);
    int rowCountAll() const;
    bool insertRow();
    bool updateRow();
    bool reportPostError(const QString &error);
    QVariant writeValue(int column) const; // of the pending row, as written
    QList<ColumnValue> storedValues(const Row &row) const;
    void setError(const QString &error);

    CursorReader m_db;                  // the statement, its columns, and what is read through it
    bool m_tableNamed = false;          // given by setTable, not read from the statement
    QList<FilterCondition> m_narrowing; // the statement's own conditions
    QList<FilterCondition> m_filter;
    QPointer<SharedCursor> m_master;
    QList<QPair<QString, QString>> m_links;
    QList<QPair<QString, Calculation>> m_calculations;

    RowBlocks m_rows;

    int m_current = -1;
    State m_state = State::Inactive;
    Row m_buffer;   // the pending row while editing or inserting
    Row m_original; // its values when the edit began
    bool m_modified = false;
    int m_holders = 0;
    int m_rowBeforeInsert = -1;
    bool m_discarding = false; // a new row is being dropped
    int m_growth = 0;          // rows announced to views ahead of a move

    QHash<int, QString> m_refusals; // by column; -1: the edit could not begin
    // Columns of a new row set to NULL on purpose: written as NULL rather
    // than left to the column's default.
    QSet<int> m_nullsGiven;
    QString m_lastError;
    bool m_errorHandled = false;
};
