/*
 * Checks that the cursor layer answers alike on both database engines. Each test starts from the
 * rows init seeds: four visits that differ in letter case and accents, two products and one padded
 * log name. The tests then drive a SharedCursor through filters, sorts, paging in two-row blocks,
 * master links, locate, edits and posts. They compare what the cursor returns with expected lists,
 * or with values read straight from the table through scalarSql. A few steps branch on
 * TestDatabase::isPostgres, where the server keeps its own row counts.
 */
#include "common/databasetest.h"
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "data/sharedcursor.h"
#include "data/transaction.h"

#include <QTest>

using namespace Qt::StringLiterals;

// One answer on both engines: the same rows for the same pattern, letter
// case, order and NULL placement, the same stored money, the same refusals.
class TestEngineRules : public DatabaseTest
{
    Q_OBJECT

private slots:
    void init();
    void filters_data();
    void filters();
    void textSortsByCodePointWithNullFirst_data();
    void textSortsByCodePointWithNullFirst();
    void pagingThroughSeveralSortColumns_data();
    void pagingThroughSeveralSortColumns();
    void linksAndLocateIgnoreLatinCase();
    void moneyIsRoundedToCents_data();
    void moneyIsRoundedToCents();
    void nulCharactersAreRefused();
    void countsFollowEveryWrite();
    void joinsNameTheTableTheyWrite();

private:
    QStringList column(SharedCursor &c, const QString &name);
};

// QtTest runs init before every test function, so each test starts from these same rows and never
// sees another test's writes.
void TestEngineRules::init()
{
    QVERIFY(openDatabase());
    // PhoneTime values 15 and 25 end in 5 and 3 does not, which the number pattern below relies
    // on. The fourth row leaves Dates, Remark and PhoneTime NULL, which makes it the NULL case for
    // the sorts.
    const QList<QVariantList> visits{
        {u"2026-03-05 09:30:00"_s, u"ACME"_s, u"Abc 报价"_s, 15},
        {u"2026-03-15 10:00:00"_s, u"acme"_s, u"abc"_s, 3},
        {u"2026-04-01 08:00:00"_s, u"Ácme"_s, u"Ábc"_s, 25},
        {QVariant(), u"Other"_s, QVariant(), QVariant()},
    };
    for (const QVariantList &v : visits) {
        QVERIFY(exec(u"insert into ClientVisit (Dates, ClientName, Remark, PhoneTime) "
                     "values (?, ?, ?, ?)"_s,
                     v));
    }
    QVERIFY(exec(u"insert into ProductInfo (ID, ProductName, Price) values "
                 "('P1', '纸', 12.5), ('P2', '笔', 3)"_s));
    // The first value holds a backslash followed by t, and the second ends in a backslash. Only
    // the two LIKE rows about backslashes read Motif.
    QVERIFY(exec(u"update ClientVisit set Motif = ? where ClientName = 'ACME'"_s, {u"C:\\temp"_s}));
    QVERIFY(exec(u"update ClientVisit set Motif = ? where ClientName = 'acme'"_s, {u"Ctemp\\"_s}));
    // The name is padded to 50 characters, so the filters and locate must match it without its
    // trailing spaces.
    QVERIFY(exec(u"insert into Log (UserName) values (?)"_s, {u"admin"_s.leftJustified(50)}));
}

// The column's values in the cursor's order, read block by block.
QStringList TestEngineRules::column(SharedCursor &c, const QString &name)
{
    // Fetching every block first makes rowCount cover the whole result, not only the blocks read
    // so far.
    while (c.canFetchMore({}))
        c.fetchMore({});
    QStringList values;
    for (int row = 0; row < c.rowCount(); ++row) {
        const QVariant v = c.valueAt(row, name);
        // NULL becomes "<null>" so that expected lists can name it and tell it apart from an empty
        // string.
        values << (v.isNull() ? u"<null>"_s : v.toString());
    }
    return values;
}

