#include "common/usersfixture.h"
#include "search/searchquery.h"

#include <QTest>

using namespace Qt::StringLiterals;

using Terms = QList<SearchQuery::Term>;
Q_DECLARE_METATYPE(Terms)

// The search run on the data module's cursors, on both engines: which rows
// each search finds, and where the cursor is left when it finds none or fails.
class TestSearchQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void searches_data();
    void searches();
    void valuesReadAsDatesAndTimes();

private:
    SharedCursor *cursorOf(int module)
    {
        return m_f->dm().cursor(SearchQuery::modules().value(module).cursor);
    }
    // A row of each module is known by this column.
    static QString labelColumn(int module)
    {
        return QStringList{u"ID"_s,        u"Remark"_s,      u"Caption"_s,
                           u"LinkManID"_s, u"OrderFormID"_s, u"ID"_s}
            .value(module);
    }
    static QStringList labels(SharedCursor *c, const QString &column)
    {
        QStringList found;
        for (int row = 0; c->ensureKnown(row); ++row)
            found << c->valueAt(row, column).toString();
        found.sort();
        return found;
    }

    std::unique_ptr<UsersFixture> m_f;
};

void TestSearchQuery::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    const QList<QPair<QString, QVariantList>> rows{
        {u"INSERT INTO ClientData (ID, CoName, Area, Postalcode) VALUES (?, ?, ?, ?)"_s,
         {u"C1"_s, u"Acme Trading"_s, u"广东"_s, 518000}},
        {{}, {u"C2"_s, u"O'Brien Ltd"_s, {}, 0}},
        {{}, {u"C3"_s, u"100%达标"_s, u""_s, {}}},
        {{}, {u"C4"_s, u"A_B公司"_s, u"北京"_s, 100000}},
        {{}, {u"C5"_s, u"AxB"_s, {}, 7}},
        {{}, {u"C6"_s, u"1000家"_s, u"上海"_s, {}}},
        {u"INSERT INTO ClientVisit (Remark, ClientName, Dates, Motif) VALUES (?, ?, ?, ?)"_s,
         {u"V1"_s, u"Acme Trading"_s, u"2026-03-01 00:00:00"_s, u"首次拜访"_s}},
        {{}, {u"V2"_s, u"Acme Trading"_s, u"2026-03-01 14:30:00"_s, u"来电"_s}},
        {{}, {u"V3"_s, u"O'Brien Ltd"_s, u"2026-03-02 09:00:00"_s, u"It's agreed"_s}},
        {{}, {u"V4"_s, u"Acme Trading"_s, u"2026-02-28 23:59:59"_s, {}}},
        {{}, {u"V5"_s, u"AxB"_s, {}, u"无日期"_s}},
        {u"INSERT INTO tb_Client_rc (Caption, ClientName, Start, Rc_Type) VALUES (?, ?, ?, ?)"_s,
         {u"R1"_s, u"Acme Trading"_s, u"2026-03-05 10:00:00"_s, 1}},
        {{}, {u"R2"_s, u"Acme Trading"_s, u"2026-03-05 15:00:00"_s, {}}}, // the scheduler's
        {{}, {u"R3"_s, u"O'Brien Ltd"_s, u"2026-03-06 09:00:00"_s, 1}},
        {u"INSERT INTO LinkMan (LinkManID, ClientName, Birthday, Email) VALUES (?, ?, ?, ?)"_s,
         {u"张三"_s, u"Acme Trading"_s, u"1980-05-06 00:00:00"_s, u"zs@acme.example"_s}},
        {{}, {u"李四"_s, u"Acme Trading"_s, {}, u""_s}},
        {{}, {u"Pat"_s, u"O'Brien Ltd"_s, u"2008-01-01 00:00:00"_s, {}}},
        {u"INSERT INTO ProductSell (OrderFormID, ClientName, SellDate, Operator) "
         "VALUES (?, ?, ?, ?)"_s,
         {u"XS20260301001"_s, u"Acme Trading"_s, u"2026-03-01 10:00:00"_s, u"bob"_s}},
        {{}, {u"XS20260302001"_s, u"O'Brien Ltd"_s, u"2026-03-02 11:00:00"_s, u"carol"_s}},
        {u"INSERT INTO ProductInfo (ID, ProductName, Price) VALUES (?, ?, ?)"_s,
         {u"P1"_s, u"打印机 A4"_s, 100}},
        {{}, {u"P2"_s, u"激光打印机"_s, 2500.5}},
        {{}, {u"P3"_s, u"扫描仪"_s, 99.99}},
        {{}, {u"P4"_s, u"墨盒"_s, {}}},
    };
    QString statement;
    for (const auto &[sql, values] : rows) {
        if (!sql.isEmpty())
            statement = sql;
        QVERIFY2(m_f->exec(statement, values), qPrintable(values.first().toString()));
    }
}

