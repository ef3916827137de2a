#include "reports/reportlayout.h"
#include "reports/reportpages.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Pages worked out from row counts alone: equal records by arithmetic, a
// report with detail rows by their counts; a record never split where it
// fits on a page, a taller one carried over. Also the layouts' fields as
// spreadsheet columns.
class TestReportPages : public QObject
{
    Q_OBJECT

private slots:
    void equalRecordsByArithmetic_data();
    void equalRecordsByArithmetic();
    void millionsOfRecordsWithoutLayingOut();
    void ordersStayWholeWhereTheyFit();
    void orderTallerThanAPageGoesOn();
    void layoutsAsTheyArePrinted();
};

namespace {
// Every place from the first page's start to the last page's end, in order,
// each on exactly one page.
void checkContiguous(const ReportPages &pages, int records)
{
    QCOMPARE(pages.start(0), ReportPages::Place{});
    for (int p = 0; p + 1 < pages.count(); ++p)
        QCOMPARE(pages.end(p), pages.start(p + 1));
    QCOMPARE(pages.end(pages.count() - 1), (ReportPages::Place{records, 0}));
}
} // namespace

void TestReportPages::equalRecordsByArithmetic_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("records");
    for (const QString &name : ReportLayouts::names()) {
        if (name == u"SELL"_s)
            continue;
        for (int records : {1, 5, 6, 7, 1000}) {
            const QByteArray tag = (name + u' ' + QString::number(records)).toUtf8();
            QTest::newRow(tag.constData()) << name << records;
        }
    }
}

void TestReportPages::equalRecordsByArithmetic()
{
    QFETCH(QString, layout);
    QFETCH(int, records);
    const ReportLayout l = ReportLayouts::byName(layout);
    const qreal body = 650;
    ReportPages pages;
    pages.paginate(l, body, records);
    const int per = pages.recordsPerPage();
    QVERIFY(per >= 1);
    // As many as fit, and no more.
    const qreal gap = l.table ? 0 : ReportMetrics::RecordGap;
    const qreal record = ReportMetrics::rowsHeight(l.master) + gap;
    QVERIFY(per * record - gap <= body);
    QVERIFY((per + 1) * record - gap > body);
    QCOMPARE(pages.count(), (records + per - 1) / per);
    checkContiguous(pages, records);
    QCOMPARE(pages.pageOf(records - 1), pages.count() - 1);
    QCOMPARE(pages.pageOf(qMin(records - 1, per)), records > per ? 1 : 0);
}

void TestReportPages::millionsOfRecordsWithoutLayingOut()
{
    // Five million visits: the count is known at once, and any page's first
    // record with it.
    ReportPages pages;
    pages.paginate(ReportLayouts::byName(u"Visit"_s), 650, 5'000'000);
    const int per = pages.recordsPerPage();
    QCOMPARE(pages.count(), (5'000'000 + per - 1) / per);
    QCOMPARE(pages.start(pages.count() - 1).record, (pages.count() - 1) * per);
    QCOMPARE(pages.end(pages.count() - 1).record, 5'000'000);
}

void TestReportPages::ordersStayWholeWhereTheyFit()
{
    const ReportLayout sell = ReportLayouts::byName(u"SELL"_s);
    const QList<int> lines{1, 3, 2, 8, 0, 5, 4, 1, 6, 2, 3, 7, 1, 1, 9};
    ReportPages pages;
    pages.paginate(sell, 650, int(lines.size()), [&lines](int r) { return lines[r]; });
    QVERIFY(pages.count() > 1);
    for (int p = 0; p < pages.count(); ++p)
        QCOMPARE(pages.start(p).part, 0); // every page starts with a whole order
    checkContiguous(pages, int(lines.size()));
}

void TestReportPages::orderTallerThanAPageGoesOn()
{
    using namespace ReportMetrics;
    const ReportLayout sell = ReportLayouts::byName(u"SELL"_s);
    const qreal body = 650;
    const QList<int> lines{2, 80, 1};
    ReportPages pages;
    pages.paginate(sell, body, int(lines.size()), [&lines](int r) { return lines[r]; });
    checkContiguous(pages, int(lines.size()));
    // The long order starts on a page of its own and goes on over the next
    // ones, each as full as it can be under the repeated detail header.
    QCOMPARE(pages.start(1), (ReportPages::Place{1, 0}));
    const qreal line = rowsHeight(sell.detail);
    const int first = int((body - rowsHeight(sell.master) - rowsHeight(sell.detailHeader)) / line);
    const int next = int((body - rowsHeight(sell.detailHeader)) / line);
    QCOMPARE(pages.start(2), (ReportPages::Place{1, 1 + first}));
    QCOMPARE(pages.start(3), (ReportPages::Place{1, 1 + first + next}));
    // The next order begins on a fresh page.
    QCOMPARE(pages.start(pages.count() - 1).record, 2);
    QCOMPARE(pages.pageOf(0), 0);
    QCOMPARE(pages.pageOf(1), 1);
    QCOMPARE(pages.pageOf(2), pages.count() - 1);
}

void TestReportPages::layoutsAsTheyArePrinted()
{
    // The labels of the print-outs, as the spreadsheet's captions.
    QStringList captions;
    for (const ReportCell &f : ReportLayouts::byName(u"LinkMan"_s).masterFields())
        captions << f.text;
    QCOMPARE(captions.mid(0, 4), (QStringList{u"姓名"_s, u"所属公司"_s, u"主联系人"_s, u"职务"_s}));
    QVERIFY(captions.contains(u"移动电话"_s));
    captions.clear();
    for (const ReportCell &f : ReportLayouts::byName(u"LOG"_s).masterFields())
        captions << f.text;
    QCOMPARE(captions, (QStringList{u"用户名"_s, u"登陆时间"_s, u"退出时间"_s}));
    QVERIFY(ReportLayouts::byName(u"nothing"_s).master.isEmpty());
    // Every cell lies inside the nine columns.
    for (const QString &name : ReportLayouts::names()) {
        const ReportLayout l = ReportLayouts::byName(name);
        QCOMPARE(l.name, name);
        for (const auto *band :
             {&l.columnHeadings, &l.master, &l.detailHeader, &l.detail, &l.footer})
            for (const ReportRow &r : *band)
                for (const ReportCell &c : r.cells)
                    QVERIFY2(1 <= c.first && c.first <= c.last && c.last <= 9, qPrintable(name));
    }
}

QTEST_APPLESS_MAIN(TestReportPages)
#include "tst_reportpages.moc"
