#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// A recurring series as the RecurrenceInfo column stores it: iCalendar
// lines, one "RRULE:" with the rule and an optional "EXDATE:" with the
// starts of occurrences taken out (deleted, or stored apart as changed).
// Times are the user's wall clock, without a zone.
class Recurrence
{
public:
    enum Frequency { Daily, Weekly, Monthly, Yearly };

    // What the event dialog edits.
    struct Pattern
    {
        Frequency frequency = Weekly;
        int interval = 1;
        QList<int> weekDays; // Weekly: 1 = Monday … 7 = Sunday
        int count = 0;       // occurrences in all; 0 without a count
        QDate until;         // the last day; null without one

        bool operator==(const Pattern &) const = default;
    };

    Recurrence() = default;
    static Recurrence fromPattern(const Pattern &pattern);
    // False when the text holds no rule that can be expanded.
    static bool parse(const QString &info, Recurrence *recurrence);

    QString rule() const { return m_rule; }
    Pattern pattern() const;
    QList<QDateTime> exceptions() const { return m_exceptions; }
    void addException(const QDateTime &start);
    QString toInfo() const;

    // The starts of the occurrences of a series first starting at
    // seriesStart that begin before until and end after from (or at it,
    // for an occurrence of no length), exceptions left out; at most limit.
    QList<QDateTime> occurrences(const QDateTime &seriesStart, qint64 durationSecs,
                                 const QDateTime &from, const QDateTime &until,
                                 int limit = 100000) const;
    // The start of the last occurrence, exceptions included; null for a
    // series without end.
    QDateTime lastStart(const QDateTime &seriesStart) const;
    // The place of an occurrence in its series from 0; -1 when it is not one.
    int indexOf(const QDateTime &seriesStart, const QDateTime &occurrence) const;

private:
    QString m_rule;
    QList<QDateTime> m_exceptions;
};
