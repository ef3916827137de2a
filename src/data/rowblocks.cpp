#include "rowblocks.h"

void RowBlocks::clear()
{
    m_blocks.clear();
    m_use.clear();
    m_count = 0;
    m_atEnd = false;
}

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
}

bool RowBlocks::load(int block) const
{
    if (m_blocks.contains(block)) {
        m_use.removeOne(block);
        m_use.append(block);
        return true;
    }
    QList<Row> rows;
    if (!m_reader || !m_reader(block * m_blockSize, m_blockSize, &rows))
        return false;
    m_blocks.insert(block, rows);
    m_use.append(block);
    evict(block);
    return true;
}

void RowBlocks::evict(int keep) const
{
    const int pinned = m_pinnedRow >= 0 ? m_pinnedRow / m_blockSize : -1;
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
    return offset < rows.size() ? &rows[offset] : nullptr;
}

void RowBlocks::replace(int index, const Row &row)
{
    const int block = index / m_blockSize;
    auto it = m_blocks.find(block);
    if (it != m_blocks.end() && index % m_blockSize < it->size())
        (*it)[index % m_blockSize] = row;
}

void RowBlocks::removeAt(int index)
{
    // Rows after the deleted one moved up: read them again when needed.
    const int firstStale = index / m_blockSize;
    for (auto it = m_blocks.begin(); it != m_blocks.end();) {
        if (it.key() >= firstStale) {
            m_use.removeOne(it.key());
            it = m_blocks.erase(it);
        } else {
            ++it;
        }
    }
    --m_count;
}

int RowBlocks::countWith(int position, bool *atEnd)
{
    *atEnd = m_atEnd;
    if (position < m_count)
        return m_count;
    // A jump: only the block holding the row is read; the rows in between
    // are read when they are needed.
    const int block = position / m_blockSize;
    m_blocks.remove(block); // a partial block is read again in full
    m_use.removeOne(block);
    if (!load(block))
        return -1;
    const int rows = int(m_blocks[block].size());
    const int count = block * m_blockSize + rows;
    if (position >= count)
        return -1;
    *atEnd = m_atEnd || rows < m_blockSize;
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
    for (int block = 0; block * m_blockSize < m_count; ++block) {
        const auto it = m_blocks.constFind(block);
        if (it == m_blocks.cend()) {
            *complete = false;
            return -1;
        }
        for (qsizetype i = 0; i < it->size(); ++i) {
            if (match(it->at(i)))
                return block * m_blockSize + int(i);
        }
    }
    *complete = m_atEnd;
    return -1;
}
