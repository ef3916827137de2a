#include "scheduling/recurrence.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Series stored as iCalendar rules, expanded as the calendar reads them.
class TestRecurrence : public QObject
{
    Q_OBJECT

private slots:
    void patternRoundTrip_data();
    void patternRoundTrip();
    void expansion_data();
    void expansion();
    void jumpingAheadFindsWhatWalkingFinds();
    void exceptionsAndIndexes();
    void brokenRulesAreRefused();
};

using Pattern = Recurrence::Pattern;
Q_DECLARE_METATYPE(Recurrence::Pattern)

static QDateTime at(int y, int m, int d, int h = 9, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

void TestRecurrence::patternRoundTrip_data()
{
    QTest::addColumn<Pattern>("pattern");
    QTest::addColumn<QString>("rule");
    QTest::newRow("daily, count") << Pattern{Recurrence::Daily, 1, {}, 30, {}}
                                  << u"FREQ=DAILY;COUNT=30"_s;
    QTest::newRow("weekly on three days, until")
        << Pattern{Recurrence::Weekly, 2, {5, 1, 3}, 0, QDate(2027, 6, 30)}
        << u"FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE,FR;UNTIL=20270630T235959"_s;
    QTest::newRow("weekly on Sunday")
        << Pattern{Recurrence::Weekly, 1, {7}, 0, {}} << u"FREQ=WEEKLY;BYDAY=SU"_s;
    QTest::newRow("monthly") << Pattern{Recurrence::Monthly, 3, {}, 0, {}}
                             << u"FREQ=MONTHLY;INTERVAL=3"_s;
    QTest::newRow("yearly") << Pattern{Recurrence::Yearly, 1, {}, 5, {}}
                            << u"FREQ=YEARLY;COUNT=5"_s;
}

void TestRecurrence::patternRoundTrip()
{
    QFETCH(Pattern, pattern);
    QFETCH(QString, rule);
    Recurrence r = Recurrence::fromPattern(pattern);
    QCOMPARE(r.rule(), rule);
    r.addException(at(2026, 12, 14));
    Recurrence back;
    QVERIFY(Recurrence::parse(r.toInfo(), &back));
    Pattern expected = pattern;
    std::sort(expected.weekDays.begin(), expected.weekDays.end());
    QCOMPARE(back.pattern(), expected);
    QCOMPARE(back.exceptions(), QList<QDateTime>{at(2026, 12, 14)});
}

void TestRecurrence::expansion_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QDateTime>("first");
    QTest::addColumn<int>("minutes");
    QTest::addColumn<QDateTime>("from");
    QTest::addColumn<QDateTime>("until");
    QTest::addColumn<QList<QDateTime>>("starts");
    QTest::addColumn<QDateTime>("last");

    QTest::newRow("daily, three times")
        << u"FREQ=DAILY;COUNT=3"_s << at(2026, 12, 1) << 60 << at(2026, 11, 1, 0)
        << at(2027, 1, 1, 0) << QList<QDateTime>{at(2026, 12, 1), at(2026, 12, 2), at(2026, 12, 3)}
        << at(2026, 12, 3);
    QTest::newRow("weekly Monday and Wednesday, until a day")
        << u"FREQ=WEEKLY;BYDAY=MO,WE;UNTIL=20261216T235959"_s << at(2026, 12, 7, 10) << 30
        << at(2026, 12, 1, 0) << at(2027, 1, 1, 0)
        << QList<QDateTime>{at(2026, 12, 7, 10), at(2026, 12, 9, 10), at(2026, 12, 14, 10),
                            at(2026, 12, 16, 10)}
        << at(2026, 12, 16, 10);
    QTest::newRow("monthly on the 31st, months without one skipped")
        << u"FREQ=MONTHLY"_s << at(2020, 1, 31) << 60 << at(2026, 1, 1, 0) << at(2026, 4, 1, 0)
        << QList<QDateTime>{at(2026, 1, 31), at(2026, 3, 31)} << QDateTime();
    QTest::newRow("yearly, years later")
        << u"FREQ=YEARLY"_s << at(2017, 3, 5) << 60 << at(2026, 1, 1, 0) << at(2027, 1, 1, 0)
        << QList<QDateTime>{at(2026, 3, 5)} << QDateTime();
    // Started the evening before, still running at midnight.
    QTest::newRow("reaching into the range from the day before")
        << u"FREQ=DAILY"_s << at(2026, 12, 1, 23) << 120 << at(2026, 12, 10, 0)
        << at(2026, 12, 11, 0) << QList<QDateTime>{at(2026, 12, 9, 23), at(2026, 12, 10, 23)}
        << QDateTime();
    QTest::newRow("an occurrence ending where the range starts is out")
        << u"FREQ=DAILY;COUNT=2"_s << at(2026, 12, 1, 8) << 60 << at(2026, 12, 1, 9)
        << at(2026, 12, 2, 0) << QList<QDateTime>{} << at(2026, 12, 2, 8);
}