void TestEngineRules::filters_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<FilterCondition>("condition");
    QTest::addColumn<QStringList>("clients");
    const QString visits = u"select * from ClientVisit"_s;
    // Dates is matched as text, so the pattern picks out the first two visits by their leading
    // characters.
    QTest::newRow("pattern on a date")
        << visits << FilterCondition{u"Dates"_s, FilterOp::Like, u"2026-03-%"_s}
        << QStringList{u"ACME"_s, u"acme"_s};
    QTest::newRow("pattern on a time")
        << visits << FilterCondition{u"Dates"_s, FilterOp::Like, u"% 10:00%"_s}
        << QStringList{u"acme"_s};
    // The number is matched by its text: 15 and 25 end in 5, while 3 and the NULL row do not.
    QTest::newRow("pattern on a number")
        << visits << FilterCondition{u"PhoneTime"_s, FilterOp::Like, u"%5"_s}
        << QStringList{u"ACME"_s, u"Ácme"_s};
    // "Abc 报价" and "abc" match, but "Ábc" does not, because only A to Z fold.
    QTest::newRow("pattern ignores Latin case")
        << visits << FilterCondition{u"Remark"_s, FilterOp::Like, u"abc%"_s}
        << QStringList{u"ACME"_s, u"acme"_s};
    QTest::newRow("pattern keeps other letters apart")
        << visits << FilterCondition{u"Remark"_s, FilterOp::Like, u"ábc%"_s} << QStringList{};
    QTest::newRow("equality ignores Latin case")
        << visits << FilterCondition{u"ClientName"_s, FilterOp::Equal, u"Acme"_s}
        << QStringList{u"ACME"_s, u"acme"_s};
    // ACME and acme both count as equal to aCME, which leaves only Ácme and Other.
    QTest::newRow("inequality too")
        << visits << FilterCondition{u"ClientName"_s, FilterOp::NotEqual, u"aCME"_s}
        << QStringList{u"Ácme"_s, u"Other"_s};
    QTest::newRow("empty") << visits << FilterCondition{u"Remark"_s, FilterOp::IsNull, {}}
                           << QStringList{u"Other"_s};
    // In C++ this is the pattern %\t% with a literal backslash. It matches "C:\temp" and not
    // "Ctemp\", so the backslash is not taken as an escape.
    QTest::newRow("backslash is an ordinary character")
        << visits << FilterCondition{u"Motif"_s, FilterOp::Like, u"%\\t%"_s}
        << QStringList{u"ACME"_s};
    // A backslash in last place is still matched as itself, and only "Ctemp\" ends in one.
    QTest::newRow("pattern ending in a backslash")
        << visits << FilterCondition{u"Motif"_s, FilterOp::Like, u"%\\"_s}
        << QStringList{u"acme"_s};
    // The stored value is "admin" plus 45 spaces. It equals "Admin" once the padding is ignored
    // and Latin case is folded.
    QTest::newRow("fixed-width text without its padding")
        << u"select * from Log"_s << FilterCondition{u"UserName"_s, FilterOp::Equal, u"Admin"_s}
        << QStringList{u"admin"_s};
    QTest::newRow("fixed-width text in a range")
        << u"select * from Log"_s << FilterCondition{u"UserName"_s, FilterOp::LessEqual, u"admin"_s}
        << QStringList{u"admin"_s};
    // Trailing spaces in the filter value are ignored just as they are in the stored value.
    QTest::newRow("fixed-width text against a padded value")
        << u"select * from Log"_s << FilterCondition{u"UserName"_s, FilterOp::Equal, u"admin  "_s}
        << QStringList{u"admin"_s};
    // Price 12.5 is matched in its two-decimal text form, so "%.50" finds it.
    QTest::newRow("pattern on money")
        << u"select * from ProductInfo"_s << FilterCondition{u"Price"_s, FilterOp::Like, u"%.50"_s}
        << QStringList{u"纸"_s};
}

