#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QVariant>

#include <functional>

// The rows of a cursor as far as they are known, read from the database in
// blocks when they are first needed. Only a bounded number of blocks stays in
// memory; a block dropped is read again when it is needed again.
//
// A block is read by seeking from the nearest row whose place is known (an
// anchor: the first and last row of every read, and rows the cursor placed
// itself), so reading near any known row costs the same however far down
// the result it lies.
class RowBlocks
{
public:
    using Row = QList<QVariant>;
    struct Read
    {
        const Row *anchor = nullptr; // next to the rows wanted; none: the start or the end
        bool forward = true;         // after the anchor (or from the start); else before it
        int skip = 0;                // rows left out next to the anchor
        int limit = 0;
    };
    // Reads rows; they come back in the cursor's order.
    using Reader = std::function<bool(const Read &read, QList<Row> *rows)>;

    void setReader(Reader reader) { m_reader = std::move(reader); }
    void setBlockSize(int rows) { m_blockSize = qMax(1, rows); }
    int blockSize() const { return m_blockSize; }
    void setMaxBlocks(int blocks) { m_maxBlocks = qMax(2, blocks); }
    int loadedBlocks() const { return int(m_blocks.size()); }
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
    // All the rows there are; -1 while not known.
    int total() const { return m_atEnd ? m_count : m_total; }
    void setTotal(int total);

    // A row whose place the cursor found itself: its block is read around it.
    void setAnchor(int position, const Row &row) { remember(position, row); }

    // A known row, its block read when needed; nullptr when there is none.
    const Row *row(int index) const;
    // Replaces a row whose block is in memory.
    void replace(int index, const Row &row);
    // A row left the result, or came into it at index: the rows after it
    // moved, and are read again when needed.
    void removeAt(int index);
    void insertAt(int index, const Row &row);

    // The count there will be once position is known, reading only the
    // block that holds it; -1 when there is no such row.
    int countWith(int position, bool *atEnd);
    // The count after the next block is read, for fetching more; the count
    // itself when nothing follows.
    int countWithNextBlock(bool *atEnd);

    // The first row matching among those read contiguously from the start;
    // -1 when none. *complete tells whether that covered every row.
    int findInReadRows(const std::function<bool(const Row &)> &match, bool *complete) const;
    // Any row in memory that matches (for unique keys); -1 when none.
    int findLoaded(const std::function<bool(const Row &)> &match) const;

private:
    bool load(int block) const;
    void evict(int keep) const;
    void remember(int position, const Row &row) const;
    void dropFrom(int index);

    Reader m_reader;
    int m_blockSize = 256;
    int m_maxBlocks = 64;
    int m_maxAnchors = 4096;
    int m_pinnedRow = -1;
    mutable QHash<int, QList<Row>> m_blocks;
    mutable QList<int> m_use; // least recently used first
    mutable QMap<int, Row> m_anchors;
    mutable int m_count = 0;
    mutable bool m_atEnd = false;
    int m_total = -1;
};
