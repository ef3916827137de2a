#include "base/clock.h"
#include "common/driving.h"
#include "common/screenshots.h"
#include "common/usersfixture.h"
#include "customers/clientlistform.h"
#include "data/reminderqueries.h"
#include "scheduling/bespeakform.h"
#include "scheduling/calendarview.h"
#include "scheduling/eventdialog.h"
#include "scheduling/recurrence.h"
#include "scheduling/reminderform.h"
#include "scheduling/workschedulerform.h"
#include "settings/settings.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The work scheduler on both engines: entries made, dragged, repeated and
// reminded of as a user does it, and today's calls.
class TestWorkScheduler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
            QSKIP(qPrintable(why));
    }
    void init();
    void cleanup();

    void toolbarSwitchesViews();
    void entryMadeInTheCalendarIsTheUsersOwn();
    void draggingAnAppointmentMovesItAndItsReminder();
    void resizingChangesTheFinish();
    void changesMadeElsewhereShowAndStay();
    void seriesAreExpandedAndOccurrencesChangedAlone();
    void deletingAnOccurrenceOrTheSeries();
    void remindersPopUpOnceAndStayDismissed();
    void reminderMessagesCanBeTurnedOff();
    void todaysCallsOpenTheClientList();

private:
    int count(const QString &sql, const QVariantList &values = {})
    {
        return m_f->scalar(sql, values).toInt();
    }
    QDateTime stored(const QString &column, const QString &caption)
    {
        return m_f
            ->scalar(u"SELECT %1 FROM tb_Client_rc WHERE Caption = ?"_s.arg(column), {caption})
            .toDateTime();
    }
    std::unique_ptr<TWorkSchedulerForm> openScheduler()
    {
        auto form = std::make_unique<TWorkSchedulerForm>();
        form->resize(1100, 700);
        form->show();
        QTest::qWait(1); // the reminders look once the window shows
        return form;
    }
    // Drags with the left button from one point of the calendar to another.
    static void drag(CalendarView *view, QPoint from, QPoint to)
    {
        QWidget *port = view->viewport();
        QTest::mousePress(port, Qt::LeftButton, {}, from);
        const QPoint step = (to - from) / 4;
        for (int i = 1; i <= 4; ++i)
            QTest::mouseMove(port, i == 4 ? to : from + step * i);
        QTest::mouseRelease(port, Qt::LeftButton, {}, to);
    }
    static CalendarEvent makeSeries(const QString &caption, const QDateTime &start, int minutes,
                                    const Recurrence::Pattern &pattern)
    {
        CalendarEvent e;
        e.caption = caption;
        e.start = start;
        e.finish = start.addSecs(minutes * 60);
        e.type = CalendarEvent::Series;
        e.recurrenceInfo = Recurrence::fromPattern(pattern).toInfo();
        return e;
    }
    int eventIndex(CalendarView *view, const QString &caption)
    {
        for (int i = 0; i < view->events().size(); ++i) {
            if (view->events()[i].caption == caption)
                return i;
        }
        return -1;
    }

    std::unique_ptr<UsersFixture> m_f;
};

void TestWorkScheduler::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    m_f->dm().setCurrentUserName(u"zhang"_s);
    writeSetting(Setting::WeekStart, u"1"_s); // Monday first
    writeSetting(Setting::Information, u"0"_s);
    Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 0))); // a Wednesday
    QVERIFY(ReminderQueries::openTodaysLists(m_f->dm(), u"zhang"_s, Clock::today()));
    TWorkSchedulerForm::runEventDialog = [](EventDialog &d) { return d.exec(); };
}

void TestWorkScheduler::cleanup()
{
    TWorkSchedulerForm::showClientList = nullptr;
    m_f.reset();
    Clock::reset();
}

