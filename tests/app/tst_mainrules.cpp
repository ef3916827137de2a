/*
 * Checks the main window's rules on plain widgets and pure functions. EdgeTuckAway is checked both
 * as geometry sums on a 1280-wide screen and on its timers, against a mouse position that the test
 * supplies through a lambda. ReminderQueries::weekRange is tried on every day of one week for both
 * week starts, and the two MainStatusBar clock forms are checked against fixed times. No test
 * shares state with another.
 */
#include "app/edgetuckaway.h"
#include "app/mainstatusbar.h"
#include "common/offscreenscreen.h"
#include "data/reminderqueries.h"

#include <QDialog>
#include <QScreen>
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
    void tuckAwayOnTheTimers();
    void mouseOverWhatTheWindowOwns();
    void weekRange_data();
    void weekRange();
    void clockText();
};

// Each row gives a frame rectangle, the dock that dockOf should report, and the results of
// slideAway and comeBack. At the top, y = 3 still docks and y = 4 does not. Sliding leaves 3
// pixels, so a 600-high frame goes to 3 − 600 = −597.
void TestMainRules::tuckAway_data()
{
    QTest::addColumn<QRect>("window");
    QTest::addColumn<int>("dock");
    QTest::addColumn<QRect>("slid");
    QTest::addColumn<QRect>("back");
    const int none = int(EdgeTuckAway::Dock::None), top = int(EdgeTuckAway::Dock::Top),
              right = int(EdgeTuckAway::Dock::Right);
    // Geometry, dock, after Timer22, after Timer11 with the mouse on the strip.
    QTest::newRow("free") << QRect(100, 100, 900, 600) << none << QRect(100, 100, 900, 600)
                          << QRect(100, 100, 900, 600);
    QTest::newRow("top edge") << QRect(100, 3, 900, 600) << top << QRect(100, -597, 900, 600)
                              << QRect(100, 0, 900, 600);
    // Not docked, yet slideAway still moves it up, while comeBack leaves it where it stood.
    QTest::newRow("just below the top")
        << QRect(100, 4, 900, 600) << none << QRect(100, -597, 900, 600) << QRect(100, 4, 900, 600);
    QTest::newRow("tucked at the top") << QRect(100, -597, 900, 600) << top
                                       << QRect(100, -597, 900, 600) << QRect(100, 0, 900, 600);
    // A top-docked frame past the right edge is pulled in as it slides: 1280 − 900 = 380.
    QTest::newRow("top, past the right edge")
        << QRect(500, 0, 900, 600) << top << QRect(380, -597, 900, 600) << QRect(500, 0, 900, 600);
    // Docked right when the right edge reaches the screen edge: 380 + 900 = 1280. Sliding leaves 4
    // pixels, at 1280 − 4 = 1276.
    QTest::newRow("right edge") << QRect(380, 200, 900, 600) << right << QRect(1276, 200, 900, 600)
                                << QRect(380, 200, 900, 600);
    QTest::newRow("tucked at the right") << QRect(1276, 200, 900, 600) << right
                                         << QRect(1276, 200, 900, 600) << QRect(380, 200, 900, 600);
    // At 370 the right edge is 1270: not docked, but slideAway still moves it. At 350, with its
    // right edge at 1250, nothing moves.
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

void TestMainRules::tuckAwayOnTheTimers()
{
    QWidget window;
    window.setObjectName(u"MainForm"_s);
    window.setGeometry(300, 0, 400, 300);
    QPoint mouse(1500, 900); // nowhere near the window
    // The lambda reads mouse by reference, so each assignment below changes the position the
    // tuck-away sees on its next tick.
    EdgeTuckAway tuck(&window, [&mouse] { return mouse; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const int height = window.frameGeometry().height();
    const int screenWidth = window.screen()->geometry().width();

    // Docked at the top: it slides up within a few ticks, a 3-pixel strip left.
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().top(), 3 - height, 1000);
    QVERIFY(tuck.isSliding());
    // Remembered where it comes back to, frame or not.
    QCOMPARE(tuck.restingGeometry().topLeft() - window.geometry().topLeft(), QPoint(0, height - 3));
    mouse = QPoint(window.frameGeometry().left() + 10, 1); // on the strip
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().top(), 0, 1000);
    QVERIFY(!tuck.isSliding());

    // Pushed past the right edge: a 4-pixel strip, and back along the edge.
    window.move(screenWidth - 300, 200);
    mouse = QPoint(10, 900);
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().left(), screenWidth - 4, 1000);
    QCOMPARE(window.frameGeometry().top(), 200);
    QCOMPARE(tuck.restingGeometry().topLeft() - window.geometry().topLeft(),
             QPoint(4 - window.frameGeometry().width(), 0));
    mouse = QPoint(screenWidth - 2, 300);
    QTRY_COMPARE_WITH_TIMEOUT(window.frameGeometry().left(),
                              screenWidth - window.frameGeometry().width(), 1000);

    // Away from the edges nothing moves.
    window.move(300, 200);
    mouse = QPoint(10, 900);
    // Waits across several ticks to show that a free window is never moved.
    QTest::qWait(300);
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(300, 200));
    QVERIFY(!tuck.isSliding());
}

