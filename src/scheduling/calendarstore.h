#pragma once

#include "scheduling/calendarevent.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>

class TDM1;
class QSqlQuery;
class SharedCursor;

// The work scheduler's entries of the user who logged in. A range is read
// straight from the table, recurring series expanded into occurrences;
// every change is written through the data module's scheduler cursor, so
// new rows carry the user's name and the lists that show them follow.
class CalendarStore
{
public:
    explicit CalendarStore(TDM1 &dm);
    ~CalendarStore();

    // The entries that overlap [from, until), by start.
    bool events(const QDateTime &from, const QDateTime &until, QList<CalendarEvent> *events);
    // The days of [from, until) that some entry takes.
    bool busyDays(const QDateTime &from, const QDateTime &until, QSet<QDate> *days);
    // One stored row.
    bool load(int num, CalendarEvent *event);
    // Entries whose reminder is due at now and not dismissed.
    bool dueReminders(const QDateTime &now, QList<CalendarEvent> *events);

    // Stores a new entry (num 0) or a changed one; an occurrence is stored
    // as a changed occurrence of its series. The entry gets its key. The
    // reminder is set again only when its time, the start or the rule
    // changed; a series that repeats otherwise drops its changed occurrences.
    bool save(CalendarEvent *event);
    // Moves or resizes an entry; its reminder keeps its distance to the start.
    bool move(const CalendarEvent &event, const QDateTime &start, const QDateTime &finish);
    // Deletes an entry; for an occurrence only that occurrence, for a
    // series the series with its changed occurrences.
    bool remove(const CalendarEvent &event);
    // A dismissed reminder stays dismissed; a series' moves to its next occurrence.
    bool dismissReminder(const CalendarEvent &event);
    bool snoozeReminder(const CalendarEvent &event, const QDateTime &until);

    QString lastError() const { return m_error; }

    // When an entry's reminder is due: minutes before the start, for a
    // series before its first occurrence not due yet at now.
    static QDateTime reminderFor(const CalendarEvent &event, const QDateTime &now);
    // What ActualFinish holds: a series' last occurrence's end (null when
    // it has none), another entry's own finish.
    static QDateTime spanEnd(const CalendarEvent &event);

private:
    // The rows that overlap [from, until): single entries by their own
    // times, series by the span of their occurrences; the last column
    // tells which.
    QString userColumn() const;
    QSqlQuery *readRange(int which, const QDateTime &from, const QDateTime &until);
    bool write(CalendarEvent *event, bool fresh);
    bool saveOccurrence(CalendarEvent *event);
    // The changed occurrences stored for a series.
    bool children(int num, QList<int> *rows);
    bool removeRows(const QList<int> &rows);
    static void rearm(CalendarEvent *series);
    bool locate(int num);
    bool fail(const QString &error);
    bool failOn(SharedCursor *cursor);

    TDM1 &m_dm;
    QString m_error;
    // The range statements, prepared once: entries whole, and days only.
    std::unique_ptr<QSqlQuery> m_ranges[2];
};
