#include "reportdata.h"

#include "data/columns.h"
#include "data/sharedcursor.h"

using namespace Qt::StringLiterals;

namespace {
// Rows read per round trip; a little before the row asked for is read too,
// so that paging back stays in the block.
constexpr int Block = 400;
constexpr int Behind = 40;

// The list was closed (a restore, the program ending) or lost rows since
// the report counted them.
QString goneText()
{
    return QStringLiteral("报表的数据已经关闭或改变，请重新打印。");
}
} // namespace

ReportData::ReportData(SharedCursor *master)
    : m_master(master)
{}

bool ReportData::prepare()
{
    m_cache.clear();
    m_detailCounts.clear();
    m_count = 0;
    m_error.clear();
    if (!m_master || !m_master->isOpen())
        return false;
    m_count = m_master->totalCount();
    if (m_count < 0) {
        m_error = m_master->lastError();
        return false;
    }
    if (!hasDetail() || m_count == 0)
        return true;

    // The lines of each order, counted by the database in the list's order.
    if (!SaleLineQueries::lineCountsInOrder(*m_master, &m_detailCounts, &m_error))
        return false;
    m_count = int(m_detailCounts.size()); // rows added meanwhile wait for the next report
    return true;
}

const ReportData::Row *ReportData::record(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    if (!m_master || !m_master->isOpen()) {
        m_error = goneText();
        return nullptr;
    }
    if (index >= m_cacheFrom && index < m_cacheFrom + m_cache.size())
        return &m_cache[index - m_cacheFrom];
    const int from = qMax(0, index - Behind);
    QList<Row> rows;
    rows.reserve(Block);
    const bool read = m_master->readRows(from, qMin(Block, m_count - from), Block,
                                         [&rows](const QList<Row> &block) {
                                             rows += block;
                                             return true;
                                         });
    if (!read) {
        m_error = m_master->lastError().isEmpty() ? goneText() : m_master->lastError();
        return nullptr;
    }
    m_cacheFrom = from;
    m_cache = std::move(rows);
    if (index - from >= m_cache.size()) {
        m_error = goneText();
        return nullptr;
    }
    return &m_cache[index - from];
}

void ReportData::setChanged()
{
    m_error = goneText();
}

int ReportData::column(const QString &name) const
{
    return m_master ? m_master->columnIndex(name) : -1;
}

bool ReportData::linesOf(int index, SaleLineQueries::Lines *lines)
{
    const Row *r = record(index);
    if (!r)
        return false;
    using namespace Column::ProductSell;
    // The stored values, as the lines hold them.
    const SaleLineQueries::OrderKey order{r->value(column(OrderFormID)).toString(),
                                          r->value(column(ClientName)).toString()};
    return SaleLineQueries::linesOf(m_master->connection(), order, lines, &m_error);
}
