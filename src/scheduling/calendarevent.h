#pragma once

#include <QDateTime>
#include <QString>

// One entry of the work scheduler as the calendar shows it: a stored row of
// tb_Client_rc, or one occurrence of a stored recurring series.
struct CalendarEvent
{
    // The Type column.
    enum Type { Normal = 0, Series = 1, Occurrence = 2, Exception = 3 };
    // Flags of the Options column.
    enum Option { AllDay = 1, Reminder = 4, ReminderDismissed = 8 };
    // The State column: how the time shows to others.
    enum ShowAs { Free = 0, Tentative = 1, Busy = 2, OutOfOffice = 3 };

    int num = 0; // the stored row; for an occurrence, its series
    int type = Normal;
    QDateTime start, finish;
    QString caption, location, message;
    int options = 0;
    int labelColor = -1; // a colour as 0x00BBGGRR; -1 for none
    int state = Busy;
    QString recurrenceInfo;
    QDateTime reminderDate;
    int reminderMinutes = 15;
    int parentId = 0;         // an exception's series
    int recurrenceIndex = -1; // an exception's place in its series
    QString clientName;       // set on client appointments
    bool appointment = false; // Rc_Type 1: also in the appointment lists
    QDateTime seriesStart;    // an occurrence's series: its first start
    QDateTime originalStart;  // an occurrence: where its series puts it

    bool isAllDay() const { return options & AllDay; }
    bool hasReminder() const { return options & Reminder; }
    bool isRecurring() const { return type == Series || type == Occurrence; }
    qint64 durationSecs() const { return start.secsTo(finish); }
    // The last day it takes: one ending at midnight ends the day before.
    static QDate lastDay(const QDateTime &start, const QDateTime &finish)
    {
        if (finish > start && finish.time() == QTime(0, 0))
            return finish.date().addDays(-1);
        return qMax(start, finish).date();
    }
    QDate lastDay() const { return lastDay(start, finish); }
};