void TestWorkScheduler::toolbarSwitchesViews()
{
    QVERIFY(m_f->exec(u"INSERT INTO tb_Client_rc (UserName, Caption, Start, Finish, Options, "
                      "LabelColor) VALUES ('zhang', '年会筹备', '2026-12-07 09:00:00', "
                      "'2026-12-09 18:00:00', 0, 8689404), ('zhang', '出差上海', "
                      "'2026-12-21 00:00:00', '2026-12-23 00:00:00', 1, 14737632), ('zhang', "
                      "'季度盘点', '2026-03-02 14:00:00', '2026-03-02 16:00:00', 0, NULL)"_s));
    auto form = openScheduler();
    CalendarView *view = form->Scheduler();
    QCOMPARE(view->objectName(), u"Scheduler"_s);
    QCOMPARE(view->mode(), CalendarView::Mode::Day);
    const QStringList captions{u"今日"_s, u"天"_s, u"工作周"_s, u"周"_s, u"年"_s};
    for (const QString &caption : captions)
        QVERIFY2(form->button(caption), qPrintable(caption));

    QTest::mouseClick(form->button(u"工作周"_s), Qt::LeftButton);
    // Several weeks in rows, not five working days.
    QCOMPARE(view->mode(), CalendarView::Mode::MultiWeek);
    QVERIFY(view->firstVisibleDay().daysTo(view->lastVisibleDay()) >= 27);
    QCOMPARE(view->firstVisibleDay().dayOfWeek(), 1);
    QVERIFY(!view->eventRect(0).isEmpty());
    saveScreenshot(form.get(), u"work-scheduler-weeks"_s);
    QTest::mouseClick(form->button(u"周"_s), Qt::LeftButton);
    QCOMPARE(view->mode(), CalendarView::Mode::Week);
    QCOMPARE(view->firstVisibleDay(), QDate(2026, 12, 14));
    QCOMPARE(view->lastVisibleDay(), QDate(2026, 12, 20));
    QTest::mouseClick(form->button(u"年"_s), Qt::LeftButton);
    QCOMPARE(view->mode(), CalendarView::Mode::Year);
    QCOMPARE(view->firstVisibleDay(), QDate(2026, 1, 1));
    QVERIFY(view->isBusyDay(QDate(2026, 3, 2)));
    QVERIFY(view->isBusyDay(QDate(2026, 12, 22)));
    QVERIFY(!view->isBusyDay(QDate(2026, 12, 23))); // the all-day entry ended at its midnight
    saveScreenshot(form.get(), u"work-scheduler-year"_s);

    // "今日" selects today and brings it into view.
    view->selectDays(QDate(2025, 3, 3), QDate(2025, 3, 3));
    QCOMPARE(view->firstVisibleDay(), QDate(2025, 1, 1));
    QTest::mouseClick(form->button(u"今日"_s), Qt::LeftButton);
    QCOMPARE(view->firstVisibleDay(), QDate(2026, 1, 1));
    QCOMPARE(view->selectionStart(), QDate(2026, 12, 16).startOfDay());
    QCOMPARE(view->selectionFinish(), QDate(2026, 12, 17).startOfDay());
    QTest::mouseClick(form->button(u"天"_s), Qt::LeftButton);
    QCOMPARE(view->mode(), CalendarView::Mode::Day);
    QCOMPARE(view->firstVisibleDay(), QDate(2026, 12, 16));
}

