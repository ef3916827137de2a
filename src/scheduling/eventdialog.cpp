/*
 * Builds the editor for one calendar entry and moves an entry's data into its widgets and back.
 * The constructor creates and lays out every field once. It also wires the checkboxes: all-day
 * hides the time boxes, the reminder box enables its minutes, and recurring shows the rule group.
 * setEvent fills the fields from a CalendarEvent and then calls the same handlers directly, so
 * what is shown matches the entry. OK runs accept, which calls take to check the fields and build
 * the edited entry, including its recurrence text, into m_event before closing. Delete closes with
 * the Deleted result instead.
 */
#include "eventdialog.h"

#include "base/messagebox.h"
#include "scheduling/calendarlabels.h"
#include "scheduling/recurrence.h"
#include "widgets/datebox.h"
#include "widgets/formgrid.h"
#include "widgets/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Draws a 14×14 square with a grey outline for the label list. Both rects are shrunk by one pixel
// on the right and bottom so the outline stays inside the pixmap. An invalid colour is painted
// white.
QIcon swatch(const QColor &color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(pixmap.rect().adjusted(0, 0, -1, -1), color.isValid() ? color : Qt::white);
    p.setPen(Qt::gray);
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    return QIcon(pixmap);
}

// Picks the largest unit that divides evenly: 2880 gives 2 days, 120 gives 2 hours, and 90 stays
// 90 minutes because it is not a multiple of 60. Zero fails both tests and reads as 0 minutes.
QString minutesText(int minutes)
{
    if (minutes >= 1440 && minutes % 1440 == 0)
        return u"%1 天"_s.arg(minutes / 1440);
    if (minutes >= 60 && minutes % 60 == 0)
        return u"%1 小时"_s.arg(minutes / 60);
    return u"%1 分钟"_s.arg(minutes);
}

// The HH:mm format hides seconds, so only hours and minutes are edited.
QTimeEdit *timeEdit(const QString &name)
{
    auto *edit = named(new QTimeEdit, name);
    edit->setDisplayFormat(u"HH:mm"_s);
    return edit;
}

} // namespace

