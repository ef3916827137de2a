/*
 * Converts the dialog's recurrence pattern to an iCalendar RRULE text and back, reads and writes
 * the stored RRULE and EXDATE lines, and expands a rule into occurrence starts with libical.
 * fromPattern and parse create a Recurrence; pattern, toInfo and the three queries read it. Each
 * query builds its own Walk, a libical iterator over the rule from the series' first start, capped
 * at MaxSteps. No state is shared between calls. Times are passed to libical without a zone and in
 * whole seconds.
 */
#include "recurrence.h"

#include <libical/ical.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The stamp format for EXDATE entries and UNTIL values, with no zone suffix.
const QString StampFormat = u"yyyyMMdd'T'HHmmss"_s;
// A bound on the occurrences walked to answer one question, so a rule
// typed by hand cannot keep the window busy.
constexpr int MaxSteps = 200000;

// Starts from the null time, so no zone is set. is_date = 0 tells libical this is a time of day,
// not a whole day. Milliseconds are dropped.
icaltimetype toIcal(const QDateTime &t)
{
    icaltimetype r = icaltime_null_time();
    const QDate d = t.date();
    const QTime c = t.time();
    r.year = d.year();
    r.month = d.month();
    r.day = d.day();
    r.hour = c.hour();
    r.minute = c.minute();
    r.second = c.second();
    r.is_date = 0;
    return r;
}

