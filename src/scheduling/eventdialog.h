#pragma once

#include "scheduling/calendarevent.h"

#include <QDialog>

class DateBox;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTimeEdit;

// The calendar's entry dialog: subject, location, label, start and end,
// all day, reminder, how the time shows, notes and the recurrence. An
// occurrence of a series is edited alone, without the recurrence.
class EventDialog : public QDialog
{
    Q_OBJECT

public:
    enum Result { Deleted = 2 };

    explicit EventDialog(QWidget *parent = nullptr);

    void setEvent(const CalendarEvent &event);
    // The entry as edited; valid after the dialog was accepted.
    CalendarEvent event() const { return m_event; }

    void accept() override;

private:
    void allDayToggled(bool on);
    void recurringToggled(bool on);
    void frequencyChanged();
    bool take(); // the fields into m_event; false with a message

    CalendarEvent m_event;
    QLineEdit *m_subject, *m_location;
    QComboBox *m_label, *m_showAs, *m_reminderMinutes, *m_frequency;
    DateBox *m_startDate, *m_finishDate, *m_untilDate;
    QTimeEdit *m_startTime, *m_finishTime;
    QCheckBox *m_allDay, *m_reminder, *m_recurring;
    QPlainTextEdit *m_message;
    QGroupBox *m_recurrence;
    QSpinBox *m_interval, *m_count;
    QList<QCheckBox *> m_weekDays;
    QRadioButton *m_noEnd, *m_endAfter, *m_endBy;
    QPushButton *m_delete;
};