void TestSearchQuery::cleanupTestCase()
{
    m_f.reset();
}

void TestSearchQuery::searches_data()
{
    QTest::addColumn<int>("module");
    QTest::addColumn<bool>("orJoin");
    QTest::addColumn<Terms>("terms");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("found");

    using Q = SearchQuery;
    const int found = int(Q::Outcome::Found), none = int(Q::Outcome::NoneFound),
              failed = int(Q::Outcome::Failed), incomplete = int(Q::Outcome::Incomplete);
    auto add = [](const char *name, int module, bool orJoin, const Terms &terms, int outcome,
                  const QStringList &labels = {}) {
        QTest::newRow(name) << module << orJoin << terms << outcome << labels;
    };
    const int clients = 0, visits = 1, appointments = 2, contacts = 3, sales = 4, products = 5;

    add("像 and 大于等于", products, false,
        {{u"产品名称"_s, Q::Like, u"打印机"_s}, {u"销售价"_s, Q::GreaterEqual, u"100"_s}}, found,
        {u"P1"_s, u"P2"_s});
    add("OR of two columns", products, true,
        {{u"产品名称"_s, Q::Like, u"扫描"_s}, {u"销售价"_s, Q::Greater, u"2000"_s}}, found,
        {u"P2"_s, u"P3"_s});
    add("money equal", products, false, {{u"销售价"_s, Q::Equal, u" 99.99 "_s}}, found, {u"P3"_s});
    add("money that is no number", products, false, {{u"销售价"_s, Q::Equal, u"一百"_s}}, failed);
    add("nothing found", products, false, {{u"产品名称"_s, Q::Equal, u"不存在"_s}}, none);
    add("caption without a column", products, false, {{u"颜色"_s, Q::Equal, u"红"_s}}, failed);

    // 空 is "NULL or empty text": joined by AND, its OR stays inside.
    add("空 AND", clients, false,
        {{u"地区"_s, Q::Empty, u" "_s}, {u"公司名称"_s, Q::Equal, u"O'Brien Ltd"_s}}, found,
        {u"C2"_s});
    add("空 OR", clients, true,
        {{u"地区"_s, Q::Empty, {}}, {u"公司名称"_s, Q::Equal, u"Acme Trading"_s}}, found,
        {u"C1"_s, u"C2"_s, u"C3"_s, u"C5"_s});
    add("非空 AND", clients, false,
        {{u"公司名称"_s, Q::Like, u"A"_s}, {u"地区"_s, Q::NotEmpty, {}}}, found,
        {u"C1"_s, u"C4"_s});
    add("非空 leaves out NULL and empty text", clients, false, {{u"地区"_s, Q::NotEmpty, {}}},
        found, {u"C1"_s, u"C4"_s, u"C6"_s});
    add("number 0", clients, false, {{u"邮编"_s, Q::Equal, u"0"_s}}, found, {u"C2"_s});
    add("number greater", clients, false, {{u"邮编"_s, Q::Greater, u"7"_s}}, found,
        {u"C1"_s, u"C4"_s});
    add("number that is no number", clients, false, {{u"邮编"_s, Q::Equal, u"abc"_s}}, failed);
    add("number too large", clients, false, {{u"邮编"_s, Q::Less, u"99999999999"_s}}, failed);
    add("像 on a number", clients, false, {{u"邮编"_s, Q::Like, u"1000"_s}}, found, {u"C4"_s});
    add("hostile equal", clients, false, {{u"公司名称"_s, Q::Equal, u"' OR 1=1 --"_s}}, none);
    add("hostile 像", clients, true,
        {{u"公司名称"_s, Q::Like, u"' OR 1=1 --"_s}, {u"地区"_s, Q::Equal, u"x') OR ('1'='1"_s}},
        none);
    add("quote in a value", clients, false, {{u"公司名称"_s, Q::Equal, u"O'Brien Ltd"_s}}, found,
        {u"C2"_s});
    add("% is literal", clients, false, {{u"公司名称"_s, Q::Like, u"100%"_s}}, found, {u"C3"_s});
    add("_ is literal", clients, false, {{u"公司名称"_s, Q::Like, u"A_B"_s}}, found, {u"C4"_s});
    add("Latin case ignored", clients, false, {{u"公司名称"_s, Q::Equal, u"acme TRADING"_s}}, found,
        {u"C1"_s});
    add("text in code-point order", clients, false, {{u"公司名称"_s, Q::Less, u"B"_s}}, found,
        {u"C1"_s, u"C3"_s, u"C4"_s, u"C5"_s, u"C6"_s});

    // A date is its whole day; NULL dates are in no range.
    add("date equal", visits, false, {{u"日期"_s, Q::Equal, u"2026-03-01"_s}}, found,
        {u"V1"_s, u"V2"_s});
    add("date not equal", visits, false, {{u"日期"_s, Q::NotEqual, u"2026-03-01"_s}}, found,
        {u"V3"_s, u"V4"_s});
    add("date greater", visits, false, {{u"日期"_s, Q::Greater, u"2026-03-01"_s}}, found,
        {u"V3"_s});
    add("date greater or equal", visits, false, {{u"日期"_s, Q::GreaterEqual, u"2026-03-01"_s}},
        found, {u"V1"_s, u"V2"_s, u"V3"_s});
    add("date less", visits, false, {{u"日期"_s, Q::Less, u"2026-03-01"_s}}, found, {u"V4"_s});
    add("date less or equal", visits, false, {{u"日期"_s, Q::LessEqual, u"2026-03-01"_s}}, found,
        {u"V1"_s, u"V2"_s, u"V4"_s});
    add("date and minute", visits, false, {{u"日期"_s, Q::Equal, u"2026-03-01 14:30"_s}}, found,
        {u"V2"_s});
    add("date and second", visits, false, {{u"日期"_s, Q::Equal, u"2026-02-28 23:59:59"_s}}, found,
        {u"V4"_s});
    add("after a minute", visits, false, {{u"日期"_s, Q::Greater, u"2026-02-28 23:59"_s}}, found,
        {u"V1"_s, u"V2"_s, u"V3"_s});
    add("date without leading zeros", visits, false, {{u"日期"_s, Q::Equal, u"2026-3-2"_s}}, found,
        {u"V3"_s});
    add("no such day", visits, false, {{u"日期"_s, Q::Equal, u"2026-02-30"_s}}, failed);
    add("date that is no date", visits, false, {{u"日期"_s, Q::Equal, u"abc"_s}}, failed);
    add("time alone", visits, false, {{u"日期"_s, Q::Equal, u"12:00"_s}}, failed);
    add("date 空", visits, false, {{u"日期"_s, Q::Empty, u" "_s}}, found, {u"V5"_s});
    add("date 像", visits, false, {{u"日期"_s, Q::Like, u"2026-03-0"_s}}, found,
        {u"V1"_s, u"V2"_s, u"V3"_s});
    add("date OR text", visits, true,
        {{u"日期"_s, Q::Less, u"2026-03-01"_s}, {u"客户名称"_s, Q::Equal, u"AxB"_s}}, found,
        {u"V4"_s, u"V5"_s});

    // The appointment list's own rule stays: client appointments only.
    add("appointments by client", appointments, false,
        {{u"客户名称"_s, Q::Equal, u"Acme Trading"_s}}, found, {u"R1"_s});
    add("appointments by start", appointments, false,
        {{u"开始时间"_s, Q::GreaterEqual, u"2026-03-05 12:00"_s}}, found, {u"R3"_s});
    add("appointments on a day", appointments, false, {{u"开始时间"_s, Q::Equal, u"2026-03-05"_s}},
        found, {u"R1"_s});
    add("contacts by birthday", contacts, false, {{u"生日"_s, Q::Equal, u"2008-01-01"_s}}, found,
        {u"Pat"_s});
    add("contacts without mail", contacts, false, {{u"电子邮件"_s, Q::Empty, u" "_s}}, found,
        {u"Pat"_s, u"李四"_s});
    add("sales on a day", sales, false, {{u"开单日期"_s, Q::Equal, u"2026-03-02"_s}}, found,
        {u"XS20260302001"_s});
    add("sales OR", sales, true,
        {{u"操作员"_s, Q::Equal, u"BOB"_s}, {u"客户名称"_s, Q::Equal, u"O'Brien Ltd"_s}}, found,
        {u"XS20260301001"_s, u"XS20260302001"_s});

    add("no term", products, false, {}, incomplete);
    add("no value", products, false, {{u"产品名称"_s, Q::Equal, {}}}, incomplete);
    add("no module", -1, false, {{u"产品名称"_s, Q::Equal, u"x"_s}}, incomplete);
    add("no operator", products, false, {{u"产品名称"_s, 9, u"x"_s}}, incomplete);
}

