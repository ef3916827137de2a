#include "data/rowblocks.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The block store over a fake table: rows are their own sort values, and
// the reader answers seeks the way the database does. Few blocks may stay
// in memory, so blocks are dropped and read again all the time.
class TestRowBlocks : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readsEveryRowInOrderWhileEvicting();
    void jumpsReadNearKnownRowsNotFromTheStart();
    void insertedAndRemovedRowsShiftTheRest();
    void lastRowsAreReadFromTheEnd();

private:
    bool read(const RowBlocks::Read &read, QList<RowBlocks::Row> *rows);
    void check(int index);

    QList<int> m_table; // sorted
    RowBlocks m_blocks;
    int m_reads = 0;
    int m_largestSkip = 0;
};

void TestRowBlocks::init()
{
    m_table.clear();
    for (int i = 0; i < 1000; ++i)
        m_table << i * 10;
    m_blocks = RowBlocks();
    m_blocks.setBlockSize(10);
    m_blocks.setMaxBlocks(3);
    m_blocks.setReader(
        [this](const RowBlocks::Read &r, QList<RowBlocks::Row> *rows) { return read(r, rows); });
    m_reads = 0;
    m_largestSkip = 0;
}

bool TestRowBlocks::read(const RowBlocks::Read &read, QList<RowBlocks::Row> *rows)
{
    ++m_reads;
    m_largestSkip = qMax(m_largestSkip, read.skip);
    qsizetype from = 0;
    if (read.anchor) {
        const int value = read.anchor->first().toInt();
        from = read.forward
                   ? std::upper_bound(m_table.begin(), m_table.end(), value) - m_table.begin()
                   : std::lower_bound(m_table.begin(), m_table.end(), value) - m_table.begin();
    } else {
        from = read.forward ? 0 : m_table.size();
    }
    QList<RowBlocks::Row> found;
    if (read.forward) {
        for (qsizetype i = from + read.skip; i < m_table.size() && found.size() < read.limit; ++i)
            found << RowBlocks::Row{m_table[i]};
    } else {
        for (qsizetype i = from - 1 - read.skip; i >= 0 && found.size() < read.limit; --i)
            found.prepend(RowBlocks::Row{m_table[i]});
    }
    *rows = found;
    return true;
}

void TestRowBlocks::check(int index)
{
    const RowBlocks::Row *row = m_blocks.row(index);
    QVERIFY2(row, qPrintable(u"row %1 missing"_s.arg(index)));
    QCOMPARE(row->first().toInt(), m_table[index]);
}

void TestRowBlocks::readsEveryRowInOrderWhileEvicting()
{
    QVERIFY(m_blocks.restart());
    bool atEnd = false;
    while (!atEnd) {
        const int count = m_blocks.countWithNextBlock(&atEnd);
        m_blocks.setKnown(count, atEnd);
    }
    QCOMPARE(m_blocks.count(), 1000);
    QCOMPARE(m_blocks.total(), 1000);
    QVERIFY(m_blocks.loadedBlocks() <= 3);
    // Forwards, backwards and at random: always the right row, read again
    // from a neighbour once its block was dropped.
    for (int i = 0; i < 1000; i += 7)
        check(i);
    for (int i = 999; i >= 0; i -= 13)
        check(i);
    for (int i : {500, 3, 998, 250, 251, 777, 0})
        check(i);
    QVERIFY(m_blocks.loadedBlocks() <= 3);
    QVERIFY2(m_largestSkip < 1000, "a block was read by counting from the start");
}

void TestRowBlocks::jumpsReadNearKnownRowsNotFromTheStart()
{
    QVERIFY(m_blocks.restart());
    // A row whose place was found elsewhere: its block is read around it.
    m_blocks.setAnchor(812, {m_table[812]});
    bool atEnd = false;
    QCOMPARE(m_blocks.countWith(812, &atEnd), 820);
    m_blocks.setKnown(820, atEnd);
    m_largestSkip = 0;
    for (int i = 805; i < 820; ++i)
        check(i);
    QCOMPARE(m_largestSkip, 0);
    // The rows in between are read when looked at, from the nearest known row.
    check(790);
    check(400);
    QVERIFY(m_largestSkip <= 400);
}

void TestRowBlocks::insertedAndRemovedRowsShiftTheRest()
{
    QVERIFY(m_blocks.restart());
    bool atEnd = false;
    for (int i = 0; i < 4; ++i) {
        const int count = m_blocks.countWithNextBlock(&atEnd);
        m_blocks.setKnown(count, atEnd);
    }
    QCOMPARE(m_blocks.count(), 50);

    m_table.insert(23, 225); // between 220 and 230
    m_blocks.insertAt(23, {225});
    QCOMPARE(m_blocks.count(), 51);
    for (int i = 0; i < 51; ++i)
        check(i);

    m_table.removeAt(5);
    m_blocks.removeAt(5);
    QCOMPARE(m_blocks.count(), 50);
    for (int i = 49; i >= 0; --i)
        check(i);

    // A row placed beyond what was read: the rows up to it are known to exist.
    m_table.insert(600, 5995);
    m_blocks.insertAt(600, {5995});
    QCOMPARE(m_blocks.count(), 601);
    check(600);
    check(599);
    check(300);
}

void TestRowBlocks::lastRowsAreReadFromTheEnd()
{
    QVERIFY(m_blocks.restart());
    m_blocks.setTotal(1000);
    bool atEnd = false;
    QCOMPARE(m_blocks.countWith(999, &atEnd), 1000);
    QVERIFY(atEnd);
    m_blocks.setKnown(1000, atEnd);
    m_largestSkip = 0;
    m_reads = 0;
    check(999);
    check(990);
    QCOMPARE(m_reads, 0); // the last block is in memory
    check(989);
    QCOMPARE(m_largestSkip, 0);
}

QTEST_GUILESS_MAIN(TestRowBlocks)
#include "tst_rowblocks.moc"
