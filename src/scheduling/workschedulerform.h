#pragma once

#include "scheduling/calendarevent.h"
#include "scheduling/calendarstore.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <memory>

class CalendarView;
class CursorGrid;
class DateNavigator;
class EventDialog;
class QTabWidget;
class QTimer;
class QToolButton;
class ReminderForm;
class TClientListForm;

// "工作日程": the user's own calendar over the scheduler cursor, a two-month
// navigator, and today's calls beside it. Reminders of the user's entries
// pop up while the window is open.
class TWorkSchedulerForm : public QWidget
{
    Q_OBJECT

public:
    explicit TWorkSchedulerForm(QWidget *parent = nullptr);
    ~TWorkSchedulerForm() override;

    CalendarView *Scheduler() const { return m_scheduler; }
    DateNavigator *navigator() const { return m_navigator; }
    CursorGrid *todaysCalls() const { return m_calls; }
    QToolButton *button(const QString &caption) const;
    ReminderForm *reminderForm() const { return m_reminders; }
    CalendarStore &store() { return m_store; }

    // Runs the entry dialog on a new entry or a stored one, and saves it.
    void newEvent(const QDateTime &start, const QDateTime &finish, bool allDay);
    void openEvent(const CalendarEvent &event);
    void deleteEvent(const CalendarEvent &event);
    // Pops up the reminders due now that were not shown yet.
    void checkReminders();
    // Today's calls, double-click: the client list on the call.
    void openCall();

    // Opens the client list, or brings it forward; set by the main window.
    static std::function<TClientListForm *()> showClientList;
    // Runs the entry dialog; tests answer it.
    static std::function<int(EventDialog &)> runEventDialog;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void editInDialog(CalendarEvent event);
    // An occurrence alone or its whole series, as the user answers; false
    // when the user cancels or the series cannot be read.
    bool pickOccurrence(const CalendarEvent &event, const QString &action, CalendarEvent *chosen);
    void removeEvent(const CalendarEvent &event);
    void today();
    void moveEvent(const CalendarEvent &event, const QDateTime &start, const QDateTime &finish);
    void changed();
    void requeryLists();
    void refreshNavigator();
    void scheduleReload();
    bool failed();

    CalendarStore m_store;
    CalendarView *m_scheduler;
    DateNavigator *m_navigator;
    QTabWidget *m_controlBox;
    CursorGrid *m_calls;
    QList<QToolButton *> m_buttons;
    ReminderForm *m_reminders = nullptr;
    QTimer *m_reminderTimer;
    QSet<QString> m_remindersShown; // entry and due time, shown once a session
    bool m_reloadPending = false;
};
