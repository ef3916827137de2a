#pragma once

#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>

// The rows of a cursor as far as they are known, read from the database in
// blocks when they are first needed. Only a bounded number of blocks stays in
// memory; a block dropped is read again when it is needed again.
class RowBlocks
{
public:
    using Row = QList<QVariant>;
    // Reads up to limit rows from offset, in the cursor's order.
    using Reader = std::function<bool(int offset, int limit, QList<Row> *rows)>;

    void setReader(Reader reader) { m_reader = std::move(reader); }
    void setBlockSize(int rows) { m_blockSize = qMax(1, rows); }
    int blockSize() const { return m_blockSize; }
    // The block holding this row is never dropped (the current row).
    void setPinnedRow(int row) { m_pinnedRow = row; }

    // Nothing known.
    void clear();
    // Starts over from the first block; false when it could not be read.
    bool restart();

    // Rows known so far, and whether they are all the rows there are.
    int count() const { return m_count; }
    bool atEnd() const { return m_atEnd; }
    void setKnown(int count, bool atEnd);

    // A known row, its block read when needed; nullptr when there is none.
    const Row *row(int index) const;
    // Replaces a row whose block is in memory.
    void replace(int index, const Row &row);
    // After a row was deleted: the blocks from its own on are read again.
    void removeAt(int index);

    // The count there will be once position is known, reading only the
    // block that holds it; -1 when there is no such row.
    int countWith(int position, bool *atEnd);
    // The count after the next block is read, for fetching more; the count
    // itself when nothing follows.
    int countWithNextBlock(bool *atEnd);

    // The first row matching among those read contiguously from the start;
    // -1 when none. *complete tells whether that covered every row.
    int findInReadRows(const std::function<bool(const Row &)> &match, bool *complete) const;

private:
    bool load(int block) const;
    void evict(int keep) const;

    Reader m_reader;
    int m_blockSize = 256;
    int m_maxBlocks = 64;
    int m_pinnedRow = -1;
    mutable QHash<int, QList<Row>> m_blocks;
    mutable QList<int> m_use; // least recently used first
    int m_count = 0;
    bool m_atEnd = false;
};
