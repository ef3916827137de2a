#pragma once

#include "scheduling/calendarevent.h"

#include <QDialog>

class QComboBox;
class QPushButton;
class QTreeWidget;

// The reminders that fell due: each can be dismissed (for good; a series
// reminds again before its next occurrence), put off, or opened.
class ReminderForm : public QDialog
{
    Q_OBJECT

public:
    explicit ReminderForm(QWidget *parent = nullptr);

    // Adds the reminders not listed yet.
    void addReminders(const QList<CalendarEvent> &events);
    QList<CalendarEvent> reminders() const { return m_events; }
    // Takes an entry off the list.
    void removeReminder(int num);

    QTreeWidget *list() const { return m_list; }

signals:
    void dismissRequested(const CalendarEvent &event);
    void snoozeRequested(const CalendarEvent &event, int minutes);
    void openRequested(const CalendarEvent &event);

private:
    QList<CalendarEvent> selected() const;
    void refreshButtons();

    QList<CalendarEvent> m_events;
    QTreeWidget *m_list;
    QComboBox *m_snoozeMinutes;
    QPushButton *m_dismiss, *m_dismissAll, *m_open, *m_snooze;
};
