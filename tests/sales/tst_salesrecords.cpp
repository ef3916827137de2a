#include "common/usersfixture.h"
#include "data/columns.h"
#include "sales/salesrecords.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Order numbers, the order delete and discard, the product sales statistic
// and the product checks, on both engines.
class TestSalesRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup() { m_f.reset(); }

    void nextNumbers_data();
    void nextNumbers();
    void newOrdersPassOverTakenNumbers();
    void dayHoldsNineHundredNinetyNineOrders();
    void statisticCountsEveryProduct();
    void deletingAnOrderTakesItsLinesOnly();
    void discardingANewOrderTakesItsLines();
    void productConflicts_data();
    void productConflicts();
    void orderHoldsAProductOnce();

private:
    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_f->scalar(sql, values).toInt();
    }
    int sold(const QString &product)
    {
        return count(u"SELECT SellNumber FROM ProductInfo WHERE ProductName = ?"_s, {product});
    }
    void addLine(const QString &order, const QString &client, const QString &product, int number)
    {
        QVERIFY(m_f->exec(u"INSERT INTO SellDetail (OrderFormID, ClientName, ProductName, "
                          "Number) VALUES (?, ?, ?, ?)"_s,
                          {order, client, product, number}));
    }

    std::unique_ptr<UsersFixture> m_f;
};

void TestSalesRecords::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestSalesRecords::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C1', 'Acme'), "
                      "('C2', 'O''Brien')"_s));
    const QString product =
        u"INSERT INTO ProductInfo (ID, ProductName, Price, SellNumber) VALUES (?, ?, ?, ?)"_s;
    QVERIFY(m_f->exec(product, {u"P1"_s, u"Printer"_s, 1200.5, 99}));
    QVERIFY(m_f->exec(product, {u"P2"_s, u"Joe's Ink"_s, 30, 7}));
    QVERIFY(m_f->exec(product, {u"P3"_s, u"Paper"_s, 20, 5}));
    for (SharedCursor *c : m_f->dm().cursors()) {
        if (c->isOpen())
            c->requery();
    }
}

void TestSalesRecords::nextNumbers_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("bad");
    const QDate june30(2009, 6, 30);
    QTest::newRow("no orders") << QString() << june30 << u"XS20090630001"_s << false;
    QTest::newRow("same day") << u"XS20090630007"_s << june30 << u"XS20090630008"_s << false;
    QTest::newRow("next day") << u"XS20090630007"_s << QDate(2009, 7, 1) << u"XS20090701001"_s
                              << false;
    QTest::newRow("carries") << u"XS20090630099"_s << june30 << u"XS20090630100"_s << false;
    QTest::newRow("day full") << u"XS20090630999"_s << june30 << QString() << false;
    QTest::newRow("other number") << u"D001"_s << june30 << u"XS20090630001"_s << false;
    QTest::newRow("no count") << u"XS20090630abc"_s << june30 << QString() << true;
}

void TestSalesRecords::nextNumbers()
{
    QFETCH(QString, last);
    QFETCH(QDate, today);
    bool bad = false;
    QTEST(SalesRecords::nextOrderNumber(last, today, &bad), "next");
    QTEST(bad, "bad");
}

void TestSalesRecords::newOrdersPassOverTakenNumbers()
{
    const QDate day(2026, 12, 13);
    QString number, error;
    QCOMPARE(SalesRecords::createOrder(m_f->dm(), u"Acme"_s, day, &number, &error),
             SalesRecords::NewOrder::Created);
    QCOMPARE(number, u"XS20261213001"_s);
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell WHERE OrderFormID = ? AND ClientName = ? "
                   "AND SellDate IS NULL"_s,
                   {number, u"Acme"_s}),
             1);
    // Another workstation stored 002 and 003 meanwhile, out of order: the
    // next number passes over every number taken.
    QVERIFY(m_f->exec(u"INSERT INTO ProductSell (OrderFormID, ClientName) VALUES "
                      "('XS20261213003', 'Acme')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO ProductSell (OrderFormID, ClientName) VALUES "
                      "('XS20261213002', 'Acme')"_s));
    QCOMPARE(SalesRecords::createOrder(m_f->dm(), u"Acme"_s, day, &number, &error),
             SalesRecords::NewOrder::Created);
    QCOMPARE(number, u"XS20261213004"_s);
    QCOMPARE(count(u"SELECT count(DISTINCT OrderFormID) FROM ProductSell"_s),
             count(u"SELECT count(*) FROM ProductSell"_s));
}

void TestSalesRecords::dayHoldsNineHundredNinetyNineOrders()
{
    QVERIFY(m_f->exec(u"INSERT INTO ProductSell (OrderFormID, ClientName) VALUES "
                      "('XS20261213999', 'Acme')"_s));
    QString number, error;
    QCOMPARE(SalesRecords::createOrder(m_f->dm(), u"Acme"_s, QDate(2026, 12, 13), &number, &error),
             SalesRecords::NewOrder::DayFull);
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell"_s), 1);
    QCOMPARE(SalesRecords::createOrder(m_f->dm(), u"Acme"_s, QDate(2026, 12, 14), &number, &error),
             SalesRecords::NewOrder::Created);
    QCOMPARE(number, u"XS20261214001"_s);
}

