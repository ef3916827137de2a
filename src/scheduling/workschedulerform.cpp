#include "workschedulerform.h"

#include "base/clock.h"
#include "base/messagebox.h"
#include "customers/clientfocus.h"
#include "customers/clientlistform.h"
#include "data/dm1.h"
#include "scheduling/calendarview.h"
#include "scheduling/datenavigator.h"
#include "scheduling/eventdialog.h"
#include "scheduling/reminderform.h"
#include "settings/settings.h"
#include "widgets/cursorgrid.h"
#include "widgets/named.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

std::function<TClientListForm *()> TWorkSchedulerForm::showClientList;
std::function<int(EventDialog &)> TWorkSchedulerForm::runEventDialog = [](EventDialog &dialog) {
    return dialog.exec();
};

namespace {
constexpr int ReminderCheckMs = 30 * 1000;
} // namespace

TWorkSchedulerForm::TWorkSchedulerForm(QWidget *parent)
    : QWidget(parent)
    , m_store(*DM1)
    , m_scheduler(new CalendarView)
    , m_navigator(new DateNavigator)
    , m_controlBox(named(new QTabWidget, u"ControlBox"_s))
    , m_calls(named(new CursorGrid, u"TodaysCalls"_s))
    , m_reminderTimer(new QTimer(this))
{
    setObjectName(u"WorkSchedulerForm"_s);
    setWindowTitle(u"工作日程"_s);
    // A restore or a compaction rebuilt the connection: show what is there now.
    connect(DM1, &TDM1::dataReopened, this, &TWorkSchedulerForm::changed);
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(760, 480);

    // The toolbar: today, then the views.
    auto *bar = new QHBoxLayout;
    auto *views = new QButtonGroup(this);
    const QList<std::pair<QString, QString>> buttons{{u"TodayButton"_s, u"今日"_s},
                                                     {u"DayButton"_s, u"天"_s},
                                                     {u"WorkWeekButton"_s, u"工作周"_s},
                                                     {u"WeekButton"_s, u"周"_s},
                                                     {u"YearButton"_s, u"年"_s}};
    for (const auto &[name, caption] : buttons) {
        auto *button = named(new QToolButton, name);
        button->setText(caption);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        button->setMinimumWidth(56);
        if (!m_buttons.isEmpty()) {
            button->setCheckable(true);
            views->addButton(button, int(m_buttons.size()) - 1);
        }
        m_buttons << button;
        bar->addWidget(button);
    }
    bar->addStretch();
    m_buttons[1]->setChecked(true);
    connect(m_buttons[0], &QToolButton::clicked, this, &TWorkSchedulerForm::today);
    connect(views, &QButtonGroup::idClicked, this, [this](int id) {
        // 工作周 is the view of several weeks in rows.
        const CalendarView::Mode modes[] = {CalendarView::Mode::Day, CalendarView::Mode::MultiWeek,
                                            CalendarView::Mode::Week, CalendarView::Mode::Year};
        m_scheduler->setMode(modes[id]);
    });

    m_calls->bind(DM1->ADODataSet9, {{u"Dates"_s, u"时间"_s, 120, DisplayFormat::DateTime},
                                     {u"PhoneNum"_s, u"电话号码"_s, 100},
                                     {u"Principal"_s, u"联系人"_s, 70},
                                     {u"ClientName"_s, u"客户名称"_s, 140},
                                     {u"RelationMode"_s, u"联系方式"_s, 70}});
    m_calls->setHeaderSorting(false);
    m_controlBox->addTab(m_calls, u"今日通话记录"_s);
    connect(m_calls, &CursorGrid::rowActivated, this, &TWorkSchedulerForm::openCall);

    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(m_navigator);
    sideLayout->addWidget(m_controlBox, 1);
    auto *splitter = new QSplitter;
    splitter->addWidget(m_scheduler);
    splitter->addWidget(side);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setCollapsible(0, false);
    splitter->setSizes({700, m_navigator->sizeHint().width()});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(bar);
    layout->addWidget(splitter, 1);

    const bool mondayFirst = readSetting(Setting::WeekStart) != u"0"_s;
    m_navigator->setMondayFirst(mondayFirst);
    m_scheduler->setStore(&m_store);
    m_scheduler->setMondayFirst(mondayFirst); // reads the day shown first
    // The navigator reads its busy days when it turns to other months.
    connect(m_scheduler, &CalendarView::visibleRangeChanged, m_navigator, &DateNavigator::showDays);
    m_navigator->showDays(m_scheduler->firstVisibleDay(), m_scheduler->lastVisibleDay());
    refreshNavigator();
    connect(m_navigator, &DateNavigator::dayChosen, this,
            [this](const QDate &day) { m_scheduler->selectDays(day, day); });
    connect(m_navigator, &DateNavigator::monthsChanged, this,
            &TWorkSchedulerForm::refreshNavigator);
    connect(m_scheduler, &CalendarView::dayActivated, this, [this](const QDate &day) {
        m_scheduler->selectDays(day, day);
        m_buttons[1]->click();
    });
    connect(m_scheduler, &CalendarView::newEventRequested, this, &TWorkSchedulerForm::newEvent);
    connect(m_scheduler, &CalendarView::openEventRequested, this, &TWorkSchedulerForm::openEvent);
    connect(m_scheduler, &CalendarView::deleteRequested, this, &TWorkSchedulerForm::deleteEvent);
    connect(m_scheduler, &CalendarView::eventMoved, this,
            [this](const CalendarEvent &e, const QDateTime &start, const QDateTime &finish) {
                moveEvent(e, start, finish);
            });
    connect(m_scheduler, &CalendarView::loadFailed, this, [](const QString &error) {
        MessageBoxes::show(u"错误"_s, u"日程读取失败：%1"_s.arg(error), MessageIcon::Critical);
    });

    // What other windows write through the scheduler cursor shows here.
    SharedCursor *entries = DM1->Ado_DsRc1;
    connect(entries, &SharedCursor::modelReset, this, &TWorkSchedulerForm::scheduleReload);
    connect(entries, &SharedCursor::afterPost, this, &TWorkSchedulerForm::scheduleReload);
    connect(entries, &SharedCursor::afterDelete, this, &TWorkSchedulerForm::scheduleReload);

    connect(m_reminderTimer, &QTimer::timeout, this, &TWorkSchedulerForm::checkReminders);
    m_reminderTimer->start(ReminderCheckMs);
}