QDateTime fromIcal(const icaltimetype &t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

// Drops milliseconds so starts compare equal with libical's whole-second results and with EXDATE
// stamps.
QDateTime wholeSeconds(const QDateTime &t)
{
    return t.addMSecs(-t.time().msec());
}

// Indexed by day - 1, where 1 = Monday.
const char *const DayNames[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
// Indexed by Frequency, so the order must follow the enum.
const char *const FrequencyNames[] = {"DAILY", "WEEKLY", "MONTHLY", "YEARLY"};

// The walk over a rule's occurrences from a series' first start.
class Walk
{
public:
    Walk(const QString &rule, const QDateTime &seriesStart)
    {
        // Only the rule is parsed here. The iterator is built on the first step.
        const QByteArray text = rule.toUtf8();
        m_rule = icalrecurrencetype_from_string(text.constData());
        m_start = toIcal(seriesStart);
        // libical leaves an error behind for a bad rule; it is answered here.
        icalerror_clear_errno();
    }
    ~Walk()
    {
        if (m_it)
            icalrecur_iterator_free(m_it);
    }
    Walk(const Walk &) = delete;
    Walk &operator=(const Walk &) = delete;

    // A rule libical could not read has no frequency.
    bool valid() const { return m_rule.freq != ICAL_NO_RECURRENCE; }
    bool endless() const { return m_rule.count == 0 && icaltime_is_null_time(m_rule.until); }
    // Jumps to the first occurrence at or after start, where the rule lets
    // it be found without counting from the first.
    bool skipTo(const QDateTime &start)
    {
        // A counted rule is refused because COUNT is counted from the first occurrence. When this
        // returns false, occurrences relies on its overlap test to drop early starts.
        return m_rule.count == 0 && iterator() &&
               icalrecur_iterator_set_start(m_it, toIcal(start)) == 1;
    }
    // The next start; null at the end.
    QDateTime next()
    {
        // Every call counts as a step. Past MaxSteps the walk returns null and marks itself
        // exhausted, so callers can tell a cut-off from the rule's real end.
        if (++m_steps > MaxSteps) {
            m_exhausted = true;
            return {};
        }
        if (!iterator())
            return {};
        const icaltimetype t = icalrecur_iterator_next(m_it);
        // libical returns the null time once the rule has no more occurrences.
        return icaltime_is_null_time(t) ? QDateTime() : fromIcal(t);
    }
    // Whether a monthly or yearly rule of the plain kind (on its first
    // start's day, nothing narrowing it) can fall on a day of [from, until):
    // most of them cannot in a week, and are passed over without a walk.
    bool mayFallIn(const QDate &seriesDay, const QDate &from, const QDate &until) const
    {
        const bool monthly = m_rule.freq == ICAL_MONTHLY_RECURRENCE;
        // Ranges longer than 62 days, and frequencies other than monthly or yearly, are not
        // checked and always report true.
        if ((!monthly && m_rule.freq != ICAL_YEARLY_RECURRENCE) || from.daysTo(until) > 62)
            return true;
        for (const short *by : {m_rule.by_second, m_rule.by_minute, m_rule.by_hour, m_rule.by_day,
                                m_rule.by_month_day, m_rule.by_year_day, m_rule.by_week_no,
                                m_rule.by_month, m_rule.by_set_pos}) {
            // libical ends each BY array with ICAL_RECURRENCE_ARRAY_MAX, so a first element equal
            // to it means the part is unused. Any used part makes the rule too complex to judge
            // here.
            if (by[0] != ICAL_RECURRENCE_ARRAY_MAX)
                return true;
        }
        // Example: a monthly series from the 20th and a range from the 3rd to the 10th contain no
        // day 20, so nothing is walked.
        for (QDate d = from; d < until; d = d.addDays(1)) {
            if (d.day() == seriesDay.day() && (monthly || d.month() == seriesDay.month()))
                return true;
        }
        return false;
    }
    // The walk was cut short, not ended by the rule.
    bool exhausted() const { return m_exhausted; }

private:
    // Made when first needed: making one costs more than many steps.
    icalrecur_iterator *iterator()
    {
        // The iterator is made only for a valid rule, and libical's error state is cleared after
        // it.
        if (!m_it && valid()) {
            m_it = icalrecur_iterator_new(m_rule, m_start);
            icalerror_clear_errno();
        }
        return m_it;
    }

    icalrecurrencetype m_rule{};
    icaltimetype m_start{};
    icalrecur_iterator *m_it = nullptr;
    int m_steps = 0;
    bool m_exhausted = false;
};

} // namespace

Recurrence Recurrence::fromPattern(const Pattern &p)
{
    // Example: weekly, interval 2, days {3, 1, 3}, count 5 gives
    // FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,WE;COUNT=5. An interval of 1 is left out.
    QStringList parts{u"FREQ="_s + QLatin1StringView(FrequencyNames[p.frequency])};
    if (p.interval > 1)
        parts << u"INTERVAL=%1"_s.arg(p.interval);
    if (p.frequency == Weekly && !p.weekDays.isEmpty()) {
        QList<int> days = p.weekDays;
        std::sort(days.begin(), days.end());
        days.erase(std::unique(days.begin(), days.end()), days.end());
        QStringList names;
        for (int day : std::as_const(days)) {
            if (day >= 1 && day <= 7)
                names << QLatin1StringView(DayNames[day - 1]);
        }
        parts << u"BYDAY="_s + names.join(u',');
    }
    // A count wins over an end date. UNTIL is set to 23:59:59 so occurrences later on the last day
    // still count.
    if (p.count > 0)
        parts << u"COUNT=%1"_s.arg(p.count);
    else if (p.until.isValid())
        parts << u"UNTIL="_s + QDateTime(p.until, QTime(23, 59, 59)).toString(StampFormat);
    Recurrence r;
    r.m_rule = parts.join(u';');
    return r;
}

bool Recurrence::parse(const QString &info, Recurrence *recurrence)
{
    Recurrence r;
    const QStringList lines = info.split(u'\n', Qt::SkipEmptyParts);
    // If several RRULE lines appear, the last one wins. EXDATE stamps that do not match
    // StampFormat are skipped.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(u"RRULE:"_s, Qt::CaseInsensitive)) {
            r.m_rule = line.mid(6);
        } else if (line.startsWith(u"EXDATE:"_s, Qt::CaseInsensitive)) {
            const QStringList stamps = line.mid(7).split(u',', Qt::SkipEmptyParts);
            for (const QString &stamp : stamps) {
                const QDateTime t = QDateTime::fromString(stamp.trimmed(), StampFormat);
                if (t.isValid())
                    r.m_exceptions << t;
            }
        }
    }
    if (r.m_rule.isEmpty())
        return false;
    const QByteArray text = r.m_rule.toUtf8();
    const bool known = icalrecurrencetype_from_string(text.constData()).freq != ICAL_NO_RECURRENCE;
    icalerror_clear_errno();
    // On failure, *recurrence is left untouched.
    if (!known)
        return false;
    *recurrence = r;
    return true;
}