void TestWorkScheduler::entryMadeInTheCalendarIsTheUsersOwn()
{
    TBespeakForm appointments; // the list of client appointments
    auto form = openScheduler();
    CalendarView *view = form->Scheduler();
    TWorkSchedulerForm::runEventDialog = [](EventDialog &d) {
        d.show();
        typeInto(d.findChild<QLineEdit *>(u"Subject"_s), u"周会"_s);
        typeInto(d.findChild<QLineEdit *>(u"EventLocation"_s), u"三楼"_s);
        saveScreenshot(&d, u"work-scheduler-entry"_s);
        QTest::mouseClick(d.findChild<QPushButton *>(u"OKButton"_s), Qt::LeftButton);
        return d.result();
    };
    // A double click in the time grid at 10:00 makes a half-hour entry there.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {},
                       view->pointFor(QDateTime(QDate(2026, 12, 16), QTime(10, 5))));
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc WHERE Caption = '周会' AND "
                   "UserName = 'zhang' AND Rc_Type IS NULL AND Location = '三楼'"_s),
             1);
    QCOMPARE(stored(u"Start"_s, u"周会"_s), QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    QCOMPARE(stored(u"Finish"_s, u"周会"_s), QDateTime(QDate(2026, 12, 16), QTime(10, 30)));
    // A reminder 15 minutes ahead, as the dialog offers it.
    QCOMPARE(stored(u"ReminderDate"_s, u"周会"_s), QDateTime(QDate(2026, 12, 16), QTime(9, 45)));
    QVERIFY(eventIndex(view, u"周会"_s) >= 0);
    QVERIFY(!view->eventRect(eventIndex(view, u"周会"_s)).isEmpty());
    QCOMPARE(appointments.cursor()->recordCount(), 0);
    saveScreenshot(form.get(), u"work-scheduler-day"_s);
}

void TestWorkScheduler::draggingAnAppointmentMovesItAndItsReminder()
{
    QVERIFY(
        m_f->exec(u"INSERT INTO tb_Client_rc (Rc_Type, UserName, ClientName, Caption, Start, "
                  "Finish, Options, ReminderDate, ReminderMinutes) VALUES (1, 'zhang', "
                  "'Acme', '【客户预约】看样', '2026-12-16 10:00:00', '2026-12-16 11:00:00', 4, "
                  "'2026-12-16 10:00:00', 10)"_s));
    TBespeakForm appointments;
    auto form = openScheduler();
    CalendarView *view = form->Scheduler();
    QTest::mouseClick(form->button(u"周"_s), Qt::LeftButton);
    const int index = eventIndex(view, u"【客户预约】看样"_s);
    QVERIFY(index >= 0);
    const QRect r = view->eventRect(index);
    // One day on and an hour later.
    const QPoint grab = r.center();
    const QPoint to =
        grab + QPoint(view->pointFor(QDateTime(QDate(2026, 12, 17), QTime(10, 0))).x() -
                          view->pointFor(QDateTime(QDate(2026, 12, 16), QTime(10, 0))).x(),
                      view->pointFor(QDateTime(QDate(2026, 12, 16), QTime(11, 0))).y() -
                          view->pointFor(QDateTime(QDate(2026, 12, 16), QTime(10, 0))).y());
    drag(view, grab, to);
    const QString caption = u"【客户预约】看样"_s;
    QCOMPARE(stored(u"Start"_s, caption), QDateTime(QDate(2026, 12, 17), QTime(11, 0)));
    QCOMPARE(stored(u"Finish"_s, caption), QDateTime(QDate(2026, 12, 17), QTime(12, 0)));
    QCOMPARE(stored(u"ReminderDate"_s, caption), QDateTime(QDate(2026, 12, 17), QTime(11, 0)));
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc WHERE Rc_Type = 1"_s), 1);
    // The appointment list shows the new time at once.
    QCOMPARE(appointments.cursor()->valueAt(0, u"Start"_s).toDateTime(),
             QDateTime(QDate(2026, 12, 17), QTime(11, 0)));
    QCOMPARE(view->events().at(eventIndex(view, caption)).start,
             QDateTime(QDate(2026, 12, 17), QTime(11, 0)));
    saveScreenshot(form.get(), u"work-scheduler-week"_s);
}