void TestMainRules::mouseOverWhatTheWindowOwns()
{
    QWidget window;
    window.setObjectName(u"MainForm"_s);
    window.setGeometry(300, 200, 400, 300);
    auto *list = new QWidget(&window);
    list->setGeometry(50, 50, 200, 100);
    QDialog dialog(&window);
    dialog.setGeometry(1000, 600, 200, 100);
    QWidget stranger;
    stranger.setObjectName(u"Stranger"_s);
    stranger.setGeometry(1300, 200, 200, 100);
    window.show();
    dialog.show();
    stranger.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(QTest::qWaitForWindowExposed(&stranger));
    // A point over a child widget or over an owned dialog gives the main window's name. An unowned
    // window gives its own name, and empty space gives an empty string.
    QCOMPARE(EdgeTuckAway::TopWindowNameAt(window.mapToGlobal(QPoint(60, 60))), u"MainForm"_s);
    QCOMPARE(EdgeTuckAway::TopWindowNameAt(dialog.mapToGlobal(QPoint(10, 10))), u"MainForm"_s);
    QCOMPARE(EdgeTuckAway::TopWindowNameAt(stranger.mapToGlobal(QPoint(10, 10))), u"Stranger"_s);
    QCOMPARE(EdgeTuckAway::TopWindowNameAt(QPoint(5, 1000)), QString());
}

void TestMainRules::weekRange_data()
{
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("mondayFirst");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // The week of Sunday 13 December 2026 to Saturday 19 December.
    const QDate sunday(2026, 12, 13);
    // Every day of one week, each tried with both week starts.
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
    // The range runs from midnight on the first day to 23:59:59 on the last.
    QCOMPARE(range.start.time(), QTime(0, 0));
    QCOMPARE(range.end.time(), QTime(23, 59, 59));
    // 18:00 on the last day is inside; 00:00 of the next day is not.
    const QDateTime evening(range.end.date(), QTime(18, 0));
    QVERIFY(evening >= range.start && evening <= range.end);
    QVERIFY(range.end.date().addDays(1).startOfDay() > range.end);
}

void TestMainRules::clockText()
{
    const QDateTime sunday(QDate(2026, 12, 13), QTime(9, 5, 7));
    // Hours, minutes and seconds are zero-padded in both forms, and the compact form leaves out
    // the year.
    QCOMPARE(MainStatusBar::clockText(sunday), u"2026年12月13日 星期日 09:05:07"_s);
    QCOMPARE(MainStatusBar::compactClockText(sunday), u"12月13日 周日 09:05:07"_s);
    QCOMPARE(MainStatusBar::compactClockText(QDateTime(QDate(2027, 3, 1), QTime(23, 0))),
             u"3月1日 周一 23:00:00"_s);
}

TAVREL_TEST_MAIN_ON_DESKTOP_SCREEN(TestMainRules)
#include "tst_mainrules.moc"
