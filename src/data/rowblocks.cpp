/*
 * Holds a cursor's rows in fixed-size blocks keyed by block number. m_use orders the blocks by
 * use, and m_anchors maps known positions to rows. row() and the counting methods go through load,
 * which picks the cheapest Read, calls the reader, records the first and last row read as anchors,
 * and evicts the least recently used blocks over the limit. The current block and the pinned row's
 * block are kept. Inserts and removals drop every block from the changed one on and shift anchor
 * positions, while the count, end flag and total follow the size.
 */
#include "rowblocks.h"

void RowBlocks::clear()
{
    m_blocks.clear();
    m_use.clear();
    m_anchors.clear();
    m_count = 0;
    m_atEnd = false;
    m_total = -1;
}

// The first block decides the end: 100 rows with a block size of 256 means all rows are known, and
// the total is 100.
bool RowBlocks::restart()
{
    clear();
    if (!load(0))
        return false;
    const int rows = int(m_blocks[0].size());
    setKnown(rows, rows < m_blockSize);
    return true;
}

void RowBlocks::setKnown(int count, bool atEnd)
{
    m_count = count;
    m_atEnd = atEnd;
    if (atEnd)
        m_total = count;
}

void RowBlocks::setTotal(int total)
{
    // Rows already shown stay: fewer rows than that (deleted elsewhere
    // meanwhile) show when the cursor is read again.
    m_total = total;
    if (total >= 0 && m_count >= total)
        setKnown(m_count, true);
}

void RowBlocks::remember(int position, const Row &row) const
{
    m_anchors.insert(position, row);
    // Keep the anchors nearest the current row.
    while (m_anchors.size() > m_maxAnchors) {
        const int centre = qMax(0, m_pinnedRow);
        const auto first = m_anchors.begin();
        const auto last = std::prev(m_anchors.end());
        m_anchors.erase(centre - first.key() > last.key() - centre ? first : last);
    }
}

bool RowBlocks::load(int block) const
{
    // A block already held moves to the back of m_use, where it is the last to be evicted.
    if (m_blocks.contains(block)) {
        m_use.removeOne(block);
        m_use.append(block);
        return true;
    }
    const int from = block * m_blockSize;
    const int total = this->total();
    // The rows wanted end at the block's end, or at the last row.
    const int to = total >= 0 ? qMin(from + m_blockSize, total) : from + m_blockSize;
    if (total >= 0 && from >= total)
        return false;

    // The cheapest way there: forward from the nearest row known before,
    // backward from the nearest known after, or from either end.
    Read read{nullptr, true, from, m_blockSize};
    auto before = m_anchors.lowerBound(from);
    if (before != m_anchors.begin()) {
        --before;
        // An anchor at 700 with from at 768 means skipping the 67 rows in between.
        if (from - before.key() - 1 < read.skip)
            read = {&before.value(), true, from - before.key() - 1, m_blockSize};
    }
    const auto after = m_anchors.lowerBound(to);
    if (after != m_anchors.end() && after.key() - to < read.skip)
        read = {&after.value(), false, after.key() - to, to - from};
    if (total >= 0 && total - to < read.skip)
        read = {nullptr, false, total - to, to - from};

    QList<Row> rows;
    const auto inside = m_anchors.lowerBound(from);
    // An anchor strictly inside the block splits it. Rows before it are read backward and rows
    // after it forward, both with no skip.
    if (read.skip > 0 && inside != m_anchors.end() && inside.key() < to) {
        // A row placed inside the block: the rows on either side of it.
        const int at = inside.key();
        const Row anchor = inside.value();
        QList<Row> tail;
        if (!m_reader || !m_reader({&anchor, false, 0, at - from}, &rows) ||
            !m_reader({&anchor, true, 0, to - at - 1}, &tail))
            return false;
        // Empty rows fill the front so that each row keeps its position; row() reports an empty
        // row as missing.
        if (rows.size() < at - from)
            rows = QList<Row>(at - from - rows.size()) + rows;
        rows << anchor << tail;
    } else {
        if (!m_reader || !m_reader(read, &rows))
            return false;
        if (!read.forward && rows.size() < read.limit) {
            // Rows went away meanwhile: the nearest ones are the ones read.
            rows = QList<Row>(read.limit - rows.size()) + rows;
        }
    }
    if (!rows.isEmpty()) {
        remember(from, rows.first());
        remember(from + int(rows.size()) - 1, rows.last());
    }
    // An empty list is stored too, so row() finds the block held and returns nullptr for its rows.
    m_blocks.insert(block, rows);
    m_use.append(block);
    evict(block);
    return true;
}