void TestWorkScheduler::resizingChangesTheFinish()
{
    QVERIFY(m_f->exec(u"INSERT INTO tb_Client_rc (Rc_Type, UserName, Caption, Start, Finish) "
                      "VALUES (NULL, 'zhang', '写报告', '2026-12-16 13:00:00', "
                      "'2026-12-16 14:00:00')"_s));
    auto form = openScheduler();
    CalendarView *view = form->Scheduler();
    const int index = eventIndex(view, u"写报告"_s);
    QVERIFY(index >= 0);
    const QRect r = view->eventRect(index);
    const QPoint edge(r.center().x(), r.bottom() - 1);
    const int hour = view->pointFor(QDateTime(QDate(2026, 12, 16), QTime(15, 0))).y() -
                     view->pointFor(QDateTime(QDate(2026, 12, 16), QTime(14, 0))).y();
    drag(view, edge, edge + QPoint(0, hour + hour / 2));
    QCOMPARE(stored(u"Start"_s, u"写报告"_s), QDateTime(QDate(2026, 12, 16), QTime(13, 0)));
    QCOMPARE(stored(u"Finish"_s, u"写报告"_s), QDateTime(QDate(2026, 12, 16), QTime(15, 30)));
}

void TestWorkScheduler::changesMadeElsewhereShowAndStay()
{
    QVERIFY(m_f->exec(u"INSERT INTO tb_Client_rc (Rc_Type, UserName, ClientName, Caption, Start, "
                      "Finish, Options, ReminderDate, ReminderMinutes) VALUES (1, 'zhang', "
                      "'Acme', '看样', '2026-12-16 10:00:00', '2026-12-16 11:00:00', 4 | 8, "
                      "'2026-12-16 08:00:00', 10)"_s));
    auto form = openScheduler();
    CalendarView *view = form->Scheduler();
    QCOMPARE(view->events().size(), 1);
    // The appointment editor saves through the scheduler cursor: the
    // calendar follows.
    SharedCursor *entries = m_f->dm().Ado_DsRc1;
    QVERIFY(entries->requery());
    QVERIFY(entries->locate(u"Caption"_s, u"看样"_s));
    QVERIFY(entries->setValue(u"Caption"_s, u"看样品"_s) && entries->post());
    QTRY_COMPARE(view->events().value(0).caption, u"看样品"_s);
    // Another workstation adds a note; dragging what the calendar shows
    // moves the times and keeps the note.
    QVERIFY(m_f->exec(u"UPDATE tb_Client_rc SET Message = '带合同'"_s));
    const CalendarEvent shown = view->events()[0];
    QVERIFY(form->store().move(shown, shown.start.addSecs(3600), shown.finish.addSecs(3600)));
    QCOMPARE(m_f->scalar(u"SELECT Message FROM tb_Client_rc"_s).toString(), u"带合同"_s);
    QCOMPARE(stored(u"Start"_s, u"看样品"_s), QDateTime(QDate(2026, 12, 16), QTime(11, 0)));
    // Its reminder was dismissed; moved an hour on it is still past, and
    // editing the subject leaves it dismissed.
    QCOMPARE(count(u"SELECT Options FROM tb_Client_rc"_s), 4 | 8);
    CalendarEvent edited;
    QVERIFY(form->store().load(shown.num, &edited));
    edited.caption = u"看样品并签约"_s;
    QVERIFY(form->store().save(&edited));
    QCOMPARE(count(u"SELECT Options FROM tb_Client_rc"_s), 4 | 8);
    QCOMPARE(stored(u"ReminderDate"_s, u"看样品并签约"_s),
             QDateTime(QDate(2026, 12, 16), QTime(9, 0)));
}