// The member initializers create every field with its object name. The body only lays the fields
// out and connects them.
EventDialog::EventDialog(QWidget *parent)
    : QDialog(parent)
    , m_subject(namedEdit(u"Subject"_s))
    , m_location(namedEdit(u"EventLocation"_s))
    , m_label(named(new QComboBox, u"Label"_s))
    , m_showAs(named(new QComboBox, u"ShowTimeAs"_s))
    , m_reminderMinutes(named(new QComboBox, u"ReminderMinutes"_s))
    , m_frequency(named(new QComboBox, u"RecurrenceFrequency"_s))
    , m_startDate(named(new DateBox, u"StartDate"_s))
    , m_finishDate(named(new DateBox, u"FinishDate"_s))
    , m_untilDate(named(new DateBox, u"UntilDate"_s))
    , m_startTime(timeEdit(u"StartTime"_s))
    , m_finishTime(timeEdit(u"FinishTime"_s))
    , m_allDay(named(new QCheckBox(u"全天事件"_s), u"AllDayEvent"_s))
    , m_reminder(named(new QCheckBox(u"提醒"_s), u"Reminder"_s))
    , m_recurring(named(new QCheckBox(u"重复"_s), u"Recurring"_s))
    , m_message(named(new QPlainTextEdit, u"EventMessage"_s))
    , m_recurrence(named(new QGroupBox(u"重复方式"_s), u"RecurrenceBox"_s))
    , m_interval(named(new QSpinBox, u"RecurrenceInterval"_s))
    , m_count(named(new QSpinBox, u"OccurrenceCount"_s))
    , m_noEnd(named(new QRadioButton(u"无结束日期"_s), u"NoEnd"_s))
    , m_endAfter(named(new QRadioButton(u"重复"_s), u"EndAfter"_s))
    , m_endBy(named(new QRadioButton(u"结束于"_s), u"EndBy"_s))
    , m_delete(namedButton(u"DeleteButton"_s, u"删除(&D)"_s))
{
    setObjectName(u"EventDialog"_s);
    setMinimumWidth(520);

    // Each label's value is stored as item data. setEvent finds it with findData, and take reads
    // it back as the entry's label colour.
    for (const CalendarLabels::Label &label : CalendarLabels::labels())
        m_label->addItem(swatch(CalendarLabels::color(label.value)), label.name, label.value);
    // These items carry no data. The entry's state is their index: take stores currentIndex, and
    // setEvent clamps the state into range.
    for (const QString &name : CalendarLabels::showAsNames())
        m_showAs->addItem(name);
    // Minute choices are kept as item data. setEvent appends any other stored value as an extra
    // item, so a 45-minute reminder survives a save.
    for (int minutes : {0, 5, 10, 15, 30, 60, 120, 240, 1440, 2880, 10080})
        m_reminderMinutes->addItem(minutesText(minutes), minutes);
    // The order must match Recurrence::Frequency (Daily, Weekly, Monthly, Yearly), because
    // setEvent, take and frequencyChanged convert the index straight to and from that enum.
    m_frequency->addItems({u"每天"_s, u"每周"_s, u"每月"_s, u"每年"_s});
    m_interval->setRange(1, 999);
    m_count->setRange(1, 999);
    // Ten occurrences is only the starting value; setEvent replaces it when the stored rule has a
    // count.
    m_count->setValue(10);

    auto *form = new QFormLayout;
    form->addRow(u"主题："_s, m_subject);
    auto *place = new QHBoxLayout;
    place->addWidget(m_location, 1);
    place->addWidget(new QLabel(u"标签："_s));
    place->addWidget(m_label);
    form->addRow(u"地点："_s, place);
    // The start and end boxes line up.
    for (QWidget *box : {static_cast<QWidget *>(m_startDate), static_cast<QWidget *>(m_finishDate)})
        box->setFixedWidth(m_startDate->sizeHint().width() + 20);
    auto *start = new QHBoxLayout;
    start->addWidget(m_startDate);
    start->addWidget(m_startTime);
    start->addWidget(m_allDay);
    start->addStretch();
    form->addRow(u"开始时间："_s, start);
    auto *finish = new QHBoxLayout;
    finish->addWidget(m_finishDate);
    finish->addWidget(m_finishTime);
    finish->addStretch();
    form->addRow(u"结束时间："_s, finish);
    auto *reminder = new QHBoxLayout;
    reminder->addWidget(m_reminder);
    reminder->addWidget(m_reminderMinutes);
    reminder->addSpacing(20);
    reminder->addWidget(new QLabel(u"显示为："_s));
    reminder->addWidget(m_showAs);
    reminder->addStretch();
    // An empty label puts the reminder controls under the field column.
    form->addRow(QString(), reminder);

    // The rule group has its own layout and is visible only while recurring is checked.
    auto *rule = new QVBoxLayout(m_recurrence);
    auto *every = new QHBoxLayout;
    every->addWidget(m_frequency);
    every->addWidget(new QLabel(u"间隔："_s));
    every->addWidget(m_interval);
    every->addStretch();
    rule->addLayout(every);
    auto *days = new QHBoxLayout;
    const QStringList dayNames{u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
    // The boxes are stored Monday to Sunday, so index day - 1 matches the 1 = Monday numbering of
    // QDate::dayOfWeek and Recurrence::Pattern.
    for (int day = 1; day <= 7; ++day) {
        auto *box = named(new QCheckBox(u"星期"_s + dayNames[day - 1]), u"WeekDay%1"_s.arg(day));
        m_weekDays << box;
        days->addWidget(box);
    }
    rule->addLayout(days);
    auto *end = new QHBoxLayout;
    end->addWidget(m_noEnd);
    end->addWidget(m_endAfter);
    end->addWidget(m_count);
    end->addWidget(new QLabel(u"次后结束"_s));
    end->addWidget(m_endBy);
    end->addWidget(m_untilDate);
    end->addStretch();
    rule->addLayout(end);
    // This is the default end choice for a new dialog; setEvent picks the stored one.
    m_noEnd->setChecked(true);

    auto *ok = namedButton(u"OKButton"_s, u"确定(&O)"_s);
    auto *cancel = namedButton(u"CancelButton"_s, u"取消(&C)"_s);
    ok->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_message, 1);
    layout->addWidget(m_recurring);
    layout->addWidget(m_recurrence);
    layout->addLayout(formButtonRow(m_delete, {ok, cancel}));

    // accept is overridden, so OK goes through take's checks before the dialog closes.
    connect(ok, &QPushButton::clicked, this, &EventDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &EventDialog::reject);
    // Deleted is 2, which differs from QDialog's Accepted (1) and Rejected (0), so the caller can
    // tell a delete from an edit.
    connect(m_delete, &QPushButton::clicked, this, [this] { done(Deleted); });
    connect(m_allDay, &QCheckBox::toggled, this, &EventDialog::allDayToggled);
    // setEvent also sets this enabled state by hand, because toggled fires only when the check
    // state actually changes.
    connect(m_reminder, &QCheckBox::toggled, m_reminderMinutes, &QWidget::setEnabled);
    connect(m_recurring, &QCheckBox::toggled, this, &EventDialog::recurringToggled);
    connect(m_frequency, &QComboBox::currentIndexChanged, this, &EventDialog::frequencyChanged);
    connect(m_endAfter, &QRadioButton::toggled, m_count, &QWidget::setEnabled);
    connect(m_endBy, &QRadioButton::toggled, m_untilDate, &QWidget::setEnabled);
}