void RowBlocks::evict(int keep) const
{
    const int pinned = m_pinnedRow >= 0 ? m_pinnedRow / m_blockSize : -1;
    // Walks from the least recently used block, removing blocks until at most m_maxBlocks remain,
    // never the block being loaded or the pinned row's block.
    for (qsizetype i = 0; m_blocks.size() > m_maxBlocks && i < m_use.size();) {
        const int block = m_use[i];
        if (block == keep || block == pinned) {
            ++i;
            continue;
        }
        m_blocks.remove(block);
        m_use.removeAt(i);
    }
}

const RowBlocks::Row *RowBlocks::row(int index) const
{
    if (index < 0 || index >= m_count)
        return nullptr;
    const int block = index / m_blockSize;
    if (!load(block))
        return nullptr;
    const QList<Row> &rows = m_blocks[block];
    const int offset = index % m_blockSize;
    // nullptr for an offset past a short block and for padding rows.
    return offset < rows.size() && !rows[offset].isEmpty() ? &rows[offset] : nullptr;
}

void RowBlocks::replace(int index, const Row &row)
{
    const int block = index / m_blockSize;
    auto it = m_blocks.find(block);
    // A row whose block is not held is left alone; the block is read from the cursor when it is
    // needed.
    if (it != m_blocks.end() && index % m_blockSize < it->size())
        (*it)[index % m_blockSize] = row;
    if (m_anchors.contains(index))
        m_anchors[index] = row;
}

void RowBlocks::dropFrom(int index)
{
    // The block holding index is dropped as well, since its rows from index on have moved.
    const int firstStale = index / m_blockSize;
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (it.key() >= firstStale) {
            m_use.removeOne(it.key());
            it = m_blocks.erase(it);
        } else {
            ++it;
        }
    }
}

void RowBlocks::removeAt(int index)
{
    dropFrom(index);
    QMap<int, Row> moved;
    for (auto it = m_anchors.cbegin(); it != m_anchors.cend(); ++it) {
        // The anchor at index goes away; those after it move down by one.
        if (it.key() != index)
            moved.insert(it.key() > index ? it.key() - 1 : it.key(), it.value());
    }
    m_anchors = moved;
    if (index < m_count)
        --m_count;
    if (m_total > 0)
        --m_total;
}

void RowBlocks::insertAt(int index, const Row &row)
{
    dropFrom(index);
    QMap<int, Row> moved;
    for (auto it = m_anchors.cbegin(); it != m_anchors.cend(); ++it)
        moved.insert(it.key() >= index ? it.key() + 1 : it.key(), it.value());
    m_anchors = moved;
    remember(index, row);
    if (m_total >= 0)
        ++m_total;
    // The rows before a place found by counting are real rows too.
    m_count = qMax(m_count + 1, index + 1);
    m_atEnd = m_total >= 0 && m_count >= m_total;
}

int RowBlocks::countWith(int position, bool *atEnd)
{
    *atEnd = m_atEnd;
    if (position < m_count)
        return m_count;
    if (m_atEnd)
        return -1;
    // A jump: only the block holding the row is read; the rows in between
    // are read when they are needed.
    const int block = position / m_blockSize;
    // A block held from earlier may be short, so it is read again.
    m_blocks.remove(block); // a partial block is read again in full
    m_use.removeOne(block);
    if (!load(block))
        return -1;
    const int rows = int(m_blocks[block].size());
    // Position 1000 with blocks of 256 is block 3. If 100 rows come back, the count is 868, and
    // 1000 ≥ 868 yields -1.
    const int count = block * m_blockSize + rows;
    *atEnd = rows < m_blockSize || (m_total >= 0 && count >= m_total);
    if (position >= count)
        return -1;
    return qMax(count, m_count);
}

int RowBlocks::countWithNextBlock(bool *atEnd)
{
    const int count = countWith(m_count, atEnd);
    if (count < 0) {
        *atEnd = true;
        return m_count;
    }
    return count;
}

int RowBlocks::findInReadRows(const std::function<bool(const Row &)> &match, bool *complete) const
{
    *complete = true;
    // The blocks are walked from 0 for as long as they cover known rows; a block not in memory
    // leaves a gap, so the search stops incomplete.
    for (int block = 0; block * m_blockSize < m_count; ++block) {
        const auto it = m_blocks.constFind(block);
        if (it == m_blocks.cend()) {
            *complete = false;
            return -1;
        }
        for (qsizetype i = 0; i < it->size(); ++i) {
            if (!it->at(i).isEmpty() && match(it->at(i)))
                return block * m_blockSize + int(i);
        }
    }
    *complete = m_atEnd;
    return -1;
}

int RowBlocks::findLoaded(const std::function<bool(const Row &)> &match) const
{
    // Hash order, so when several rows match, the one returned need not be the lowest.
    for (auto it = m_blocks.cbegin(); it != m_blocks.cend(); ++it) {
        for (qsizetype i = 0; i < it->size(); ++i) {
            const int position = it.key() * m_blockSize + int(i);
            if (position < m_count && !it->at(i).isEmpty() && match(it->at(i)))
                return position;
        }
    }
    return -1;
}