void TestSalesRecords::statisticCountsEveryProduct()
{
    // Two orders of one product, a name with a quote, a name in other
    // letter case; Paper has no line at all.
    addLine(u"A1"_s, u"Acme"_s, u"Printer"_s, 2);
    addLine(u"A2"_s, u"O'Brien"_s, u"Printer"_s, 3);
    addLine(u"A2"_s, u"O'Brien"_s, u"Joe's Ink"_s, 4);
    addLine(u"A3"_s, u"Acme"_s, u"PRINTER"_s, 1);
    // The product cursor narrowed to one product counts no less.
    SharedCursor *products = m_f->dm().ADODataSet5;
    products->close();
    QVERIFY(products->setStatement(u"Select * from ProductInfo"_s,
                                   {{u"ProductName"_s, FilterOp::Equal, u"Paper"_s}}));
    QVERIFY(products->open());
    QString error;
    QVERIFY2(SalesRecords::StatProductSell(m_f->dm(), &error), qPrintable(error));
    QCOMPARE(sold(u"Printer"_s), 6);
    QCOMPARE(sold(u"Joe's Ink"_s), 4);
    QCOMPARE(sold(u"Paper"_s), 0);
    // And again, once the lines are gone.
    QVERIFY(m_f->exec(u"DELETE FROM SellDetail"_s));
    QVERIFY(SalesRecords::StatProductSell(m_f->dm(), &error));
    QCOMPARE(sold(u"Printer"_s), 0);
}

void TestSalesRecords::deletingAnOrderTakesItsLinesOnly()
{
    QVERIFY(m_f->exec(u"INSERT INTO ProductSell (OrderFormID, ClientName) VALUES "
                      "('A1', 'Acme'), ('A2', 'Acme')"_s));
    addLine(u"A1"_s, u"Acme"_s, u"Printer"_s, 2);
    addLine(u"A2"_s, u"Acme"_s, u"Printer"_s, 3);
    addLine(u"A1"_s, u"O'Brien"_s, u"Paper"_s, 1); // another client's order of that number
    TDM1 &dm = m_f->dm();
    QVERIFY(dm.ADODataSet1->locate(u"CoName"_s, u"Acme"_s));
    QVERIFY(dm.ADODataSet6->locate(u"OrderFormID"_s, u"A1"_s));
    QString error;
    QVERIFY2(SalesRecords::deleteCurrentOrder(dm, &error), qPrintable(error));
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell WHERE OrderFormID = 'A1'"_s), 0);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail WHERE ClientName = 'Acme'"_s), 1);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail WHERE ClientName = 'O''Brien'"_s), 1);
    QCOMPARE(sold(u"Printer"_s), 3);
    QCOMPARE(sold(u"Paper"_s), 1);
    QCOMPARE(dm.ADODataSet6->recordCount(), 1);
}

void TestSalesRecords::discardingANewOrderTakesItsLines()
{
    QString number, error;
    QCOMPARE(SalesRecords::createOrder(m_f->dm(), u"O'Brien"_s, QDate(2026, 1, 2), &number, &error),
             SalesRecords::NewOrder::Created);
    addLine(number, u"O'Brien"_s, u"Paper"_s, 5);
    QVERIFY2(SalesRecords::discardOrder(m_f->dm(), number, u"O'Brien"_s, &error),
             qPrintable(error));
    QCOMPARE(count(u"SELECT count(*) FROM ProductSell"_s), 0);
    QCOMPARE(count(u"SELECT count(*) FROM SellDetail"_s), 0);
    QCOMPARE(sold(u"Paper"_s), 0);
}

void TestSalesRecords::productConflicts_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("inserting");
    QTest::addColumn<QString>("old");
    QTest::addColumn<bool>("conflict");
    QTest::newRow("new, code taken") << u"ID"_s << u"P1"_s << true << QString() << true;
    QTest::newRow("new, code in other case") << u"ID"_s << u"p1"_s << true << QString() << true;
    QTest::newRow("new, free code") << u"ID"_s << u"P9"_s << true << QString() << false;
    QTest::newRow("new, name taken")
        << u"ProductName"_s << u"Joe's Ink"_s << true << QString() << true;
    QTest::newRow("edit keeps own code") << u"ID"_s << u"P1"_s << false << u"P1"_s << false;
    QTest::newRow("edit, own name in other case")
        << u"ProductName"_s << u"printer"_s << false << u"Printer"_s << false;
    QTest::newRow("edit takes another's code") << u"ID"_s << u"P2"_s << false << u"P1"_s << true;
    QTest::newRow("edit, free name")
        << u"ProductName"_s << u"Toner"_s << false << u"Printer"_s << false;
    QTest::newRow("not a checked column") << u"Spec"_s << u"A4"_s << true << QString() << false;
}

void TestSalesRecords::productConflicts()
{
    QFETCH(QString, column);
    QFETCH(QString, value);
    QFETCH(bool, inserting);
    QFETCH(QString, old);
    QTEST(SalesRecords::isProductConflict(m_f->dm(), column, value, inserting, old), "conflict");
}

void TestSalesRecords::orderHoldsAProductOnce()
{
    addLine(u"A1"_s, u"Acme"_s, u"Joe's Ink"_s, 1);
    bool ok = false;
    QVERIFY(SalesRecords::orderHasProduct(m_f->dm(), u"A1"_s, u"joe's ink"_s, &ok));
    QVERIFY(ok);
    QVERIFY(!SalesRecords::orderHasProduct(m_f->dm(), u"A2"_s, u"Joe's Ink"_s));
    QVERIFY(!SalesRecords::orderHasProduct(m_f->dm(), u"A1"_s, u"Paper"_s));
}

QTEST_MAIN(TestSalesRecords)
#include "tst_salesrecords.moc"