TWorkSchedulerForm::~TWorkSchedulerForm() = default;

QToolButton *TWorkSchedulerForm::button(const QString &caption) const
{
    for (QToolButton *b : m_buttons) {
        if (b->text() == caption)
            return b;
    }
    return nullptr;
}

void TWorkSchedulerForm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Reminders that fell due while the program was closed, once.
    QTimer::singleShot(0, this, &TWorkSchedulerForm::checkReminders);
}

void TWorkSchedulerForm::today()
{
    const QDate day = Clock::today();
    m_scheduler->selectDays(day, day);
}

bool TWorkSchedulerForm::failed()
{
    MessageBoxes::show(u"错误"_s, u"日程保存失败：%1"_s.arg(m_store.lastError()),
                       MessageIcon::Critical);
    m_scheduler->reload();
    return false;
}

void TWorkSchedulerForm::requeryLists()
{
    for (SharedCursor *c : {DM1->Ado_DsRc, DM1->ADODataSet8}) {
        if (c->isOpen())
            c->requery();
    }
}

void TWorkSchedulerForm::changed()
{
    requeryLists();
    m_scheduler->reload();
    refreshNavigator();
}

void TWorkSchedulerForm::scheduleReload()
{
    // Once, after the change that set it off is over.
    if (m_reloadPending)
        return;
    m_reloadPending = true;
    QTimer::singleShot(0, this, [this] {
        m_reloadPending = false;
        m_scheduler->reload();
        refreshNavigator();
    });
}

void TWorkSchedulerForm::refreshNavigator()
{
    QSet<QDate> busy;
    if (m_store.busyDays(m_navigator->firstShownDay().startOfDay(),
                         m_navigator->lastShownDay().addDays(1).startOfDay(), &busy))
        m_navigator->setBusyDays(busy);
}

void TWorkSchedulerForm::newEvent(const QDateTime &start, const QDateTime &finish, bool allDay)
{
    CalendarEvent e;
    e.start = start;
    e.finish = finish;
    e.options = allDay ? CalendarEvent::AllDay : 0;
    e.state = allDay ? CalendarEvent::Free : CalendarEvent::Busy;
    editInDialog(e);
}

void TWorkSchedulerForm::openEvent(const CalendarEvent &event)
{
    CalendarEvent e;
    if (pickOccurrence(event, u"打开"_s, &e))
        editInDialog(e);
}

void TWorkSchedulerForm::editInDialog(CalendarEvent e)
{
    EventDialog dialog(this);
    dialog.setEvent(e);
    const int result = runEventDialog(dialog);
    if (result == EventDialog::Deleted) {
        removeEvent(e);
        return;
    }
    if (result != QDialog::Accepted)
        return;
    e = dialog.event();
    if (!m_store.save(&e)) {
        failed();
        return;
    }
    changed();
}

