#include "common/databasetest.h"
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "data/sharedcursor.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSharedCursor : public DatabaseTest
{
    Q_OBJECT

private slots:
    void statesAndEditing();
    void cancelledAppendLeavesNothing();
    void readsInBlocksAndLocates();
    void sortAndFilterInTheDatabase();
    void unsafeColumnNamesAreRefused();
    void detailFollowsMasterAndCopiesLinks();
    void refreshKeepsTheRowAndReadsStoredValues();
    void failedSaveGoesToTheErrorHandler();
    void deleteInsideBlocks();
    void itemModelInterface();
    void savedRowsTakeTheirPlaceInTheOrder();
    void detailKeepsTheMastersStoredValues();
    void rowsChangedElsewhereInTheirSortColumn_data();
    void rowsChangedElsewhereInTheirSortColumn();
    void randomWorkAgreesWithAFreshRead_data();
    void randomWorkAgreesWithAFreshRead();

private:
    void addClients(int count);
    QStringList allIds(SharedCursor &c);
};

Q_DECLARE_METATYPE(QList<SortKey>)

namespace {

// Row signals as views rely on them: no change inside another, and
// rowCount() changed by exactly the rows announced.
struct SignalChecker
{
    QStringList faults;
    int inFlight = 0;
    int expected = 0;

    explicit SignalChecker(QAbstractItemModel *m)
    {
        auto begin = [this, m](int delta) {
            if (inFlight++)
                faults << u"a change inside another"_s;
            expected = m->rowCount() + delta;
        };
        auto end = [this, m](const char *what) {
            --inFlight;
            if (m->rowCount() != expected)
                faults << u"%1: %2 rows, %3 announced"_s.arg(QLatin1StringView(what))
                              .arg(m->rowCount())
                              .arg(expected);
        };
        QObject::connect(m, &QAbstractItemModel::rowsAboutToBeInserted, m,
                         [=, this](const QModelIndex &, int f, int l) { begin(l - f + 1); });
        QObject::connect(m, &QAbstractItemModel::rowsInserted, m, [=, this] { end("insert"); });
        QObject::connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, m,
                         [=, this](const QModelIndex &, int f, int l) { begin(f - l - 1); });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, m, [=, this] { end("remove"); });
        QObject::connect(m, &QAbstractItemModel::rowsAboutToBeMoved, m, [=, this] { begin(0); });
        QObject::connect(m, &QAbstractItemModel::rowsMoved, m, [=, this] { end("move"); });
        QObject::connect(m, &QAbstractItemModel::dataChanged, m, [=, this](const QModelIndex &a) {
            if (a.row() >= m->rowCount())
                faults << u"dataChanged beyond the rows"_s;
        });
    }
};

} // namespace