void TestWorkScheduler::seriesAreExpandedAndOccurrencesChangedAlone()
{
    auto form = openScheduler();
    CalendarStore &store = form->store();
    CalendarEvent series = makeSeries(u"晨会"_s, QDateTime(QDate(2026, 12, 14), QTime(9, 0)), 30,
                                      {Recurrence::Weekly, 1, {1, 3}, 4, {}});
    QVERIFY2(store.save(&series), qPrintable(store.lastError()));
    QVERIFY(series.num > 0);
    // The span of its occurrences is stored with it: the last is on the 23rd.
    QCOMPARE(stored(u"ActualFinish"_s, u"晨会"_s), QDateTime(QDate(2026, 12, 23), QTime(9, 30)));
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc WHERE Caption = '晨会' AND "
                   "UserName = 'zhang' AND Rc_Type IS NULL"_s),
             1);

    const QDateTime week = QDate(2026, 12, 14).startOfDay();
    QList<CalendarEvent> events;
    QVERIFY(store.events(week, week.addDays(7), &events));
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[1].type, int(CalendarEvent::Occurrence));
    QCOMPARE(events[1].start, QDateTime(QDate(2026, 12, 16), QTime(9, 0)));

    // Wednesday's meeting moves to the afternoon, alone.
    QVERIFY(store.move(events[1], events[1].start.addSecs(6 * 3600),
                       events[1].finish.addSecs(6 * 3600)));
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc WHERE ParentID = ? AND Type = 3 AND "
                   "RecurrenceIndex = 1"_s,
                   {series.num}),
             1);
    QVERIFY(store.events(week, week.addDays(7), &events));
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[0].start, QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
    QCOMPARE(events[1].start, QDateTime(QDate(2026, 12, 16), QTime(15, 0)));
    QCOMPARE(events[1].type, int(CalendarEvent::Exception));
    QVERIFY(store.events(week.addDays(7), week.addDays(14), &events));
    QCOMPARE(events.size(), 2); // the 21st and the 23rd

    // A series without end is found years on.
    CalendarEvent monthly = series;
    monthly.num = 0;
    monthly.caption = u"月度总结"_s;
    monthly.recurrenceInfo = Recurrence::fromPattern({Recurrence::Monthly, 1, {}, 0, {}}).toInfo();
    QVERIFY(store.save(&monthly));
    QVERIFY(m_f->scalar(u"SELECT ActualFinish FROM tb_Client_rc WHERE Caption = '月度总结'"_s)
                .isNull());
    QVERIFY(store.events(QDate(2031, 6, 1).startOfDay(), QDate(2031, 7, 1).startOfDay(), &events));
    QCOMPARE(events.size(), 1);
    QCOMPARE(events[0].start, QDateTime(QDate(2031, 6, 14), QTime(9, 0)));

    // The calendar shows what is stored.
    form->Scheduler()->selectDays(QDate(2026, 12, 16), QDate(2026, 12, 16));
    QCOMPARE(form->Scheduler()->events().size(), 1);
    QCOMPARE(form->Scheduler()->events()[0].start, QDateTime(QDate(2026, 12, 16), QTime(15, 0)));

    // The series moved to another hour drops its changed occurrence, which
    // would otherwise show beside the new one.
    CalendarEvent again;
    QVERIFY(store.load(series.num, &again));
    again.start = again.start.addSecs(3600);
    again.finish = again.finish.addSecs(3600);
    QVERIFY(store.save(&again));
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc WHERE ParentID = ?"_s, {series.num}), 0);
    QVERIFY(store.events(week, week.addDays(7), &events));
    events.removeIf([](const CalendarEvent &e) { return e.caption != u"晨会"_s; });
    QCOMPARE(events.size(), 2);
    QCOMPARE(events[1].start, QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
}