bool TWorkSchedulerForm::pickOccurrence(const CalendarEvent &event, const QString &action,
                                        CalendarEvent *chosen)
{
    *chosen = event;
    // A row as stored now, not as the calendar last read it.
    if (event.type != CalendarEvent::Occurrence)
        return m_store.load(event.num, chosen) || failed();
    const int answer =
        MessageBoxes::show(action + u"重复日程"_s,
                           u"“%1”是一个重复日程。\n是否只%2这一次？选“否”%2整个重复序列。"_s.arg(
                               event.caption, action),
                           MessageIcon::Question, {MbYes, MbNo, MbCancel});
    if (answer == MbCancel)
        return false;
    return answer == MbYes || m_store.load(event.num, chosen) || failed();
}

void TWorkSchedulerForm::deleteEvent(const CalendarEvent &event)
{
    CalendarEvent e;
    if (event.type == CalendarEvent::Occurrence) {
        if (pickOccurrence(event, u"删除"_s, &e))
            removeEvent(e);
    } else if (MessageBoxes::show(u"询问"_s, u"您确定要删除日程“%1”吗？"_s.arg(event.caption),
                                  MessageIcon::Question, {MbYes, MbNo}) == MbYes) {
        removeEvent(event);
    }
}

void TWorkSchedulerForm::removeEvent(const CalendarEvent &e)
{
    if (!m_store.remove(e)) {
        failed();
        return;
    }
    // A row deleted makes the data module read the lists again; an
    // occurrence taken out of its series changes a row.
    if (e.type == CalendarEvent::Occurrence)
        requeryLists();
    m_scheduler->reload();
    refreshNavigator();
}

void TWorkSchedulerForm::moveEvent(const CalendarEvent &event, const QDateTime &start,
                                   const QDateTime &finish)
{
    if (!m_store.move(event, start, finish)) {
        failed();
        return;
    }
    changed();
}

void TWorkSchedulerForm::openCall()
{
    SharedCursor *calls = DM1->ADODataSet9;
    if (!calls->isOpen() || calls->isEmpty() || calls->currentRow() < 0 || !showClientList)
        return;
    const QString client = calls->value(u"ClientName"_s).toString();
    const QString when = ClientFocus::visitTimeText(calls->value(u"Dates"_s).toDateTime());
    if (TClientListForm *list = showClientList())
        list->FocusClientRecord(client, u"0"_s, QString(), true, when);
}

void TWorkSchedulerForm::checkReminders()
{
    // The database is being replaced: the next tick looks again.
    if (DM1->isReplacing())
        return;
    // [Information] Set: "1" keeps the reminder messages quiet.
    if (readSetting(Setting::Information) == u"1"_s)
        return;
    QList<CalendarEvent> due;
    if (!m_store.dueReminders(Clock::now(), &due))
        return;
    QList<CalendarEvent> fresh;
    for (const CalendarEvent &e : std::as_const(due)) {
        const QString key = u"%1@%2"_s.arg(e.num).arg(e.reminderDate.toString(Qt::ISODate));
        if (!m_remindersShown.contains(key)) {
            m_remindersShown.insert(key);
            fresh << e;
        }
    }
    if (fresh.isEmpty())
        return;
    if (!m_reminders) {
        m_reminders = new ReminderForm(this);
        m_reminders->setWindowFlag(Qt::Window);
        connect(m_reminders, &ReminderForm::dismissRequested, this, [this](const CalendarEvent &e) {
            if (!m_store.dismissReminder(e))
                failed();
            m_reminders->removeReminder(e.num);
            m_scheduler->reload();
        });
        connect(m_reminders, &ReminderForm::snoozeRequested, this,
                [this](const CalendarEvent &e, int minutes) {
                    if (!m_store.snoozeReminder(e, Clock::now().addSecs(minutes * 60)))
                        failed();
                    m_reminders->removeReminder(e.num);
                });
        connect(m_reminders, &ReminderForm::openRequested, this, [this](const CalendarEvent &e) {
            CalendarEvent stored;
            if (m_store.load(e.num, &stored))
                openEvent(stored);
        });
        connect(m_reminders, &QDialog::finished, this, [this] {
            // Closed without an answer: they stay due, and are not shown again now.
            const QList<CalendarEvent> left = m_reminders->reminders();
            for (const CalendarEvent &e : left)
                m_reminders->removeReminder(e.num);
        });
    }
    m_reminders->addReminders(fresh);
    m_reminders->show();
    m_reminders->raise();
}