// Keeps the whole entry in m_event, so take starts from it and carries over fields the dialog does
// not show. An entry with num 0 is treated as new: its reminder is on at 15 minutes and the Delete
// button is hidden.
void EventDialog::setEvent(const CalendarEvent &event)
{
    m_event = event;
    const bool fresh = event.num == 0;
    const bool occurrence = event.type == CalendarEvent::Occurrence;
    QString title = event.caption.isEmpty() ? u"无标题"_s : event.caption;
    setWindowTitle(title + (occurrence ? u" - 重复日程中的一次"_s : u" - 日程"_s));
    m_subject->setText(event.caption);
    m_location->setText(event.location);
    // Selects the item whose data equals the label colour, or the first item when none matches.
    m_label->setCurrentIndex(qMax(0, m_label->findData(event.labelColor)));
    // A non-negative label value missing from the list is appended as an extra item so a save
    // keeps it. A negative value leaves the first item selected.
    if (m_label->findData(event.labelColor) < 0 && event.labelColor >= 0) {
        m_label->addItem(swatch(CalendarLabels::color(event.labelColor)), u"其他"_s,
                         event.labelColor);
        m_label->setCurrentIndex(m_label->count() - 1);
    }
    // A stored state outside the list is clamped; with n items, any larger state shows item n-1.
    m_showAs->setCurrentIndex(qBound(0, event.state, m_showAs->count() - 1));
    m_startDate->setDate(event.start.date());
    m_startTime->setTime(event.start.time());
    // An all-day entry ends at the midnight after its last day.
    const QDateTime finish =
        event.isAllDay() && event.finish > event.start ? event.finish.addDays(-1) : event.finish;
    // Example: an all-day entry from the 3rd 00:00 to the 5th 00:00 shows the 4th here, and take
    // adds the day back. A zero-length entry is shown unchanged.
    m_finishDate->setDate(finish.date());
    m_finishTime->setTime(finish.time());
    m_allDay->setChecked(event.isAllDay());
    // Called directly because setChecked emits nothing when the box already has that state.
    allDayToggled(event.isAllDay());
    m_reminder->setChecked(fresh || event.hasReminder());
    const int minutes = fresh ? 15 : event.reminderMinutes;
    if (m_reminderMinutes->findData(minutes) < 0)
        m_reminderMinutes->addItem(minutesText(minutes), minutes);
    // The value is always present at this point, because the append above adds it when it is
    // missing.
    m_reminderMinutes->setCurrentIndex(m_reminderMinutes->findData(minutes));
    m_reminderMinutes->setEnabled(m_reminder->isChecked());
    m_message->setPlainText(event.message);

    Recurrence rule;
    // A series whose recurrence text fails to parse is shown as not recurring, with the default
    // pattern (weekly, every 1).
    const bool series =
        event.type == CalendarEvent::Series && Recurrence::parse(event.recurrenceInfo, &rule);
    const Recurrence::Pattern p = series ? rule.pattern() : Recurrence::Pattern{};
    m_recurring->setChecked(series);
    // Only normal entries and series can turn recurrence on or off here; occurrences and
    // exceptions cannot.
    m_recurring->setEnabled(!occurrence && event.type != CalendarEvent::Exception);
    m_frequency->setCurrentIndex(int(p.frequency));
    m_interval->setValue(p.interval);
    // A rule with no weekdays (a new entry or a non-weekly rule) ticks the start date's weekday,
    // so switching to weekly starts with one day chosen.
    for (int day = 1; day <= 7; ++day)
        m_weekDays[day - 1]->setChecked(
            p.weekDays.contains(day) ||
            (p.weekDays.isEmpty() && event.start.date().dayOfWeek() == day));
    (p.count > 0 ? m_endAfter : p.until.isValid() ? m_endBy : m_noEnd)->setChecked(true);
    if (p.count > 0)
        m_count->setValue(p.count);
    // Without a stored end date, the until box is prefilled three months after the start.
    m_untilDate->setDate(p.until.isValid() ? p.until : event.start.date().addMonths(3));
    m_count->setEnabled(m_endAfter->isChecked());
    m_untilDate->setEnabled(m_endBy->isChecked());
    // Called by hand so the rule group and the finish date follow the entry even when the check
    // state did not change.
    recurringToggled(series);
    frequencyChanged();
    m_delete->setVisible(!fresh);
    m_subject->setFocus();
}

// While all-day is on, take ignores the hidden times and uses midnight.
void EventDialog::allDayToggled(bool on)
{
    m_startTime->setVisible(!on);
    m_finishTime->setVisible(!on);
}

