#include "data/cursorsql.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

// The statements of a cursor, built without a database: every value the
// user gave is bound, never written into the text.
class TestCursorSql : public QObject
{
    Q_OBJECT

private slots:
    void valuesAreAlwaysBound_data();
    void valuesAreAlwaysBound();
    void orderingIsTheSameOnBothEngines();
    void keysetConditions_data();
    void keysetConditions();
    void nulCharactersAreRefused();

private:
    static CursorSql visits(SqlEngine engine);
};

CursorSql TestCursorSql::visits(SqlEngine engine)
{
    CursorSql sql;
    sql.base = u"select * from ClientVisit"_s;
    sql.key = u"Num"_s;
    sql.engine = engine;
    sql.types = {{u"num"_s, ColumnType::Identity},
                 {u"dates"_s, ColumnType::DateTime},
                 {u"remark"_s, ColumnType::Varchar},
                 {u"phonetime"_s, ColumnType::Integer},
                 {u"clientname"_s, ColumnType::Varchar}};
    return sql;
}

void TestCursorSql::valuesAreAlwaysBound_data()
{
    QTest::addColumn<int>("engine");
    QTest::addColumn<FilterCondition>("condition");
    const QString hostile = u"x' or '1'='1"_s;
    for (const auto engine : {SqlEngine::SQLite, SqlEngine::PostgreSQL}) {
        const QByteArray e = engine == SqlEngine::SQLite ? "sqlite " : "postgres ";
        QTest::newRow(e + "equal text")
            << int(engine) << FilterCondition{u"ClientName"_s, FilterOp::Equal, hostile};
        QTest::newRow(e + "pattern")
            << int(engine) << FilterCondition{u"Remark"_s, FilterOp::Like, u"%"_s + hostile};
        QTest::newRow(e + "pattern on a date")
            << int(engine) << FilterCondition{u"Dates"_s, FilterOp::Like, u"%2026-0%"_s};
        QTest::newRow(e + "number")
            << int(engine) << FilterCondition{u"PhoneTime"_s, FilterOp::Greater, 12345};
        QTest::newRow(e + "text range")
            << int(engine) << FilterCondition{u"Remark"_s, FilterOp::LessEqual, hostile};
        FilterCondition either = FilterCondition::anyOf(
            {{{u"Remark"_s, FilterOp::Contains, hostile}, {u"PhoneTime"_s, FilterOp::Less, 12345}},
             {{u"ClientName"_s, FilterOp::Equal, hostile}}});
        either.value = hostile; // what the text must not hold
        QTest::newRow(e + "alternatives") << int(engine) << either;
    }
}

void TestCursorSql::valuesAreAlwaysBound()
{
    QFETCH(int, engine);
    QFETCH(FilterCondition, condition);
    CursorSql sql = visits(SqlEngine(engine));
    sql.conditions = {condition};
    sql.sort = {{u"Dates"_s, Qt::DescendingOrder}};
    const QVariantList anchor{QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)), 777777};
    const QList<BoundSql> statements{sql.seek(nullptr, true, 0, 100),
                                     sql.seek(&anchor, true, 0, 100),
                                     sql.seek(&anchor, false, 3, 100, 1),
                                     sql.count(),
                                     sql.countBeyond(anchor, false, 0, 5000),
                                     sql.countBeyond(anchor, true, 1),
                                     sql.rowByKey(424242),
                                     sql.firstKeyWhere(u"Remark"_s, u"y'--"_s)};
    for (const BoundSql &s : statements) {
        QVERIFY2(!s.text.contains(condition.value.toString()), qPrintable(s.text));
        QVERIFY2(!s.text.contains(u"777777"_s) && !s.text.contains(u"424242"_s) &&
                     !s.text.contains(u"2026-01-02"_s) && !s.text.contains(u"y'--"_s),
                 qPrintable(s.text));
        // Every placeholder in the text has its value.
        const QRegularExpression placeholder(u":tv_\\w+"_s);
        for (const auto &m : placeholder.globalMatch(s.text))
            QVERIFY2(s.values.contains(m.captured()),
                     qPrintable(m.captured() + u" in "_s + s.text));
    }
    QVERIFY(sql.seek(nullptr, true, 0, 10).values.values().contains(toDbValue(condition.value)));
}

