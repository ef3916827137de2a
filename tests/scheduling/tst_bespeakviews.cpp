#include "common/databasetest.h"
#include "scheduling/bespeakviews.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Which appointments the appointment list's time views show, on both engines.
class TestBespeakViews : public DatabaseTest
{
    Q_OBJECT

private slots:
    void weeks_data();
    void weeks();
    void boundaries_data();
    void boundaries();
    void viewsSelectAppointmentsOnly();
};

void TestBespeakViews::weeks_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // Sunday 13 December 2026 to Saturday the 19th, each way of counting.
    const QDate sunday(2026, 12, 13);
    for (int d = 0; d < 7; ++d) {
        const QDate day = sunday.addDays(d);
        const QString name = day.toString(u"ddd"_s);
        QTest::addRow("%s, Sunday first", qPrintable(name))
            << day << false << sunday << sunday.addDays(6);
        const QDate monday = d == 0 ? sunday.addDays(-6) : sunday.addDays(1);
        QTest::addRow("%s, Monday first", qPrintable(name))
            << day << true << monday << monday.addDays(6);
    }
}

void TestBespeakViews::weeks()
{
    QFETCH(QDate, today);
    QFETCH(bool, mondayFirst);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const BespeakViews::Range r =
        BespeakViews::range(BespeakViews::ThisWeek, today, mondayFirst, 7);
    QCOMPARE(r.from, first.startOfDay());
    QCOMPARE(r.until, last.addDays(1).startOfDay()); // the last day whole
}

void TestBespeakViews::boundaries_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<bool>("listed");
    const QDate today(2026, 12, 13);
    const auto at = [&](int days, int h, int m, int s = 0, int ms = 0) {
        return QDateTime(today.addDays(days), QTime(h, m, s, ms));
    };
    using namespace BespeakViews;
    QTest::newRow("today, 15:30") << int(Today) << at(0, 15, 30) << true;
    QTest::newRow("today, last moment") << int(Today) << at(0, 23, 59, 59, 500) << true;
    QTest::newRow("today, not tomorrow") << int(Today) << at(1, 0, 0) << false;
    QTest::newRow("tomorrow, first moment") << int(Tomorrow) << at(1, 0, 0) << true;
    QTest::newRow("tomorrow, not today") << int(Tomorrow) << at(0, 23, 59, 59) << false;
    QTest::newRow("upcoming, today's start") << int(Upcoming) << at(0, 0, 0) << true;
    QTest::newRow("upcoming, 18:00 on the 7th day") << int(Upcoming) << at(7, 18, 0) << true;
    QTest::newRow("upcoming, next midnight") << int(Upcoming) << at(8, 0, 0) << false;
    QTest::newRow("upcoming, yesterday") << int(Upcoming) << at(-1, 23, 59, 59) << false;
    QTest::newRow("expired, yesterday's end") << int(Expired) << at(-1, 23, 59, 59) << true;
    QTest::newRow("expired, not today 15:30") << int(Expired) << at(0, 15, 30) << false;
    QTest::newRow("all, long ago") << int(All) << QDateTime(QDate(1990, 1, 1), QTime(9, 0)) << true;
}

void TestBespeakViews::boundaries()
{
    QFETCH(int, view);
    QFETCH(QDateTime, start);
    const BespeakViews::Range r =
        BespeakViews::range(BespeakViews::View(view), QDate(2026, 12, 13), false, 7);
    const bool listed =
        (!r.from.isValid() || start >= r.from) && (!r.until.isValid() || start < r.until);
    QTEST(listed, "listed");
}

void TestBespeakViews::viewsSelectAppointmentsOnly()
{
    const QString row = u"INSERT INTO tb_Client_rc (Rc_Type, ClientName, Caption, Start, Finish) "
                        "VALUES (?, 'Acme', ?, ?, ?)"_s;
    const auto add = [&](const QVariant &type, const QString &caption, const QString &start) {
        QVERIFY(exec(row, {type, caption, start, start}));
    };
    add(1, u"today"_s, u"2026-12-13 15:30:00"_s);
    add(1, u"late tonight"_s, u"2026-12-13 23:59:59"_s);
    add(1, u"tomorrow"_s, u"2026-12-14 00:00:00"_s);
    add(1, u"last week"_s, u"2026-12-05 10:00:00"_s);
    add(QVariant(), u"my own entry"_s, u"2026-12-13 09:00:00"_s);
    const auto captions = [&](BespeakViews::View view) {
        auto c = cursor(u"select * from tb_Client_rc where Rc_Type=1"_s);
        c->setStatement(c->statement(),
                        BespeakViews::conditions(view, QDate(2026, 12, 13), false, 7));
        c->setSort({{u"Start"_s}});
        QStringList out;
        if (!c->open())
            return QStringList{c->lastError()};
        for (int r = 0; c->ensureKnown(r); ++r)
            out << c->valueAt(r, u"Caption"_s).toString();
        return out;
    };
    QCOMPARE(captions(BespeakViews::Today), (QStringList{u"today"_s, u"late tonight"_s}));
    QCOMPARE(captions(BespeakViews::Tomorrow), QStringList{u"tomorrow"_s});
    QCOMPARE(captions(BespeakViews::Expired), QStringList{u"last week"_s});
    QCOMPARE(captions(BespeakViews::ThisWeek),
             (QStringList{u"today"_s, u"late tonight"_s, u"tomorrow"_s}));
    QCOMPARE(captions(BespeakViews::All).size(), 4);
}

QTEST_GUILESS_MAIN(TestBespeakViews)
#include "tst_bespeakviews.moc"
