#include "app/edgetuckaway.h"
#include "app/mainstatusbar.h"
#include "data/reminderqueries.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Rules of the main window that need no database: the edge tuck-away, the
// week range and the clock pane.
class TestMainRules : public QObject
{
    Q_OBJECT

private slots:
    void tuckAway_data();
    void tuckAway();
    void weekRange_data();
    void weekRange();
    void clockText();
};

void TestMainRules::tuckAway_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("dock");
    QTest::addColumn<QRect>("slid");
    QTest::addColumn<QRect>("back");
    const int sw = 1280;
    Q_UNUSED(sw);
    const int none = int(EdgeTuckAway::Dock::None), top = int(EdgeTuckAway::Dock::Top),
              right = int(EdgeTuckAway::Dock::Right);
    // Geometry, dock, after Timer22, after Timer11 with the mouse on the strip.
    QTest::newRow("free") << QRect(100, 100, 900, 600) << none << QRect(100, 100, 900, 600)
                          << QRect(100, 100, 900, 600);
    QTest::newRow("top edge") << QRect(100, 3, 900, 600) << top << QRect(100, -597, 900, 600)
                              << QRect(100, 0, 900, 600);
    QTest::newRow("just below the top")
        << QRect(100, 4, 900, 600) << none << QRect(100, -597, 900, 600) << QRect(100, 4, 900, 600);
    QTest::newRow("tucked at the top") << QRect(100, -597, 900, 600) << top
                                       << QRect(100, -597, 900, 600) << QRect(100, 0, 900, 600);
    QTest::newRow("top, past the right edge")
        << QRect(500, 0, 900, 600) << top << QRect(380, -597, 900, 600) << QRect(500, 0, 900, 600);
    QTest::newRow("right edge") << QRect(380, 200, 900, 600) << right << QRect(1276, 200, 900, 600)
                                << QRect(380, 200, 900, 600);
    QTest::newRow("tucked at the right") << QRect(1276, 200, 900, 600) << right
                                         << QRect(1276, 200, 900, 600) << QRect(380, 200, 900, 600);
    QTest::newRow("near the right") << QRect(370, 200, 900, 600) << none
                                    << QRect(1276, 200, 900, 600) << QRect(370, 200, 900, 600);
    QTest::newRow("far from the right") << QRect(350, 200, 900, 600) << none
                                        << QRect(350, 200, 900, 600) << QRect(350, 200, 900, 600);
}

void TestMainRules::tuckAway()
{
    QFETCH(QRect, window);
    const int screenWidth = 1280;
    QTEST(int(EdgeTuckAway::dockOf(window, screenWidth)), "dock");
    QTEST(EdgeTuckAway::slideAway(window, screenWidth), "slid");
    QTEST(EdgeTuckAway::comeBack(window, screenWidth), "back");
}

void TestMainRules::weekRange_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // The week of Sunday 13 December 2026 to Saturday 19 December.
    const QDate sunday(2026, 12, 13);
    for (int i = 0; i < 7; ++i) {
        const QDate day = sunday.addDays(i);
        QTest::addRow("sunday-first %s", qPrintable(day.toString(u"ddd"_s)))
            << day << false << sunday << sunday.addDays(6);
        // Monday-first: Monday 14 to Sunday 20, and the Sunday 13 closes the week before.
        const QDate monday = i == 0 ? QDate(2026, 12, 7) : QDate(2026, 12, 14);
        QTest::addRow("monday-first %s", qPrintable(day.toString(u"ddd"_s)))
            << day << true << monday << monday.addDays(6);
    }
}

void TestMainRules::weekRange()
{
    QFETCH(QDate, day);
    QFETCH(bool, mondayFirst);
    const ReminderQueries::DateRange range = ReminderQueries::weekRange(day, mondayFirst);
    QTEST(range.start.date(), "first");
    QTEST(range.end.date(), "last");
    QCOMPARE(range.start.time(), QTime(0, 0));
    QCOMPARE(range.end.time(), QTime(23, 59, 59));
    // 18:00 on the last day is inside; 00:00 of the next day is not.
    const QDateTime evening(range.end.date(), QTime(18, 0));
    QVERIFY(evening >= range.start && evening <= range.end);
    QVERIFY(range.end.date().addDays(1).startOfDay() > range.end);
}

void TestMainRules::clockText()
{
    QCOMPARE(MainStatusBar::clockText(QDateTime(QDate(2026, 12, 13), QTime(9, 5, 7))),
             u"2026年12月13日 星期日 09:05:07"_s);
}

QTEST_MAIN(TestMainRules)
#include "tst_mainrules.moc"