void TestWorkScheduler::deletingAnOccurrenceOrTheSeries()
{
    auto form = openScheduler();
    CalendarStore &store = form->store();
    CalendarEvent series = makeSeries(u"巡店"_s, QDateTime(QDate(2026, 12, 14), QTime(14, 0)), 60,
                                      {Recurrence::Daily, 1, {}, 5, {}});
    QVERIFY(store.save(&series));
    CalendarView *view = form->Scheduler();
    QTest::mouseClick(form->button(u"周"_s), Qt::LeftButton);
    QCOMPARE(view->events().size(), 5);

    // Delete on Tuesday's: only this one.
    view->selectEvent(1);
    m_f->boxes().answers = {MbYes};
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(view->events().size(), 4);
    QVERIFY(m_f->scalar(u"SELECT RecurrenceInfo FROM tb_Client_rc WHERE NUM = ?"_s, {series.num})
                .toString()
                .contains(u"EXDATE:20261215T140000"_s));
    // Thursday's changed alone, then the whole series goes with it.
    QVERIFY(store.move(view->events()[2], view->events()[2].start.addSecs(3600),
                       view->events()[2].finish.addSecs(3600)));
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc"_s), 2);
    view->reload();
    view->selectEvent(0);
    m_f->boxes().answers = {MbNo};
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(count(u"SELECT count(*) FROM tb_Client_rc"_s), 0);
    QCOMPARE(view->events().size(), 0);
}

void TestWorkScheduler::remindersPopUpOnceAndStayDismissed()
{
    // One fell due while the program was closed, one falls due later.
    QVERIFY(m_f->exec(u"INSERT INTO tb_Client_rc (UserName, Caption, Start, Finish, Options, "
                      "ReminderDate, ReminderMinutes) VALUES ('zhang', '交房租', "
                      "'2026-12-15 10:00:00', '2026-12-15 10:30:00', 4, '2026-12-15 09:45:00', "
                      "15), ('zhang', '客户回访', '2026-12-16 09:30:00', "
                      "'2026-12-16 10:00:00', 4, '2026-12-16 09:20:00', 10), ('li', '别人的', "
                      "'2026-12-15 10:00:00', '2026-12-15 10:30:00', 4, '2026-12-15 09:45:00', "
                      "15)"_s));
    const auto listed = [](ReminderForm *r) {
        QStringList captions;
        for (int i = 0; r && r->isVisible() && i < r->list()->topLevelItemCount(); ++i)
            captions << r->list()->topLevelItem(i)->text(0);
        return captions;
    };
    {
        auto form = openScheduler();
        QTRY_COMPARE(listed(form->reminderForm()), QStringList{u"交房租"_s});
        form->reminderForm()->list()->topLevelItem(0)->setSelected(true);
        saveScreenshot(form->reminderForm(), u"work-scheduler-reminder"_s);
        QTest::mouseClick(form->reminderForm()->findChild<QPushButton *>(u"DismissButton"_s),
                          Qt::LeftButton);
        QVERIFY(!form->reminderForm()->isVisible());
        QCOMPARE(count(u"SELECT Options FROM tb_Client_rc WHERE Caption = '交房租'"_s), 4 | 8);

        // The next falls due under the clock; closed unanswered, it is not shown again now.
        Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 21)));
        form->checkReminders();
        QCOMPARE(listed(form->reminderForm()), QStringList{u"客户回访"_s});
        form->reminderForm()->close();
        form->checkReminders();
        QCOMPARE(listed(form->reminderForm()), QStringList());
    }
    // Opened again: the dismissed one stays quiet, the unanswered one shows.
    auto form = openScheduler();
    QTRY_COMPARE(listed(form->reminderForm()), QStringList{u"客户回访"_s});
    // Put off by five minutes, it comes back then.
    form->reminderForm()->list()->topLevelItem(0)->setSelected(true);
    QTest::mouseClick(form->reminderForm()->findChild<QPushButton *>(u"SnoozeButton"_s),
                      Qt::LeftButton);
    QCOMPARE(stored(u"ReminderDate"_s, u"客户回访"_s),
             QDateTime(QDate(2026, 12, 16), QTime(9, 26)));
    Clock::setNow(QDateTime(QDate(2026, 12, 16), QTime(9, 26)));
    form->checkReminders();
    QCOMPARE(listed(form->reminderForm()), QStringList{u"客户回访"_s});

    // A series, once dismissed, reminds before its next occurrence.
    CalendarEvent daily = makeSeries(u"打卡"_s, QDateTime(QDate(2026, 12, 16), QTime(10, 0)), 10,
                                     {Recurrence::Daily, 1, {}, 0, {}});
    daily.options = CalendarEvent::Reminder;
    daily.reminderMinutes = 5;
    QVERIFY(form->store().save(&daily));
    QCOMPARE(stored(u"ReminderDate"_s, u"打卡"_s), QDateTime(QDate(2026, 12, 16), QTime(9, 55)));
    // Three days on, the reminder is for the last occurrence missed, and
    // one dismissal sets it before the next still to come.
    Clock::setNow(QDateTime(QDate(2026, 12, 19), QTime(10, 5)));
    QList<CalendarEvent> due;
    QVERIFY(form->store().dueReminders(Clock::now(), &due));
    const auto clockIn = std::find_if(
        due.begin(), due.end(), [](const CalendarEvent &e) { return e.caption == u"打卡"_s; });
    QVERIFY(clockIn != due.end());
    QCOMPARE(clockIn->start, QDateTime(QDate(2026, 12, 16), QTime(10, 0)));
    QVERIFY(form->store().dismissReminder(daily));
    QCOMPARE(stored(u"ReminderDate"_s, u"打卡"_s), QDateTime(QDate(2026, 12, 20), QTime(9, 55)));
    QCOMPARE(count(u"SELECT Options FROM tb_Client_rc WHERE Caption = '打卡'"_s), 4);
}