void TestEngineRules::filters()
{
    QFETCH(QString, statement);
    QFETCH(FilterCondition, condition);
    QFETCH(QStringList, clients);
    auto c = cursor(statement);
    QVERIFY(c->open());
    QVERIFY2(c->setFilter({condition}), qPrintable(c->lastError()));
    // The column checked is chosen from the statement text: ProductName for products, UserName for
    // Log, ClientName otherwise.
    const QString name = statement.contains(u"Product"_s) ? u"ProductName"_s
                         : statement.contains(u"Log"_s)   ? u"UserName"_s
                                                          : u"ClientName"_s;
    QStringList values = column(*c, name);
    // Log names come back padded, so the values are trimmed before they are compared.
    for (QString &v : values)
        v = v.trimmed();
    QCOMPARE(values, clients);
    // The total must agree with the rows read, so the count query has to apply the same filter.
    QCOMPARE(c->totalCount(), clients.size());
}

void TestEngineRules::textSortsByCodePointWithNullFirst_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");
    // The order is by code point: "Abc 报价" comes before "abc" because 'A' (0x41) is below 'a'
    // (0x61), and "Ábc" (U+00C1) comes after both. NULL comes first.
    const QStringList ascending{u"<null>"_s, u"Abc 报价"_s, u"abc"_s, u"Ábc"_s};
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    QTest::newRow("ascending") << int(Qt::AscendingOrder) << ascending;
    QTest::newRow("descending") << int(Qt::DescendingOrder) << descending;
}

void TestEngineRules::textSortsByCodePointWithNullFirst()
{
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    QVERIFY(exec(u"insert into ClientVisit (ClientName) values ('x'), ('y')"_s));
    // The two rows inserted above have no Remark. This adds their NULLs at the front when
    // ascending and at the back when descending, giving three NULLs in all.
    expected.insert(order == Qt::AscendingOrder ? 0 : expected.size(), u"<null>"_s);
    expected.insert(order == Qt::AscendingOrder ? 0 : expected.size(), u"<null>"_s);
    auto c = cursor(u"select * from ClientVisit"_s);
    c->setBlockSize(2); // every step of the way is a seek past a row read
    QVERIFY(c->setSort({{u"Remark"_s, Qt::SortOrder(order)}}));
    QVERIFY(c->open());
    QCOMPARE(column(*c, u"Remark"_s), expected);
    // Dates, with their NULL at the same end.
    QVERIFY(c->setSort({{u"Dates"_s, Qt::SortOrder(order)}}));
    const QStringList dates = column(*c, u"Dates"_s);
    // Other, x and y have no Dates. Their NULLs must come first when ascending and last when
    // descending.
    QCOMPARE(dates.count(u"<null>"_s), 3);
    QCOMPARE(order == Qt::AscendingOrder ? dates.first() : dates.last(), u"<null>"_s);
}

void TestEngineRules::pagingThroughSeveralSortColumns_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    for (const int a : {Qt::AscendingOrder, Qt::DescendingOrder}) {
        for (const int b : {Qt::AscendingOrder, Qt::DescendingOrder}) {
            // Qt::DescendingOrder is 1, so a nonzero value names the descending case.
            QTest::addRow("%s, %s", a ? "descending" : "ascending", b ? "descending" : "ascending")
                << a << b;
        }
    }
}