void TestRecurrence::expansion()
{
    QFETCH(QString, rule);
    QFETCH(QDateTime, first);
    QFETCH(int, minutes);
    QFETCH(QDateTime, from);
    QFETCH(QDateTime, until);
    QFETCH(QList<QDateTime>, starts);
    QFETCH(QDateTime, last);
    Recurrence r;
    QVERIFY(Recurrence::parse(u"RRULE:"_s + rule, &r));
    QCOMPARE(r.occurrences(first, minutes * 60, from, until), starts);
    QCOMPARE(r.lastStart(first), last);
}

void TestRecurrence::jumpingAheadFindsWhatWalkingFinds()
{
    // A view years after a series began does not walk from its start; what
    // it finds must be what the walk finds.
    const QDateTime first = at(2019, 1, 8, 7, 30); // a Tuesday
    const QDateTime from = at(2025, 11, 17, 0), until = at(2025, 12, 29, 0);
    for (const QString &rule :
         {u"FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH"_s, u"FREQ=WEEKLY;BYDAY=MO,WE,SA"_s,
          u"FREQ=MONTHLY;INTERVAL=2"_s, u"FREQ=DAILY;INTERVAL=3"_s, u"FREQ=YEARLY"_s}) {
        Recurrence r;
        QVERIFY(Recurrence::parse(u"RRULE:"_s + rule, &r));
        QList<QDateTime> walked;
        for (const QDateTime &t : r.occurrences(first, 3600, first, until)) {
            if (t.addSecs(3600) > from)
                walked << t;
        }
        QCOMPARE(r.occurrences(first, 3600, from, until), walked);
    }
}

void TestRecurrence::exceptionsAndIndexes()
{
    Recurrence r;
    QVERIFY(Recurrence::parse(u"RRULE:FREQ=DAILY;COUNT=5\nEXDATE:20261202T090000"_s, &r));
    r.addException(at(2026, 12, 4));
    r.addException(at(2026, 12, 4)); // once is enough
    QCOMPARE(r.exceptions().size(), 2);
    QCOMPARE(r.occurrences(at(2026, 12, 1), 3600, at(2026, 12, 1, 0), at(2026, 12, 31, 0)),
             (QList<QDateTime>{at(2026, 12, 1), at(2026, 12, 3), at(2026, 12, 5)}));
    // The place in the series counts the occurrences taken out too.
    QCOMPARE(r.indexOf(at(2026, 12, 1), at(2026, 12, 3)), 2);
    QCOMPARE(r.indexOf(at(2026, 12, 1), at(2026, 12, 3, 10)), -1);
    QCOMPARE(r.lastStart(at(2026, 12, 1)), at(2026, 12, 5));
}

void TestRecurrence::brokenRulesAreRefused()
{
    Recurrence r;
    for (const QString &info : {QString(), u"RRULE:"_s, u"RRULE:FREQ=SOMETIMES"_s,
                                u"EXDATE:20261202T090000"_s, u"garbage"_s})
        QVERIFY2(!Recurrence::parse(info, &r), qPrintable(info));
}

QTEST_APPLESS_MAIN(TestRecurrence)
#include "tst_recurrence.moc"