void TestWorkScheduler::reminderMessagesCanBeTurnedOff()
{
    writeSetting(Setting::Information, u"1"_s);
    QVERIFY(m_f->exec(u"INSERT INTO tb_Client_rc (UserName, Caption, Start, Finish, Options, "
                      "ReminderDate, ReminderMinutes) VALUES ('zhang', '交房租', "
                      "'2026-12-15 10:00:00', '2026-12-15 10:30:00', 4, '2026-12-15 09:45:00', "
                      "15)"_s));
    auto form = openScheduler();
    QTest::qWait(20);
    form->checkReminders();
    QVERIFY(!form->reminderForm());
}

void TestWorkScheduler::todaysCallsOpenTheClientList()
{
    TClientListForm *opened = nullptr;
    int asked = 0;
    TWorkSchedulerForm::showClientList = [&] {
        ++asked;
        return opened;
    };
    auto form = openScheduler();
    CursorGrid *calls = form->todaysCalls();
    // Nothing called today: a double click does nothing.
    QTest::mouseDClick(calls->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    form->openCall();
    QCOMPARE(asked, 0);

    QVERIFY(
        m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C1', 'Acme'), ('C2', 'Bolt')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO ClientVisit (ClientName, Personnel, Dates, PhoneNum, "
                      "Principal) VALUES ('Acme', 'zhang', '2026-12-16 08:30:00', '13800138000', "
                      "'张三'), ('Bolt', 'zhang', '2026-12-16 08:45:00', '13900139000', '李四'), "
                      "('Bolt', 'li', '2026-12-16 08:50:00', '1', '王五')"_s));
    for (SharedCursor *c : m_f->dm().cursors()) {
        if (c->isOpen())
            c->requery();
    }
    TClientListForm list;
    opened = &list;
    QCOMPARE(m_f->dm().ADODataSet9->recordCount(), 2);
    // The older call, second row: newest first.
    const int dates = m_f->dm().ADODataSet9->columnIndex(u"Dates"_s);
    const QRect row = calls->visualRect(calls->model()->index(1, dates));
    QTest::mouseClick(calls->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(calls->viewport(), Qt::LeftButton, {}, row.center());
    QCOMPARE(asked, 1);
    QCOMPARE(m_f->dm().ADODataSet1->value(u"CoName"_s).toString(), u"Acme"_s);
    QCOMPARE(m_f->dm().ADODataSet4->value(u"Dates"_s).toDateTime(),
             QDateTime(QDate(2026, 12, 16), QTime(8, 30)));
}

QTEST_MAIN(TestWorkScheduler)
#include "tst_workscheduler.moc"