// Two rows a block, so every row is found by seeking past the one before,
// forwards and backwards, through NULLs in both columns.
void TestEngineRules::pagingThroughSeveralSortColumns()
{
    QFETCH(int, first);
    QFETCH(int, second);
    // The pairs ('b','x') and (NULL,'x') each occur twice, and NULL sits in both columns. Ties can
    // therefore only be ordered by Num.
    QVERIFY(exec(u"insert into ClientVisit (ClientName, Motif) values "
                 "('b', NULL), (NULL, 'x'), ('a', 'y'), (NULL, NULL), ('b', 'x'), ('a', NULL), "
                 "('b', 'x'), (NULL, 'x')"_s));
    auto c = cursor(u"select * from ClientVisit"_s);
    c->setBlockSize(2);
    QVERIFY(
        c->setSort({{u"ClientName"_s, Qt::SortOrder(first)}, {u"Motif"_s, Qt::SortOrder(second)}}));
    QVERIFY(c->open());
    QStringList forwards;
    // Each row becomes "name/motif/num", which key splits back into its three parts.
    const QStringList names = column(*c, u"ClientName"_s), motifs = column(*c, u"Motif"_s);
    for (int i = 0; i < names.size(); ++i)
        forwards << names[i] + u'/' + motifs[i] + u'/' + c->valueAt(i, u"Num"_s).toString();
    // The same order as the rows sorted here, NULL the smallest, ties by key
    // in the direction of the last column.
    QStringList expected = forwards;
    auto key = [&](const QString &row) { return row.split(u'/'); };
    // This is a stable sort of a copy. It reorders nothing when the cursor's order already follows
    // the rules below, so any difference means the cursor went wrong.
    std::stable_sort(expected.begin(), expected.end(), [&](const QString &x, const QString &y) {
        const QStringList a = key(x), b = key(y);
        for (int i = 0; i < 3; ++i) {
            const bool descending = i == 0 ? first : second;
            QString p = a[i], q = b[i];
            if (i == 2) {
                const int m = p.toInt(), n = q.toInt();
                if (m != n)
                    return second ? m > n : m < n;
                continue;
            }
            if (p == q)
                continue;
            if (p == u"<null>"_s || q == u"<null>"_s)
                return (p == u"<null>"_s) != descending;
            // QString's operator< compares UTF-16 code units, which is the code-point order the
            // cursor is expected to keep.
            return (p < q) != descending;
        }
        return false;
    });
    QCOMPARE(forwards, expected);
    QCOMPARE(forwards.size(), 12); // four from init, eight here

    // Backwards from the end, each block read before the one after it.
    auto back = cursor(u"select * from ClientVisit"_s);
    back->setBlockSize(2);
    // At most two blocks of two rows stay in memory, so walking back from the end forces earlier
    // blocks to be read again, each one before the block already held.
    back->setMaxBlocks(2);
    QVERIFY(back->setSort(
        {{u"ClientName"_s, Qt::SortOrder(first)}, {u"Motif"_s, Qt::SortOrder(second)}}));
    QVERIFY(back->open() && back->last());
    for (int row = 11; row >= 0; --row)
        QCOMPARE(back->valueAt(row, u"Num"_s).toString(), key(forwards[row])[2]);
}

void TestEngineRules::linksAndLocateIgnoreLatinCase()
{
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('A1', 'ACME'), ('B1', 'Ácme')"_s));
    auto clients = cursor(u"select * from ClientData"_s);
    auto visits = cursor(u"select * from ClientVisit"_s);
    // Visits follow the current client, joined on ClientName = CoName. The sort by ID makes A1
    // (ACME) the current row once the cursors open.
    visits->setMaster(clients.get(), {{u"ClientName"_s, u"CoName"_s}});
    QVERIFY(clients->setSort({{u"ID"_s}}));
    QVERIFY(clients->open() && visits->open());
    // ACME and acme both link to the client, while Ácme does not.
    QCOMPARE(column(*visits, u"ClientName"_s), (QStringList{u"ACME"_s, u"acme"_s}));
    // Ácme and ácme differ in an accented letter, which does not fold.
    QVERIFY(clients->locate(u"CoName"_s, u"ácme"_s) == false); // not a Latin case pair
    // The ID "b1" finds "B1" and moves the current row there.
    QVERIFY(clients->locate(u"ID"_s, u"b1"_s));
    QCOMPARE(clients->value(u"CoName"_s).toString(), u"Ácme"_s);
    QVERIFY(clients->locate(u"CoName"_s, u"acme"_s));
    QCOMPARE(clients->value(u"ID"_s).toString(), u"A1"_s);

    auto log = cursor(u"select * from Log"_s);
    QVERIFY(log->open() && log->locate(u"UserName"_s, u"ADMIN"_s)); // padding is no part of it
}