Recurrence::Pattern Recurrence::pattern() const
{
    Pattern p;
    const QByteArray text = m_rule.toUtf8();
    const icalrecurrencetype r = icalrecurrencetype_from_string(text.constData());
    icalerror_clear_errno();
    // Frequencies the dialog cannot show, such as hourly, are reported as weekly.
    switch (r.freq) {
    case ICAL_DAILY_RECURRENCE:
        p.frequency = Daily;
        break;
    case ICAL_MONTHLY_RECURRENCE:
        p.frequency = Monthly;
        break;
    case ICAL_YEARLY_RECURRENCE:
        p.frequency = Yearly;
        break;
    default:
        p.frequency = Weekly;
    }
    p.interval = qMax(1, int(r.interval));
    for (int i = 0; i < ICAL_BY_DAY_SIZE && r.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        // libical counts from Sunday = 1.
        const int day = icalrecurrencetype_day_day_of_week(r.by_day[i]);
        // Maps libical's Sunday = 1 numbering to Monday = 1: Sunday 1 becomes 6 % 7 + 1 = 7, and
        // Monday 2 becomes 7 % 7 + 1 = 1. A position such as the second Monday is reduced to its
        // weekday.
        p.weekDays << (day + 5) % 7 + 1;
    }
    p.count = r.count;
    if (!icaltime_is_null_time(r.until))
        p.until = QDate(r.until.year, r.until.month, r.until.day);
    return p;
}

void Recurrence::addException(const QDateTime &start)
{
    // Stored in whole seconds so it matches walked starts; a start already listed is not added
    // twice.
    const QDateTime t = wholeSeconds(start);
    if (!m_exceptions.contains(t))
        m_exceptions << t;
}

QString Recurrence::toInfo() const
{
    // Writes the same lines parse reads: the RRULE line, then an EXDATE line only when there are
    // exceptions.
    QString info = u"RRULE:"_s + m_rule;
    if (!m_exceptions.isEmpty()) {
        QStringList stamps;
        for (const QDateTime &t : m_exceptions)
            stamps << t.toString(StampFormat);
        info += u"\nEXDATE:"_s + stamps.join(u',');
    }
    return info;
}

QList<QDateTime> Recurrence::occurrences(const QDateTime &seriesStart, qint64 durationSecs,
                                         const QDateTime &from, const QDateTime &until,
                                         int limit) const
{
    QList<QDateTime> starts;
    Walk walk(m_rule, wholeSeconds(seriesStart));
    const bool bounded = until.isValid(); // else without end
    // A series first starting at or after until has nothing in the range.
    if (!walk.valid() || (bounded && seriesStart >= until))
        return starts;
    // The earliest start that can still reach into the range.
    const QDateTime earliest = from.addSecs(-qMax<qint64>(durationSecs, 0));
    // Example: a 2-hour series with from at 10:00 gives earliest at 08:00. Adding a day to until
    // makes until's own day count.
    if (bounded && !walk.mayFallIn(seriesStart.date(), earliest.date(), until.date().addDays(1)))
        return starts;
    // The jump is tried only when the series began before earliest.
    if (seriesStart < earliest)
        walk.skipTo(earliest);
    // The loop stops at the rule's end, the step cap, until, or limit, whichever comes first.
    for (QDateTime t = walk.next(); t.isValid() && (!bounded || t < until) && starts.size() < limit;
         t = walk.next()) {
        const QDateTime end = t.addSecs(durationSecs);
        // An occurrence from 09:00 lasting 1 hour ends at 10:00 and does not reach a range
        // starting at 10:00. An occurrence of no length at 10:00 does.
        const bool overlaps = end > from || (durationSecs <= 0 && t >= from);
        if (overlaps && !m_exceptions.contains(t))
            starts << t;
    }
    return starts;
}

QDateTime Recurrence::lastStart(const QDateTime &seriesStart) const
{
    Walk walk(m_rule, wholeSeconds(seriesStart));
    // A rule without an end would never finish, so it is not walked.
    if (!walk.valid() || walk.endless())
        return {};
    QDateTime last;
    for (QDateTime t = walk.next(); t.isValid(); t = walk.next())
        last = t;
    // A cut-off walk gives null, because the last start seen is not the series' real last one.
    return walk.exhausted() ? QDateTime() : last;
}

int Recurrence::indexOf(const QDateTime &seriesStart, const QDateTime &occurrence) const
{
    Walk walk(m_rule, wholeSeconds(seriesStart));
    if (!walk.valid())
        return -1;
    const QDateTime wanted = wholeSeconds(occurrence);
    int index = 0;
    // Indexes count every occurrence, exceptions included. The walk stops once it passes the
    // wanted start. Example: a daily series from Monday 09:00 gives 2 for Wednesday 09:00 and -1
    // for Wednesday 10:00.
    for (QDateTime t = walk.next(); t.isValid() && t <= wanted; t = walk.next(), ++index) {
        if (t == wanted)
            return index;
    }
    return -1;
}