void EventDialog::recurringToggled(bool on)
{
    m_recurrence->setVisible(on);
    // The series runs from the first day; its end is the rule's.
    m_finishDate->setEnabled(!on);
    // The finish date is pinned to the start: for a series, take uses the start day for the finish
    // anyway.
    if (on)
        m_finishDate->setDate(m_startDate->date());
    // Resizes the dialog because the rule group has just appeared or disappeared.
    adjustSize();
}

void EventDialog::frequencyChanged()
{
    // The index compares directly with the enum because the combo's items follow its order.
    const bool weekly = m_frequency->currentIndex() == Recurrence::Weekly;
    for (QCheckBox *box : std::as_const(m_weekDays))
        box->setVisible(weekly);
}

// Checks run in order: both dates filled, end not before start, a weekday chosen for weekly, then
// the until date. The first failure shows a warning, focuses the field and returns false, leaving
// m_event unchanged.
bool EventDialog::take()
{
    const auto refuse = [this](const QString &text, QWidget *field) {
        MessageBoxes::show(u"重要"_s, text, MessageIcon::Warning);
        field->setFocus();
        return false;
    };
    if (m_startDate->isBlank())
        return refuse(u"请输入开始日期！"_s, m_startDate);
    if (m_finishDate->isBlank())
        return refuse(u"请输入结束日期！"_s, m_finishDate);
    const bool allDay = m_allDay->isChecked();
    QDateTime start(m_startDate->date(), allDay ? QTime(0, 0) : m_startTime->time());
    // For a series, the finish is the start day plus the finish time. This gives the length of one
    // occurrence, not the end of the series.
    QDateTime finish(m_recurring->isChecked() ? m_startDate->date() : m_finishDate->date(),
                     allDay ? QTime(0, 0) : m_finishTime->time());
    // All-day ends at the midnight after the last day. A start of the 3rd with a finish box of the
    // 4th gives the 3rd 00:00 to the 5th 00:00.
    if (allDay)
        finish = finish.addDays(1);
    // An equal start and finish is accepted as an entry of no length.
    if (finish < start)
        return refuse(u"结束时间不能早于开始时间，请重新输入！"_s, m_finishDate);

    // Starting from the stored entry keeps its num, type and any other fields the dialog does not
    // edit.
    CalendarEvent e = m_event;
    e.caption = m_subject->text().trimmed();
    e.location = m_location->text().trimmed();
    e.labelColor = m_label->currentData().toInt();
    e.state = m_showAs->currentIndex();
    e.start = start;
    e.finish = finish;
    e.message = m_message->toPlainText();
    // Only the AllDay and Reminder bits are replaced; every other option bit of the entry is kept.
    e.options = (e.options & ~(CalendarEvent::AllDay | CalendarEvent::Reminder)) |
                (allDay ? CalendarEvent::AllDay : 0) |
                (m_reminder->isChecked() ? CalendarEvent::Reminder : 0);
    // The minutes are saved even when the reminder is off, so turning it back on restores them.
    e.reminderMinutes = m_reminderMinutes->currentData().toInt();

    if (m_recurring->isChecked()) {
        Recurrence::Pattern p;
        p.frequency = Recurrence::Frequency(m_frequency->currentIndex());
        p.interval = m_interval->value();
        if (p.frequency == Recurrence::Weekly) {
            for (int day = 1; day <= 7; ++day) {
                if (m_weekDays[day - 1]->isChecked())
                    p.weekDays << day;
            }
            if (p.weekDays.isEmpty())
                return refuse(u"请选择每周重复的日子！"_s, m_weekDays.first());
        }
        // The three end buttons share the group box and exclude each other, so at most one of
        // count and until is set. No End sets neither.
        if (m_endAfter->isChecked())
            p.count = m_count->value();
        if (m_endBy->isChecked()) {
            // The end date may equal the start date but not come before it.
            if (m_untilDate->isBlank() || m_untilDate->date() < start.date())
                return refuse(u"重复的结束日期不能早于开始日期！"_s, m_untilDate);
            p.until = m_untilDate->date();
        }
        Recurrence rule = Recurrence::fromPattern(p);
        Recurrence old;
        // Occurrences taken out stay out while the rule and its start stay.
        if (Recurrence::parse(m_event.recurrenceInfo, &old) && old.rule() == rule.rule() &&
            m_event.start == start) {
            for (const QDateTime &t : old.exceptions())
                rule.addException(t);
        }
        e.type = CalendarEvent::Series;
        e.recurrenceInfo = rule.toInfo();
    } else if (e.type == CalendarEvent::Series) {
        e.type = CalendarEvent::Normal;
        e.recurrenceInfo.clear();
    }
    m_event = e;
    return true;
}

void EventDialog::accept()
{
    // On failed input the dialog stays open with the offending field focused.
    if (take())
        QDialog::accept();
}