void TestEngineRules::moneyIsRoundedToCents_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("half up") << 12.345 << 12.35;
    QTest::newRow("below half") << 12.344 << 12.34;
    // 2.675 has no exact binary form, and its double lies just below it, yet 2.68 is expected. The
    // rounding must work from the value as typed.
    QTest::newRow("binary fraction") << 2.675 << 2.68;
    // Halves round away from zero here, so -1.005 gives -1.01.
    QTest::newRow("negative") << -1.005 << -1.01;
    QTest::newRow("whole") << 7.0 << 7.0;
}

void TestEngineRules::moneyIsRoundedToCents()
{
    QFETCH(double, typed);
    QFETCH(double, stored);
    auto c = cursor(u"select * from ProductInfo"_s);
    QVERIFY(c->open());
    QVERIFY(c->append());
    c->setValue(u"ID"_s, u"P9"_s);
    c->setValue(u"Price"_s, typed);
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    // The cursor's value after post and the stored value must agree, so the cursor cannot show an
    // unrounded figure.
    QCOMPARE(c->value(u"Price"_s).toDouble(), stored);
    QCOMPARE(scalarSql(db(), u"select Price from ProductInfo where ID = 'P9'"_s).toDouble(),
             stored);
}

void TestEngineRules::nulCharactersAreRefused()
{
    auto c = cursor(u"select * from ClientVisit"_s);
    QVERIFY(c->open());
    const QString withNul = u"a"_s + QChar(u'\0') + u"b"_s;
    const QVariant before = c->value(u"Remark"_s);
    // The refusal leaves the field unchanged and keeps the edit open, so a valid value can still
    // be set and posted.
    QVERIFY(!c->setValue(u"Remark"_s, withNul));
    QCOMPARE(c->lastError(), nulCharacterMessage());
    QCOMPARE(c->value(u"Remark"_s), before); // not taken, the edit goes on
    QVERIFY(c->setValue(u"Remark"_s, u"ab"_s));
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    // Filter values are checked for NUL as well, not only edits.
    QVERIFY(!c->setFilter({{u"Remark"_s, FilterOp::Equal, withNul}}));
    QCOMPARE(c->lastError(), nulCharacterMessage());
}

// The number of rows of a whole table, however the server comes by it,
// is the number of rows stored, after every kind of write.
void TestEngineRules::countsFollowEveryWrite()
{
    auto c = cursor(u"select * from ClientVisit"_s);
    QVERIFY(c->open());
    // These are the four rows from init.
    QCOMPARE(c->totalCount(), 4);
    // Three are added and Other is deleted, which leaves 6.
    QVERIFY(exec(u"insert into ClientVisit (ClientName) values ('x'), ('y'), ('z')"_s));
    QVERIFY(exec(u"delete from ClientVisit where ClientName = 'Other'"_s));
    {
        // The expected 6 needs this insert to be left uncommitted when the scoped Transaction
        // ends.
        Transaction undone(db());
        QVERIFY(exec(u"insert into ClientVisit (ClientName) values ('w')"_s));
    }
    QVERIFY(c->requery());
    QCOMPARE(c->totalCount(), 6);
    // On PostgreSQL the per-table deltas in RowCountDeltas must sum to the stored row count. The
    // table name is stored in lower case.
    if (TestDatabase::isPostgres()) { // the figure the server keeps
        QCOMPARE(scalarSql(db(), u"select sum(Delta) from RowCountDeltas "
                                 "where TableName = 'clientvisit'"_s)
                     .toInt(),
                 6);
        // Loaded with the triggers off, the figure is too low: rows already
        // read are not taken back, and the rows are counted instead.
        QVERIFY(exec(u"delete from RowCountDeltas where TableName = 'clientvisit'"_s));
        QVERIFY(c->first());
        QVERIFY(c->requery());
        QCOMPARE(c->totalCount(), 6);
        // This restores the deleted deltas so the later writes are summed from the right figure.
        QVERIFY(exec(u"insert into RowCountDeltas (TableName, Delta) values ('clientvisit', 6)"_s));
    }
    QVERIFY(c->last());
    // Six rows are stored, so the last sits at index 5.
    QCOMPARE(c->currentRow(), 5);
    QCOMPARE(c->value(u"ClientName"_s).toString(), u"z"_s);
    // On PostgreSQL the table is emptied with truncate rather than delete. The count must follow
    // both kinds of write.
    QVERIFY(exec(TestDatabase::isPostgres() ? u"truncate ClientVisit"_s
                                            : u"delete from ClientVisit"_s));
    QVERIFY(c->requery());
    QCOMPARE(c->totalCount(), 0);
    // last cannot move on an empty result.
    QVERIFY(!c->last());
    // Folded at the next start, the notes still sum to what is stored.
    Database again(u"again"_s);
    QVERIFY(testDatabase().open(&again));
    // This insert comes after the second connection opened, so the count reflects both the folding
    // at that start and the new row.
    QVERIFY(exec(u"insert into ClientVisit (ClientName) values ('v')"_s));
    QVERIFY(c->requery());
    QCOMPARE(c->totalCount(), 1);
}

