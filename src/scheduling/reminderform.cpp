/*
 * Lists the reminders that have fallen due in a window kept above other windows, and turns the
 * user's clicks into signals. m_events holds the entries, and each row stores its entry's num
 * under Qt::UserRole. addReminders, removeReminder and selected use that num to match rows to
 * entries, and no num is listed twice. Dismiss, snooze and open only emit requests. A row leaves
 * the list only through removeReminder.
 */
#include "reminderform.h"

#include "base/clock.h"
#include "widgets/named.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QString dueText(const QDateTime &start, const QDateTime &now)
{
    // Integer division truncates toward zero, so anything within a minute either side reads as
    // now. 90 minutes late reads as 1 hour, and 3000 minutes late as 2 days.
    const qint64 minutes = now.secsTo(start) / 60;
    if (minutes > 0)
        return u"%1 分钟后"_s.arg(minutes);
    if (minutes == 0)
        return u"现在"_s;
    if (-minutes < 60)
        return u"已过期 %1 分钟"_s.arg(-minutes);
    if (-minutes < 1440)
        return u"已过期 %1 小时"_s.arg(-minutes / 60);
    return u"已过期 %1 天"_s.arg(-minutes / 1440);
}

} // namespace

ReminderForm::ReminderForm(QWidget *parent)
    : QDialog(parent)
    , m_list(named(new QTreeWidget, u"ReminderList"_s))
    , m_snoozeMinutes(named(new QComboBox, u"SnoozeMinutes"_s))
    , m_dismiss(namedButton(u"DismissButton"_s, u"消除(&D)"_s))
    , m_dismissAll(namedButton(u"DismissAllButton"_s, u"全部消除(&A)"_s))
    , m_open(namedButton(u"OpenItemButton"_s, u"打开项目(&O)"_s))
    , m_snooze(namedButton(u"SnoozeButton"_s, u"推迟(&S)"_s))
{
    setObjectName(u"ReminderForm"_s);
    setWindowTitle(u"提醒"_s);
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(460, 300);
    m_list->setHeaderLabels({u"主题"_s, u"开始时间"_s, u"到期时间"_s});
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->header()->resizeSection(0, 200);
    m_list->header()->resizeSection(1, 130);
    for (int minutes : {5, 10, 15, 30, 60, 120, 240, 1440})
        m_snoozeMinutes->addItem(
            minutes >= 60 ? u"%1 小时"_s.arg(minutes / 60.0) : u"%1 分钟"_s.arg(minutes), minutes);
    m_snoozeMinutes->setCurrentIndex(0);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    auto *row = new QHBoxLayout;
    row->addWidget(m_dismissAll);
    row->addStretch();
    row->addWidget(m_open);
    row->addWidget(m_dismiss);
    layout->addLayout(row);
    auto *later = new QHBoxLayout;
    later->addWidget(new QLabel(u"在以下时间后再次提醒："_s));
    later->addWidget(m_snoozeMinutes, 1);
    later->addWidget(m_snooze);
    layout->addLayout(later);

    connect(m_list, &QTreeWidget::itemSelectionChanged, this, &ReminderForm::refreshButtons);
    // Opens the first selected entry, in selectedItems order.
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] {
        const QList<CalendarEvent> events = selected();
        if (!events.isEmpty())
            emit openRequested(events.first());
    });
    connect(m_open, &QPushButton::clicked, this, [this] {
        const QList<CalendarEvent> events = selected();
        if (!events.isEmpty())
            emit openRequested(events.first());
    });
    connect(m_dismiss, &QPushButton::clicked, this, [this] {
        for (const CalendarEvent &e : selected())
            emit dismissRequested(e);
    });
    connect(m_dismissAll, &QPushButton::clicked, this, [this] {
        // Works on a copy because a receiver may call removeReminder, which changes m_events
        // during the loop.
        const QList<CalendarEvent> all = m_events;
        for (const CalendarEvent &e : all)
            emit dismissRequested(e);
    });
    connect(m_snooze, &QPushButton::clicked, this, [this] {
        for (const CalendarEvent &e : selected())
            emit snoozeRequested(e, m_snoozeMinutes->currentData().toInt());
    });
    refreshButtons();
}

void ReminderForm::addReminders(const QList<CalendarEvent> &events)
{
    // The time is read once, so every row added in this call is measured against the same moment.
    // The due text is not updated afterwards.
    const QDateTime now = Clock::now();
    for (const CalendarEvent &e : events) {
        // An entry whose num is already listed is skipped, even if its other fields differ.
        const bool listed = std::any_of(m_events.begin(), m_events.end(),
                                        [&](const CalendarEvent &o) { return o.num == e.num; });
        if (listed)
            continue;
        m_events << e;
        auto *item = new QTreeWidgetItem(m_list, {e.caption.isEmpty() ? u"无标题"_s : e.caption,
                                                  e.start.toString(u"yyyy-MM-dd HH:mm"_s),
                                                  dueText(e.start, now)});
        item->setData(0, Qt::UserRole, e.num);
    }
    // When nothing is current yet, the first row becomes current.
    if (!m_list->currentItem() && m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
    setWindowTitle(u"%1 个提醒"_s.arg(m_events.size()));
    refreshButtons();
}

void ReminderForm::removeReminder(int num)
{
    for (int i = 0; i < m_list->topLevelItemCount(); ++i) {
        if (m_list->topLevelItem(i)->data(0, Qt::UserRole).toInt() == num)
            delete m_list->takeTopLevelItem(i--);
    }
    m_events.removeIf([num](const CalendarEvent &e) { return e.num == num; });
    setWindowTitle(u"%1 个提醒"_s.arg(m_events.size()));
    refreshButtons();
    // The window hides itself once the last reminder is gone.
    if (m_events.isEmpty())
        hide();
}

QList<CalendarEvent> ReminderForm::selected() const
{
    QList<CalendarEvent> events;
    // An entry is returned for each selected row whose num matches, in selectedItems order.
    for (QTreeWidgetItem *item : m_list->selectedItems()) {
        const int num = item->data(0, Qt::UserRole).toInt();
        for (const CalendarEvent &e : m_events) {
            if (e.num == num)
                events << e;
        }
    }
    return events;
}

void ReminderForm::refreshButtons()
{
    // Dismiss, open and snooze need a selection. Dismiss all needs only a listed entry.
    const bool any = !m_list->selectedItems().isEmpty();
    m_dismiss->setEnabled(any);
    m_open->setEnabled(any);
    m_snooze->setEnabled(any);
    m_dismissAll->setEnabled(!m_events.isEmpty());
}