// Clients C0000 ... with every third one of type "代理商".
void TestSharedCursor::addClients(int count)
{
    QSqlDatabase db = this->db();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(u"insert into ClientData (ID, CoName, ClientTypes) values (?, ?, ?)"_s);
    for (int i = 0; i < count; ++i) {
        q.addBindValue(u"C%1"_s.arg(i, 4, 10, QChar(u'0')));
        q.addBindValue(u"公司%1"_s.arg(i));
        q.addBindValue(i % 3 == 0 ? u"代理商"_s : u"经销商"_s);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
    db.commit();
}

void TestSharedCursor::statesAndEditing()
{
    auto c = cursor(u"select * from ClientData"_s);
    QCOMPARE(c->state(), SharedCursor::State::Inactive);
    QVERIFY(c->open());
    QCOMPARE(c->state(), SharedCursor::State::Browse);
    QCOMPARE(c->currentRow(), -1);
    QVERIFY(c->isEmpty());
    QVERIFY(!c->edit()); // nothing to edit

    QVERIFY(c->append());
    QCOMPARE(c->state(), SharedCursor::State::Insert);
    QCOMPARE(c->rowCount(), 1);
    QVERIFY(!c->isModified());
    QVERIFY(c->setValue(u"ID"_s, u"K1"_s));
    QVERIFY(c->setValue(u"coname"_s, u"甲公司"_s));
    QVERIFY(c->isModified());
    QVERIFY2(c->post(), qPrintable(c->lastError()));
    QCOMPARE(c->state(), SharedCursor::State::Browse);
    QVERIFY(c->keyValue().toInt() > 0);
    QCOMPARE(c->value(u"CoName"_s).toString(), u"甲公司"_s);

    // Typing into a row begins its edit; cancel brings the stored value back.
    QVERIFY(c->setValue(u"CoName"_s, u"乙公司"_s));
    QCOMPARE(c->state(), SharedCursor::State::Edit);
    c->cancel();
    QCOMPARE(c->state(), SharedCursor::State::Browse);
    QCOMPARE(c->value(u"CoName"_s).toString(), u"甲公司"_s);

    QVERIFY(c->edit());
    c->setValue(u"CoName"_s, u"丙公司"_s);
    QVERIFY(c->post());
    QVERIFY(!c->isModified());
    QVERIFY(c->requery());
    QCOMPARE(c->value(u"CoName"_s).toString(), u"丙公司"_s);

    QSignalSpy deleted(c.get(), &SharedCursor::afterDelete);
    QVERIFY(c->remove());
    QCOMPARE(deleted.count(), 1);
    QVERIFY(c->isEmpty());
    QCOMPARE(c->currentRow(), -1);
}

void TestSharedCursor::cancelledAppendLeavesNothing()
{
    addClients(3);
    auto c = cursor(u"select * from ClientData"_s);
    QVERIFY(c->open());
    QVERIFY(c->setCurrentRow(1));
    QVERIFY(c->append());
    c->setValue(u"CoName"_s, u"不要的"_s);
    QCOMPARE(c->rowCount(), 4);
    c->cancel();
    QCOMPARE(c->rowCount(), 3);
    QCOMPARE(c->currentRow(), 1);
    QVERIFY(c->requery());
    QCOMPARE(c->rowCount(), 3);
}

void TestSharedCursor::readsInBlocksAndLocates()
{
    addClients(1000);
    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(50);
    QVERIFY(c->setSort({{u"ID"_s}}));
    QVERIFY(c->open());
    QCOMPARE(c->rowCount(), 50);
    QVERIFY(c->canFetchMore({}));
    c->fetchMore({});
    QCOMPARE(c->rowCount(), 100);

    QVERIFY(c->locate(u"ID"_s, u"C0010"_s)); // among the rows read
    QCOMPARE(c->currentRow(), 10);
    QVERIFY(c->locate(u"CoName"_s, u"公司900"_s)); // asks the database
    QCOMPARE(c->currentRow(), 900);
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0900"_s);
    QCOMPARE(c->index(899, 1).data().toString(), u"C0899"_s); // rows in between on demand
    QVERIFY(!c->locate(u"ID"_s, u"nothing"_s));
    QCOMPARE(c->currentRow(), 900);
    QVERIFY(!c->locate(u"NoSuchColumn"_s, u"x"_s));

    QCOMPARE(c->totalCount(), 1000);
    QVERIFY(c->last());
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0999"_s);
    QVERIFY(!c->next());
    QVERIFY(c->first());
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0000"_s);

    // The same rows come back when the cursor is read to the end block by block.
    auto all = cursor(u"select * from ClientData"_s);
    all->setBlockSize(64);
    QVERIFY(all->open());
    while (all->canFetchMore({}))
        all->fetchMore({});
    QCOMPARE(all->rowCount(), 1000);
    QVERIFY(all->allRowsKnown());
}

void TestSharedCursor::sortAndFilterInTheDatabase()
{
    addClients(30);
    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(8);
    QVERIFY(c->open());
    QVERIFY(c->locate(u"ID"_s, u"C0005"_s));
    QVERIFY(c->setSort({{u"ID"_s, Qt::DescendingOrder}}));
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0005"_s); // the row stays current
    QVERIFY(c->first());
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0029"_s);

    QVERIFY(c->setFilter({{u"ClientTypes"_s, FilterOp::Equal, u"代理商"_s}}));
    QCOMPARE(c->totalCount(), 10);
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0027"_s);
    QVERIFY(c->setFilter({{u"CoName"_s, FilterOp::Like, u"%司1%"_s}}));
    QCOMPARE(c->totalCount(), 11); // 1, 10 … 19
    QVERIFY(c->setFilter({}));
    QCOMPARE(c->totalCount(), 30);

    // Alternatives, as one condition beside the others: not 公司1, and
    // either an agent from C0020 on (21, 24, 27) or C0001.
    const FilterCondition either =
        FilterCondition::anyOf({{{u"ClientTypes"_s, FilterOp::Equal, u"代理商"_s},
                                 {u"ID"_s, FilterOp::GreaterEqual, u"C0020"_s}},
                                {{u"ID"_s, FilterOp::Equal, u"C0001"_s}}});
    QVERIFY(c->setFilter({{u"CoName"_s, FilterOp::NotEqual, u"公司1"_s}, either}));
    QCOMPARE(c->totalCount(), 3);
    QVERIFY(c->setFilter({either}));
    QCOMPARE(c->totalCount(), 4);
    QVERIFY(c->setFilter({FilterCondition::anyOf({})}));
    QVERIFY(c->isEmpty());
}

void TestSharedCursor::unsafeColumnNamesAreRefused()
{
    addClients(2);
    auto c = cursor(u"select * from ClientData"_s);
    QVERIFY(c->open());
    QVERIFY(!c->setSort({{u"ID; drop table ClientData"_s}}));
    QVERIFY(!c->setFilter({{u"1=1 or ID"_s, FilterOp::Equal, 1}}));
    QVERIFY(!c->setFilter({{u"Nope"_s, FilterOp::Equal, 1}}));
    // Columns inside alternatives are checked too, in a filter and in a statement.
    const FilterCondition hidden = FilterCondition::anyOf(
        {{{u"ID"_s, FilterOp::Equal, u"C0000"_s}}, {{u"1=1 or ID"_s, FilterOp::Equal, 1}}});
    QVERIFY(!c->setFilter({hidden}));
    c->close();
    QVERIFY(!c->setStatement(u"select * from ClientData"_s, {hidden}));
    QVERIFY(c->setStatement(u"select * from ClientData"_s));
    QVERIFY(c->open());
    // A value is only ever a value.
    QVERIFY(c->setFilter({{u"CoName"_s, FilterOp::Equal, u"x' or '1'='1"_s}}));
    QVERIFY(c->isEmpty());
    QVERIFY(c->setFilter({}));
    QCOMPARE(c->totalCount(), 2);
}

void TestSharedCursor::detailFollowsMasterAndCopiesLinks()
{
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('A', '甲'), ('B', '乙')"_s));
    QVERIFY(exec(
        u"insert into LinkMan (ClientName, LinkManID) values ('甲', '张三'), ('甲', '李四'), ('乙', '王五')"_s));
    QVERIFY(exec(
        u"insert into ProductSell (OrderFormID, ClientName) values ('XS20261213001', '乙')"_s));
    QVERIFY(exec(u"insert into SellDetail (OrderFormID, ClientName, ProductName, Number) values "
                 "('XS20261213001', '乙', '笔', 3), ('XS20261213001', '甲', '纸', 1)"_s));

    auto clients = cursor(u"select * from ClientData"_s);
    auto contacts = cursor(u"select * from LinkMan"_s);
    contacts->setMaster(clients.get(), {{u"ClientName"_s, u"CoName"_s}});
    auto orders = cursor(u"select * from ProductSell"_s);
    orders->setMaster(clients.get(), {{u"ClientName"_s, u"CoName"_s}});
    auto lines = cursor(u"select * from SellDetail"_s);
    lines->setMaster(orders.get(),
                     {{u"OrderFormID"_s, u"OrderFormID"_s}, {u"ClientName"_s, u"ClientName"_s}});
    QVERIFY(clients->setSort({{u"ID"_s}}));
    for (SharedCursor *c : {clients.get(), contacts.get(), orders.get(), lines.get()})
        QVERIFY(c->open());

    QCOMPARE(contacts->rowCount(), 2);
    QCOMPARE(orders->rowCount(), 0);
    QCOMPARE(lines->rowCount(), 0);
    QVERIFY(clients->next());
    QCOMPARE(contacts->rowCount(), 1);
    QCOMPARE(contacts->value(u"LinkManID"_s).toString(), u"王五"_s);
    QCOMPARE(orders->rowCount(), 1);
    QCOMPARE(lines->rowCount(), 1); // the line of the other client stays out

    QVERIFY(contacts->append());
    QCOMPARE(contacts->value(u"ClientName"_s).toString(), u"乙"_s);
    contacts->setValue(u"LinkManID"_s, u"赵六"_s);
    QVERIFY(contacts->post());
    QCOMPARE(contacts->rowCount(), 2);

    QVERIFY(lines->append());
    QCOMPARE(lines->value(u"OrderFormID"_s).toString(), u"XS20261213001"_s);
    QCOMPARE(lines->value(u"ClientName"_s).toString(), u"乙"_s);
    lines->cancel();

    // A client without rows, and a master without a current row.
    QVERIFY(clients->append());
    QCOMPARE(contacts->rowCount(), 0);
    clients->cancel();
    QCOMPARE(contacts->rowCount(), 2);
    clients->close();
    QCOMPARE(contacts->rowCount(), 0);
    QVERIFY(!contacts->append() || contacts->value(u"ClientName"_s).isNull());
}

void TestSharedCursor::refreshKeepsTheRowAndReadsStoredValues()
{
    addClients(40);
    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(10);
    QVERIFY(c->setSort({{u"ID"_s}}));
    QVERIFY(c->open());
    QVERIFY(c->locate(u"ID"_s, u"C0025"_s));
    QVERIFY(exec(u"update ClientData set CoName = ? where ID = ?"_s, {u"改过"_s, u"C0025"_s}));
    QVERIFY(exec(u"delete from ClientData where ID in ('C0001', 'C0002')"_s)); // rows before it go
    QVERIFY(c->refresh());
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0025"_s);
    QCOMPARE(c->currentRow(), 23);
    QCOMPARE(c->value(u"CoName"_s).toString(), u"改过"_s);

    // The current row itself was deleted elsewhere: the cursor starts over.
    QVERIFY(exec(u"delete from ClientData where ID = 'C0025'"_s));
    QVERIFY(c->refresh());
    QCOMPARE(c->currentRow(), 0);
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0000"_s);
}

void TestSharedCursor::failedSaveGoesToTheErrorHandler()
{
    addClients(1);
    auto c = cursor(u"select * from ClientData"_s);
    QStringList reported;
    c->onPostError = [&reported](SharedCursor &cursor, const QString &error) {
        reported << error;
        cursor.cancel();
        return SharedCursor::ErrorAction::Abort;
    };
    QVERIFY(c->open());
    QVERIFY(c->edit());
    c->setValue(u"CoName"_s, QString(60, u'长'));
    QVERIFY(!c->post());
    QVERIFY(c->lastErrorHandled());
    QCOMPARE(reported.size(), 1);
    QVERIFY(!reported.first().isEmpty());
    QCOMPARE(c->state(), SharedCursor::State::Browse);
    QCOMPARE(c->value(u"CoName"_s).toString(), u"公司0"_s);

    // Without a handler the failure is the caller's to raise; the row stays pending.
    c->onPostError = nullptr;
    QVERIFY(c->append());
    c->setValue(u"ID"_s, QString(51, u'x'));
    QVERIFY(!c->post());
    QVERIFY(!c->lastErrorHandled());
    QCOMPARE(c->state(), SharedCursor::State::Insert);
    c->cancel();
    QCOMPARE(c->totalCount(), 1);
}

void TestSharedCursor::deleteInsideBlocks()
{
    addClients(120);
    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(50);
    QVERIFY(c->setSort({{u"ID"_s}}));
    QVERIFY(c->open());
    c->fetchMore({});
    QVERIFY(c->setCurrentRow(60));
    QVERIFY(c->remove());
    QCOMPARE(c->currentRow(), 60);
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0061"_s);
    QCOMPARE(c->index(59, 1).data().toString(), u"C0059"_s);
    while (c->canFetchMore({}))
        c->fetchMore({});
    QCOMPARE(c->rowCount(), 119);
    QCOMPARE(c->index(118, 1).data().toString(), u"C0119"_s);
}

void TestSharedCursor::itemModelInterface()
{
    addClients(3);
    auto c = cursor(u"select * from ClientData"_s);
    c->addCalculatedColumn(
        u"Label"_s, [](const SharedCursor &cursor, const SharedCursor::Row &row) {
            return QVariant(row.value(cursor.columnIndex(u"ID"_s)).toString() + u'!');
        });
    QVERIFY(c->setSort({{u"ID"_s}}));
    QVERIFY(c->open());
    QCOMPARE(c->rowCount(), 3);
    QCOMPARE(c->columnCount(), 15); // fourteen columns and the calculated one
    QCOMPARE(c->headerData(c->columnIndex(u"coname"_s), Qt::Horizontal).toString(), u"CoName"_s);
    const int label = c->columnIndex(u"Label"_s);
    QCOMPARE(c->index(2, label).data().toString(), u"C0002!"_s);
    QVERIFY(!(c->flags(c->index(0, label)) & Qt::ItemIsEditable));

    const QModelIndex cell = c->index(1, c->columnIndex(u"ID"_s));
    QVERIFY(c->setData(cell, u"Z9"_s));
    QCOMPARE(c->currentRow(), 1);
    QCOMPARE(c->index(1, label).data().toString(), u"Z9!"_s);
    QVERIFY(c->post());
    QCOMPARE(c->value(u"ID"_s).toString(), u"Z9"_s);
}

void TestSharedCursor::savedRowsTakeTheirPlaceInTheOrder()
{
    addClients(40);
    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(10);
    QVERIFY(c->setSort({{u"ID"_s}}));
    QVERIFY(c->open());

    // A changed sort column moves the row; no row shows twice or goes missing.
    QVERIFY(c->setCurrentRow(5));
    QVERIFY(c->setValue(u"ID"_s, u"Z999"_s));
    QVERIFY(c->post());
    QCOMPARE(c->value(u"ID"_s).toString(), u"Z999"_s);
    QCOMPARE(c->currentRow(), 39);
    QSet<QString> ids;
    for (int row = 0; row < 40; ++row)
        ids << c->index(row, 1).data().toString();
    QCOMPARE(ids.size(), 40);
    QCOMPARE(c->index(5, 1).data().toString(), u"C0006"_s);

    // A click on another row while the edited row's code moves it lands on
    // the row clicked.
    QVERIFY(c->setCurrentRow(6));
    QVERIFY(c->setValue(u"ID"_s, u"Z998"_s));
    QVERIFY(c->setCurrentRow(8));
    QCOMPARE(c->value(u"ID"_s).toString(), u"C0009"_s);
    QCOMPARE(c->currentRow(), 7);

    // Moving to another row while a new one is pending lands on the row chosen.
    QVERIFY(c->setCurrentRow(7));
    const QString chosen = c->value(u"ID"_s).toString();
    QVERIFY(c->append());
    c->setValue(u"ID"_s, u"A000"_s); // sorts first
    QVERIFY(c->setCurrentRow(7));
    QCOMPARE(c->value(u"ID"_s).toString(), chosen);
    QCOMPARE(c->totalCount(), 41);

    // A saved row the cursor does not show leaves no current row, not another's.
    QVERIFY(c->setFilter({{u"ClientTypes"_s, FilterOp::Equal, u"代理商"_s}}));
    QVERIFY(c->append());
    c->setValue(u"ID"_s, u"X1"_s);
    c->setValue(u"ClientTypes"_s, u"经销商"_s);
    QVERIFY(c->post());
    QCOMPARE(c->currentRow(), -1);
    QVERIFY(c->value(u"ID"_s).isNull());
    QVERIFY(!c->edit());
}

void TestSharedCursor::detailKeepsTheMastersStoredValues()
{
    QVERIFY(exec(u"insert into ClientData (ID, CoName) values ('A', '甲')"_s));
    QVERIFY(exec(u"insert into LinkMan (ClientName, LinkManID) values ('甲', '张三')"_s));
    auto clients = cursor(u"select * from ClientData"_s);
    auto contacts = cursor(u"select * from LinkMan"_s);
    contacts->setMaster(clients.get(), {{u"ClientName"_s, u"CoName"_s}});
    contacts->beforeEdit = [](SharedCursor &c) { c.refresh(); };
    QVERIFY(clients->open() && contacts->open());
    QVERIFY(clients->setValue(u"CoName"_s, u"甲方"_s)); // not saved yet
    QVERIFY(contacts->edit());
    QCOMPARE(contacts->value(u"LinkManID"_s).toString(), u"张三"_s);
    contacts->cancel();
}

QStringList TestSharedCursor::allIds(SharedCursor &c)
{
    while (c.canFetchMore({}))
        c.fetchMore({});
    QStringList ids;
    for (int row = 0; row < c.rowCount(); ++row)
        ids << c.valueAt(row, u"ID"_s).toString();
    return ids;
}

void TestSharedCursor::rowsChangedElsewhereInTheirSortColumn_data()
{
    QTest::addColumn<bool>("save"); // or only begin the edit and cancel it
    QTest::addColumn<int>("row");
    QTest::newRow("edit begun at a block's end") << false << 9;
    QTest::newRow("other column saved") << true << 9;
    QTest::newRow("edit begun far down") << false << 33;
}

// Another workstation moves a row by changing its code; this one then
// edits it: the row goes to its place, and scrolling shows every row once.
void TestSharedCursor::rowsChangedElsewhereInTheirSortColumn()
{
    QFETCH(bool, save);
    QFETCH(int, row);
    addClients(40);
    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(10);
    c->setMaxBlocks(2);
    c->beforeEdit = [](SharedCursor &cursor) { cursor.refreshRow(); };
    QVERIFY(c->setSort({{u"ID"_s}, {u"CoName"_s}}));
    QVERIFY(c->open());
    QVERIFY(c->setCurrentRow(row));
    const QString id = c->value(u"ID"_s).toString();
    if (save)
        QVERIFY(c->edit());
    QVERIFY(exec(u"update ClientData set ID = 'A000' where ID = ?"_s, {id}));
    if (save) {
        QVERIFY(c->setValue(u"TEL"_s, u"010-1"_s));
        QVERIFY2(c->post(), qPrintable(c->lastError()));
    } else {
        QVERIFY(c->edit());
        c->cancel();
    }
    QCOMPARE(c->value(u"ID"_s).toString(), u"A000"_s);
    QCOMPARE(c->currentRow(), 0);
    QStringList expected = allIds(*c);
    QCOMPARE(expected.size(), 40);
    std::sort(expected.begin(), expected.end());
    QCOMPARE(allIds(*c), expected);
}

void TestSharedCursor::randomWorkAgreesWithAFreshRead_data()
{
    QTest::addColumn<QList<SortKey>>("sort");
    QTest::addColumn<int>("seed");
    const QList<QList<SortKey>> sorts{
        {},
        {{u"ID"_s}},
        {{u"ID"_s, Qt::DescendingOrder}},
        {{u"ClientTypes"_s}, {u"CoName"_s, Qt::DescendingOrder}},
        {{u"Postalcode"_s, Qt::DescendingOrder}},
        {{u"ClientTypes"_s, Qt::DescendingOrder}, {u"Postalcode"_s}},
    };
    for (qsizetype s = 0; s < sorts.size(); ++s) {
        for (const int seed : {1, 2})
            QTest::addRow("order %d, seed %d", int(s), seed) << sorts[s] << seed;
    }
}

// Edits of sort columns, new rows, deletes, jumps and reads in small blocks,
// with NULLs and letter cases in the sorted columns: after every step the
// cursor shows what a fresh read of the database shows.
void TestSharedCursor::randomWorkAgreesWithAFreshRead()
{
    QFETCH(QList<SortKey>, sort);
    QFETCH(int, seed);
    QRandomGenerator random(seed);
    const QStringList types{u"A"_s, u"b"_s, u"B"_s, u"中"_s};
    auto randomValue = [&](const QString &column) -> QVariant {
        if (random.bounded(5) == 0 && column != u"ID"_s)
            return {};
        if (column == u"Postalcode"_s)
            return int(random.bounded(20));
        if (column == u"ClientTypes"_s)
            return types[random.bounded(int(types.size()))];
        return u"%1%2"_s.arg(column.left(1)).arg(random.bounded(1000), 3, 10, QChar(u'0'));
    };
    const QStringList columns{u"ID"_s, u"CoName"_s, u"ClientTypes"_s, u"Postalcode"_s};
    QVERIFY(db().transaction());
    for (int i = 0; i < 150; ++i) {
        QVariantList values;
        for (const QString &column : columns)
            values << randomValue(column);
        QVERIFY(exec(u"insert into ClientData (ID, CoName, ClientTypes, Postalcode) "
                     "values (?, ?, ?, ?)"_s,
                     values));
    }
    QVERIFY(db().commit());

    auto c = cursor(u"select * from ClientData"_s);
    c->setBlockSize(7);
    c->setMaxBlocks(3);
    c->beforeEdit = [](SharedCursor &cursor) { cursor.refreshRow(); };
    SignalChecker signalsSeen(c.get());
    QVERIFY(c->setSort(sort));
    QVERIFY(c->open());
    auto truth = [&] {
        auto fresh = cursor(u"select * from ClientData"_s);
        fresh->setBlockSize(100000);
        fresh->setSort(sort);
        fresh->open();
        QList<int> keys;
        for (int row = 0; row < fresh->rowCount(); ++row)
            keys << fresh->valueAt(row, u"Num"_s).toInt();
        return keys;
    };
    QString steps;
    for (int step = 0; step < 120; ++step) {
        const int rows = c->rowCount();
        int expectKey = -1;
        switch (random.bounded(9)) {
        case 0:
            if (rows)
                QVERIFY(c->setCurrentRow(random.bounded(rows)));
            steps += u" go"_s;
            break;
        case 1:
        case 2:
            if (!rows)
                break;
            QVERIFY(c->setCurrentRow(random.bounded(rows)));
            expectKey = c->value(u"Num"_s).toInt();
            QVERIFY(c->edit());
            for (int k = 0; k < 2; ++k) {
                const QString column = columns[random.bounded(int(columns.size()))];
                c->setValue(column, randomValue(column));
            }
            QVERIFY2(c->post(), qPrintable(c->lastError()));
            steps += u" edit"_s;
            break;
        case 3:
            QVERIFY(c->append());
            for (const QString &column : columns)
                c->setValue(column, randomValue(column));
            QVERIFY2(c->post(), qPrintable(c->lastError()));
            expectKey = c->value(u"Num"_s).toInt();
            steps += u" append"_s;
            break;
        case 4:
            if (rows) {
                QVERIFY(c->setCurrentRow(random.bounded(rows)));
                QVERIFY(c->remove());
            }
            steps += u" remove"_s;
            break;
        case 5: {
            const QList<int> keys = truth();
            if (!keys.isEmpty()) {
                expectKey = keys[random.bounded(int(keys.size()))];
                QVERIFY(c->locateKey(expectKey));
            }
            steps += u" locate"_s;
            break;
        }
        case 6:
            QVERIFY(c->last());
            steps += u" last"_s;
            break;
        case 7:
            expectKey = c->value(u"Num"_s).toInt();
            QVERIFY(c->refresh());
            steps += u" refresh"_s;
            break;
        case 8:
            if (c->canFetchMore({}))
                c->fetchMore({});
            steps += u" more"_s;
            break;
        }
        QVERIFY2(signalsSeen.faults.isEmpty(),
                 qPrintable(signalsSeen.faults.join(u"; "_s) + steps));
        const QList<int> keys = truth();
        QVERIFY2(c->rowCount() <= keys.size(), qPrintable(steps));
        if (expectKey > 0) {
            QCOMPARE(c->value(u"Num"_s).toInt(), expectKey);
            QVERIFY2(keys.value(c->currentRow()) == expectKey, qPrintable(steps));
        }
        if (step % 10 == 9) {
            for (int row = 0; row < c->rowCount(); ++row)
                QVERIFY2(c->valueAt(row, u"Num"_s).toInt() == keys[row],
                         qPrintable(u"row %1 after%2"_s.arg(row).arg(steps)));
        }
    }
    while (c->canFetchMore({}))
        c->fetchMore({});
    const QList<int> keys = truth();
    QCOMPARE(c->rowCount(), keys.size());
    for (int row = 0; row < keys.size(); ++row)
        QCOMPARE(c->valueAt(row, u"Num"_s).toInt(), keys[row]);
}

QTEST_GUILESS_MAIN(TestSharedCursor)
#include "tst_sharedcursor.moc"