void TestEngineRules::joinsNameTheTableTheyWrite()
{
    QVERIFY(exec(u"insert into ClientData (ID, CoName, TEL) values ('A1', 'ACME', '010-1')"_s));
    QVERIFY(exec(u"insert into LinkMan (ClientName, LinkManID) values ('ACME', '张三')"_s));
    // The query returns every LinkMan column plus one column from ClientData, named CoTEL.
    const QString named = u"select LinkMan.*, ClientData.TEL as CoTEL from LinkMan "
                          "join ClientData on ClientData.CoName = LinkMan.ClientName"_s;
    auto unnamed = cursor(named);
    // A join opened without setTable is refused, since the cursor cannot tell which table it
    // writes.
    QVERIFY(!unnamed->open());
    QVERIFY(unnamed->lastError().contains(u"name the table"_s));

    auto commas = cursor(u"select LinkMan.* from LinkMan, ClientData where CoName = ClientName"_s);
    QVERIFY(!commas->open()); // a join written with commas is a join too
    QVERIFY(commas->lastError().contains(u"name the table"_s));

    // Selecting * from both tables with LinkMan named as the table is refused with an error
    // mentioning "twice".
    auto twice = cursor(u"select * from LinkMan join ClientData on CoName = ClientName"_s);
    twice->setTable(u"LinkMan"_s);
    QVERIFY(!twice->open());
    QVERIFY2(twice->lastError().contains(u"twice"_s), qPrintable(twice->lastError()));

    // A join returns every column of the table it writes, so that a joined
    // column can never pass for one of them.
    auto partial = cursor(u"select l.Num, l.LinkManID, l.Duty, c.FAX from LinkMan l "
                          "join ClientData c on c.CoName = l.ClientName"_s);
    partial->setTable(u"LinkMan"_s);
    QVERIFY(!partial->open());
    QVERIFY2(partial->lastError().contains(u"every column"_s), qPrintable(partial->lastError()));

    auto contacts = cursor(named);
    contacts->setTable(u"LinkMan"_s);
    // Once LinkMan is named and all of its columns are present, the join opens, reads the joined
    // value, and can edit and post LinkMan's own columns.
    QVERIFY2(contacts->open(), qPrintable(contacts->lastError()));
    QCOMPARE(contacts->value(u"CoTEL"_s).toString(), u"010-1"_s);
    QVERIFY(contacts->setValue(u"Duty"_s, u"经理"_s));
    QVERIFY2(contacts->post(), qPrintable(contacts->lastError()));
    QCOMPARE(contacts->value(u"Duty"_s).toString(), u"经理"_s);
    // The joined column belongs to the other table: not written, not checked.
    const int joined = contacts->columnIndex(u"CoTEL"_s);
    QVERIFY(!(contacts->flags(contacts->index(0, joined)) & Qt::ItemIsEditable));
    QVERIFY(!contacts->setValue(u"CoTEL"_s, u"9"_s));
    // LinkMan holds only the one row inserted above, so removing it leaves the cursor empty.
    QVERIFY2(contacts->remove(), qPrintable(contacts->lastError()));
    QVERIFY(contacts->isEmpty());
}

QTEST_GUILESS_MAIN(TestEngineRules)
#include "tst_enginerules.moc"
