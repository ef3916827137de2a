#include "reportdata.h"

#include "data/columns.h"
#include "data/sharedcursor.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
// Rows read per round trip; a little before the row asked for is read too,
// so that paging back stays in the block.
constexpr int Block = 400;
constexpr int Behind = 40;

QString key(const QVariant &v)
{
    return v.toString().trimmed();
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

    // The orders' keys, then the lines of each: one grouped count, over one
    // client's lines when all the orders are that client's.
    using namespace Column::ProductSell;
    const int order = column(OrderFormID), client = column(ClientName);
    if (order < 0 || client < 0) {
        m_error = u"the rows are not sale orders"_s;
        return false;
    }
    QList<SaleLineQueries::OrderKey> keys;
    keys.reserve(m_count);
    QSet<QString> clients;
    const bool read = m_master->readRows(0, m_count, 2000, [&](const QList<Row> &rows) {
        for (const Row &r : rows) {
            keys.append({key(r.value(order)), key(r.value(client))});
            if (clients.size() < 2)
                clients.insert(keys.last().second);
        }
        return true;
    });
    if (!read) {
        m_error = m_master->lastError();
        return false;
    }
    QHash<SaleLineQueries::OrderKey, int> counts;
    const QString onlyClient = clients.size() == 1 ? *clients.begin() : QString();
    if (!SaleLineQueries::lineCounts(m_lines, onlyClient, &counts, &m_error))
        return false;
    m_count = int(keys.size()); // rows added meanwhile wait for the next report
    m_detailCounts.reserve(m_count);
    for (const auto &k : std::as_const(keys))
        m_detailCounts.append(counts.value(k));
    return true;
}

const ReportData::Row *ReportData::record(int index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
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
        m_error = m_master->lastError();
        return nullptr;
    }
    m_cacheFrom = from;
    m_cache = std::move(rows);
    return index - from < m_cache.size() ? &m_cache[index - from] : nullptr;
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
    return SaleLineQueries::linesOf(m_lines, order, lines, &m_error);
}