void TestCursorSql::orderingIsTheSameOnBothEngines()
{
    CursorSql pg = visits(SqlEngine::PostgreSQL);
    pg.sort = {{u"Remark"_s, Qt::AscendingOrder}};
    // Code points and NULL first, spelled out on the server.
    QVERIFY(pg.seek(nullptr, true, 0, 1)
                .text.endsWith(
                    u"ORDER BY q.Remark COLLATE \"C\" ASC NULLS FIRST, q.Num LIMIT 1 OFFSET 0"_s));
    pg.sort = {{u"Dates"_s, Qt::DescendingOrder}};
    // The key follows the direction of the sort, so one index serves both.
    QVERIFY(pg.seek(nullptr, true, 0, 1)
                .text.contains(u"ORDER BY q.Dates DESC NULLS LAST, q.Num DESC"_s));
    CursorSql lite = visits(SqlEngine::SQLite);
    lite.sort = {{u"Dates"_s, Qt::DescendingOrder}};
    QVERIFY(lite.seek(nullptr, true, 0, 1).text.contains(u"ORDER BY q.Dates DESC, q.Num DESC"_s));
    lite.sort = {};
    QVERIFY(lite.seek(nullptr, true, 0, 1)
                .text.contains(u"ORDER BY q.Num LIMIT"_s)); // unsorted: by key

    // Equality on text ignores Latin letter case; a pattern reads a date as text.
    pg.conditions = {{u"ClientName"_s, FilterOp::Equal, u"a"_s}};
    QVERIFY(pg.count().text.contains(
        u"lower((q.ClientName) COLLATE \"C\") = lower((:tv_c0) COLLATE \"C\")"_s));
    pg.conditions = {{u"Dates"_s, FilterOp::Like, u"%1%"_s}};
    QVERIFY(pg.count().text.contains(u"CAST(q.Dates AS text)"_s));
}

void TestCursorSql::keysetConditions_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<QVariant>("anchor");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<QStringList>("parts");
    const QVariant null;
    const QVariant date = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    const QString rowBelow = u"(q.Dates, q.Num) < (:tv_a0, :tv_a1)"_s;
    // Each part is one index range; NULLs, the smallest value, get a part
    // of their own when they lie beyond the anchor.
    QTest::newRow("ascending, after") << int(Qt::AscendingOrder) << date << true
                                      << QStringList{u"(q.Dates, q.Num) > (:tv_a0, :tv_a1)"_s};
    QTest::newRow("ascending, before")
        << int(Qt::AscendingOrder) << date << false << QStringList{rowBelow, u"q.Dates IS NULL"_s};
    QTest::newRow("descending, after")
        << int(Qt::DescendingOrder) << date << true << QStringList{rowBelow, u"q.Dates IS NULL"_s};
    QTest::newRow("ascending after NULL")
        << int(Qt::AscendingOrder) << null << true
        << QStringList{u"q.Dates IS NULL AND q.Num > :tv_a1"_s, u"q.Dates IS NOT NULL"_s};
    QTest::newRow("descending after NULL") << int(Qt::DescendingOrder) << null << true
                                           << QStringList{u"q.Dates IS NULL AND q.Num < :tv_a1"_s};
}

void TestCursorSql::keysetConditions()
{
    QFETCH(int, order);
    QFETCH(QVariant, anchor);
    QFETCH(bool, forward);
    QFETCH(QStringList, parts);
    CursorSql sql = visits(SqlEngine::SQLite);
    sql.sort = {{u"Dates"_s, Qt::SortOrder(order)}};
    const QVariantList values{anchor, 5};
    QCOMPARE(sql.partsBeyond(values, forward), parts.size());
    for (int part = 0; part < parts.size(); ++part) {
        const BoundSql seek = sql.seek(&values, forward, 0, 10, part);
        QVERIFY2(seek.text.contains(u" WHERE "_s + parts[part] + u" ORDER BY"_s),
                 qPrintable(seek.text));
    }
}

void TestCursorSql::nulCharactersAreRefused()
{
    QSqlQuery unused;
    BoundSql sql{u"SELECT :v"_s, {{u":v"_s, u"a\u0000b"_s}}};
    QString error;
    QVERIFY(!execBound(unused, sql, &error));
    QCOMPARE(error, nulCharacterMessage());
}

QTEST_GUILESS_MAIN(TestCursorSql)
#include "tst_cursorsql.moc"
