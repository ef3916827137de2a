#include "base/clock.h"
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "scheduling/bespeakform.h"
#include "settings/settings.h"

#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// The appointment list's views, clicked as a user clicks them, on both engines.
class TestBespeakForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void viewButtons();
};

void TestBespeakForm::viewButtons()
{
    UsersFixture f;
    QVERIFY(f.ready());
    Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0))); // a Wednesday
    writeSetting(Setting::WeekStart, u"0"_s);
    writeSetting(Setting::TermDays, u"7"_s);
    const QString row = u"INSERT INTO tb_Client_rc (Rc_Type, ClientName, Caption, Start, Finish) "
                        "VALUES (1, 'Acme', ?, ?, ?)"_s;
    for (const auto &[caption, start] :
         QList<std::pair<QString, QString>>{{u"今天下午"_s, u"2026-12-16 15:30:00"_s},
                                            {u"周六"_s, u"2026-12-19 10:00:00"_s},
                                            {u"下周三傍晚"_s, u"2026-12-23 18:00:00"_s},
                                            {u"上周"_s, u"2026-12-12 10:00:00"_s}})
        QVERIFY(f.exec(row, {caption, start, start}));
    QVERIFY(f.exec(u"INSERT INTO tb_Client_rc (Rc_Type, Caption, Start) VALUES "
                   "(NULL, '自己的安排', '2026-12-16 10:00:00')"_s));
    TBespeakForm list;
    QVERIFY(list.viewButton(BespeakViews::All)->isChecked());
    const auto shown = [&](BespeakViews::View view) {
        QTest::mouseClick(list.viewButton(view), Qt::LeftButton);
        QStringList captions;
        for (int r = 0; list.cursor()->ensureKnown(r); ++r)
            captions << list.cursor()->valueAt(r, u"Caption"_s).toString();
        return captions;
    };
    QCOMPARE(shown(BespeakViews::Today), QStringList{u"今天下午"_s});
    QVERIFY(list.viewButton(BespeakViews::Today)->isChecked());
    QVERIFY(!list.viewButton(BespeakViews::All)->isChecked());
    QCOMPARE(shown(BespeakViews::Tomorrow), QStringList());
    QCOMPARE(shown(BespeakViews::ThisWeek), (QStringList{u"周六"_s, u"今天下午"_s}));
    QCOMPARE(shown(BespeakViews::Upcoming),
             (QStringList{u"下周三傍晚"_s, u"周六"_s, u"今天下午"_s}));
    QCOMPARE(shown(BespeakViews::Expired), QStringList{u"上周"_s});
    QCOMPARE(shown(BespeakViews::All).size(), 4);
    // "复位" is the view of all.
    QTest::mouseClick(list.viewButton(BespeakViews::Expired), Qt::LeftButton);
    list.run(TBespeakForm::Reset);
    QVERIFY(list.viewButton(BespeakViews::All)->isChecked());
    QCOMPARE(list.cursor()->recordCount(), 4);
    saveScreenshot(&list, u"appointment-list"_s);
    Clock::reset();
}

QTEST_MAIN(TestBespeakForm)
#include "tst_bespeakform.moc"