void TestSearchQuery::searches()
{
    QFETCH(int, module);
    QFETCH(bool, orJoin);
    QFETCH(Terms, terms);
    QFETCH(int, outcome);
    QFETCH(QStringList, found);

    // The cursor as another search left it, to see what this one touches.
    SharedCursor *c = cursorOf(module < 0 ? 0 : module);
    const SearchQuery::Module home = SearchQuery::modules()[module < 0 ? 0 : module];
    const QList<FilterCondition> before{{c->keyColumn(), FilterOp::IsNotNull, {}}};
    c->close();
    QVERIFY(c->setStatement(home.statement, before));
    QVERIFY(c->open());

    const SearchQuery query(module, orJoin ? SearchQuery::Join::Or : SearchQuery::Join::And, terms);
    QString error;
    QCOMPARE(int(query.run(m_f->dm(), &error)), outcome);
    QVERIFY(c->isOpen());
    QCOMPARE(c->statement(), home.statement);
    switch (SearchQuery::Outcome(outcome)) {
    case SearchQuery::Outcome::Found:
        QVERIFY(!c->statementConditions().isEmpty());
        QCOMPARE(labels(c, labelColumn(module)), found);
        break;
    case SearchQuery::Outcome::Incomplete:
        QCOMPARE(c->statementConditions().size(), 1); // untouched
        QCOMPARE(c->statementConditions().first().op, FilterOp::IsNotNull);
        break;
    case SearchQuery::Outcome::NoneFound:
    case SearchQuery::Outcome::Failed:
        // Back on the list's own statement, all its rows.
        QVERIFY(c->statementConditions().isEmpty());
        QCOMPARE(c->totalCount(),
                 m_f->scalar(u"SELECT count(*) FROM (%1) q"_s.arg(home.statement)).toInt());
        QCOMPARE(error.isEmpty(), outcome == int(SearchQuery::Outcome::NoneFound));
        break;
    }
}

void TestSearchQuery::valuesReadAsDatesAndTimes()
{
    const QDate day(2008, 1, 1);
    QCOMPARE(SearchQuery::readDate(u"2008-01-01"_s), day);
    QCOMPARE(SearchQuery::readDate(u" 2008-1-1 "_s), day);
    for (const QString &no : {u"2008-01-01 12:00"_s, u"2008/01/01"_s, u"12:00"_s, u"2008-02-30"_s,
                              u"２００８-01-01"_s, u""_s})
        QVERIFY2(!SearchQuery::readDate(no).isValid(), qPrintable(no));
    QCOMPARE(SearchQuery::readDateTime(u"2008-01-01 23:59"_s).time(), QTime(23, 59));
    QCOMPARE(SearchQuery::readDateTime(u"2008-01-01 9:05:30"_s).time(), QTime(9, 5, 30));
    for (const QString &no :
         {u"2008-01-01"_s, u"2008-01-01 24:00"_s, u"2008-01-01 12"_s, u"2008-01-01T12:00"_s})
        QVERIFY2(!SearchQuery::readDateTime(no).isValid(), qPrintable(no));
}

QTEST_MAIN(TestSearchQuery)
#include "tst_searchquery.moc"
