#include "calendarstore.h"

#include "base/clock.h"
#include "data/cursorvalues.h"
#include "data/dm1.h"
#include "data/sqlengine.h"
#include "data/transaction.h"
#include "scheduling/recurrence.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The columns an entry is read from, in this order.
const QString Columns =
    u"NUM, Type, Start, Finish, Caption, Location, Message, Options, LabelColor, State, "
    "RecurrenceInfo, ReminderDate, ReminderMinutes, ParentID, RecurrenceIndex, ClientName, "
    "Rc_Type"_s;

QDateTime dateTime(const QVariant &value)
{
    return CursorValues::fromDb(ColumnType::DateTime, value).toDateTime();
}

int intOr(const QVariant &value, int fallback)
{
    return value.isNull() ? fallback : value.toInt();
}

CalendarEvent fromRow(const QSqlQuery &q)
{
    CalendarEvent e;
    e.num = q.value(0).toInt();
    e.type = intOr(q.value(1), CalendarEvent::Normal);
    e.start = dateTime(q.value(2));
    e.finish = dateTime(q.value(3));
    if (!e.finish.isValid() || e.finish < e.start)
        e.finish = e.start;
    e.caption = q.value(4).toString();
    e.location = q.value(5).toString();
    e.message = q.value(6).toString();
    e.options = intOr(q.value(7), 0);
    e.labelColor = intOr(q.value(8), -1);
    e.state = intOr(q.value(9), CalendarEvent::Busy);
    e.recurrenceInfo = q.value(10).toString();
    e.reminderDate = dateTime(q.value(11));
    e.reminderMinutes = intOr(q.value(12), 0);
    e.parentId = intOr(q.value(13), 0);
    e.recurrenceIndex = intOr(q.value(14), -1);
    e.clientName = q.value(15).toString();
    e.appointment = q.value(16).toInt() == 1;
    return e;
}

bool overlaps(const CalendarEvent &e, const QDateTime &from, const QDateTime &until)
{
    return e.start < until && (e.finish > from || (e.finish == e.start && e.start >= from));
}

QVariant nullable(const QDateTime &t)
{
    return t.isValid() ? QVariant(t) : QVariant();
}

QVariant nullable(int value, int none)
{
    return value == none ? QVariant() : QVariant(value);
}

QVariant nullable(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace

CalendarStore::CalendarStore(TDM1 &dm)
    : m_dm(dm)
{}

CalendarStore::~CalendarStore() = default;

bool CalendarStore::fail(const QString &error)
{
    m_error = error;
    return false;
}

bool CalendarStore::failOn(SharedCursor *cursor)
{
    if (cursor->state() != SharedCursor::State::Browse)
        cursor->cancel();
    return fail(cursor->lastError());
}

QString CalendarStore::userColumn() const
{
    // The server's indexes hold names in code-point order.
    return m_dm.database().engine() == SqlEngine::PostgreSQL ? u"UserName COLLATE \"C\""_s
                                                             : u"UserName"_s;
}

QSqlQuery *CalendarStore::readRange(int which, const QDateTime &from, const QDateTime &until)
{
    static const QString columns[] = {Columns, u"Type, Start, Finish, RecurrenceInfo"_s};
    std::unique_ptr<QSqlQuery> &q = m_ranges[which];
    const auto prepare = [&] {
        q = std::make_unique<QSqlQuery>(m_dm.ADOQuery1());
        q->setForwardOnly(true);
        return q->prepare(
            u"SELECT %1, 0 FROM tb_Client_rc WHERE %2 = :u1 AND Start < :t1 AND Finish >= :f1 "
            "UNION ALL SELECT %1, 1 FROM tb_Client_rc WHERE %2 = :u2 AND Type = 1 AND "
            "ActualStart < :t2 AND (ActualFinish IS NULL OR ActualFinish >= :f2)"_s.arg(
                columns[which], userColumn()));
    };
    const auto run = [&] {
        const QString user = m_dm.currentUserName();
        for (const QString &n : {u"1"_s, u"2"_s}) {
            q->bindValue(u":u"_s + n, user);
            q->bindValue(u":t"_s + n, toDbValue(until));
            q->bindValue(u":f"_s + n, toDbValue(from));
        }
        return q->exec();
    };
    // A statement prepared on a connection since closed is prepared again.
    if ((q && run()) || (prepare() && run()))
        return q.get();
    fail(q->lastError().text());
    q.reset();
    return nullptr;
}

bool CalendarStore::events(const QDateTime &from, const QDateTime &until,
                           QList<CalendarEvent> *events)
{
    events->clear();
    QSqlQuery *found = readRange(0, from, until);
    if (!found)
        return false;
    QSqlQuery &q = *found;
    while (q.next()) {
        CalendarEvent e = fromRow(q);
        const bool series = q.value(17).toInt() == 1;
        Recurrence rule;
        if (!series) {
            // A series read by its first occurrence comes with the others.
            if (e.type != CalendarEvent::Series && overlaps(e, from, until))
                events->append(e);
            continue;
        }
        if (!Recurrence::parse(e.recurrenceInfo, &rule)) {
            // A rule that cannot be read: the first occurrence alone.
            if (overlaps(e, from, until))
                events->append(e);
            continue;
        }
        const qint64 length = e.durationSecs();
        const QList<QDateTime> starts = rule.occurrences(e.start, length, from, until);
        for (const QDateTime &start : starts) {
            CalendarEvent o = e;
            o.type = CalendarEvent::Occurrence;
            o.seriesStart = e.start;
            o.originalStart = start;
            o.start = start;
            o.finish = start.addSecs(length);
            events->append(o);
        }
    }
    std::stable_sort(events->begin(), events->end(), [](const auto &a, const auto &b) {
        return a.start != b.start ? a.start < b.start : a.finish > b.finish;
    });
    return true;
}

namespace {

// Adds the days [start, finish] takes within [from, until).
template<typename Days>
void addDays(Days &days, const QDateTime &start, const QDateTime &finish, const QDateTime &from,
             const QDateTime &until)
{
    const QDate last = qMin(CalendarEvent::lastDay(start, finish), until.date());
    for (QDate d = qMax(start.date(), from.date()); d <= last; d = d.addDays(1))
        days << d;
}

struct SeriesRow
{
    QDateTime start;
    qint64 length;
    QString info;
};

} // namespace

bool CalendarStore::busyDays(const QDateTime &from, const QDateTime &until, QSet<QDate> *days)
{
    days->clear();
    QSqlQuery *found = readRange(1, from, until);
    if (!found)
        return false;
    QSqlQuery &q = *found;
    QList<SeriesRow> series;
    while (q.next()) {
        const QDateTime start = dateTime(q.value(1));
        const QDateTime finish = qMax(start, dateTime(q.value(2)));
        if (q.value(4).toInt() == 1)
            series.append({start, start.secsTo(finish), q.value(3).toString()});
        else if (q.value(0).toInt() != CalendarEvent::Series)
            addDays(*days, start, finish, from, until);
    }
    // Walking a series takes far longer than reading it: over a year the
    // series are walked side by side.
    const auto walk = [from, until](const SeriesRow &s) {
        QList<QDate> taken;
        Recurrence rule;
        if (Recurrence::parse(s.info, &rule)) {
            for (const QDateTime &t : rule.occurrences(s.start, s.length, from, until))
                addDays(taken, t, t.addSecs(s.length), from, until);
        }
        return taken;
    };
    const QList<QList<QDate>> walked = QtConcurrent::blockingMapped(series, walk);
    for (const QList<QDate> &taken : walked) {
        for (const QDate &d : taken)
            days->insert(d);
    }
    return true;
}

bool CalendarStore::load(int num, CalendarEvent *event)
{
    QSqlQuery q = m_dm.ADOQuery1();
    q.setForwardOnly(true);
    q.prepare(u"SELECT %1 FROM tb_Client_rc WHERE NUM = :num"_s.arg(Columns));
    q.bindValue(u":num"_s, num);
    if (!q.exec())
        return fail(q.lastError().text());
    if (!q.next())
        return fail(u"这条日程已不存在。"_s);
    *event = fromRow(q);
    return true;
}

bool CalendarStore::dueReminders(const QDateTime &now, QList<CalendarEvent> *events)
{
    events->clear();
    QSqlQuery q = m_dm.ADOQuery1();
    q.setForwardOnly(true);
    q.prepare(u"SELECT %1 FROM tb_Client_rc WHERE %2 = :user AND ReminderDate <= :now AND "
              "(Options & :flags) = :reminder ORDER BY ReminderDate"_s.arg(Columns, userColumn()));
    q.bindValue(u":user"_s, m_dm.currentUserName());
    q.bindValue(u":now"_s, toDbValue(now));
    q.bindValue(u":flags"_s, int(CalendarEvent::Reminder | CalendarEvent::ReminderDismissed));
    q.bindValue(u":reminder"_s, int(CalendarEvent::Reminder));
    if (!q.exec())
        return fail(q.lastError().text());
    while (q.next()) {
        CalendarEvent e = fromRow(q);
        Recurrence rule;
        if (e.type == CalendarEvent::Series && Recurrence::parse(e.recurrenceInfo, &rule)) {
            // The occurrence the reminder is for: the last one it was due
            // before, put off or not.
            const qint64 length = e.durationSecs();
            const QDateTime due = e.reminderDate.addSecs(qint64(e.reminderMinutes) * 60);
            const QList<QDateTime> starts =
                rule.occurrences(e.start, 0, due.addDays(-400), due.addSecs(1));
            e.seriesStart = e.start;
            e.start = starts.isEmpty() ? due : starts.last();
            e.finish = e.start.addSecs(length);
        }
        events->append(e);
    }
    return true;
}

QDateTime CalendarStore::reminderFor(const CalendarEvent &event, const QDateTime &now)
{
    if (!event.hasReminder())
        return {};
    const qint64 before = qint64(event.reminderMinutes) * 60;
    Recurrence rule;
    if (event.type != CalendarEvent::Series || !Recurrence::parse(event.recurrenceInfo, &rule))
        return event.start.addSecs(-before);
    const QDateTime soonest = now.addSecs(before);
    const QList<QDateTime> next = rule.occurrences(event.start, 0, soonest, QDateTime(), 1);
    return next.isEmpty() ? QDateTime() : next.first().addSecs(-before);
}

QDateTime CalendarStore::spanEnd(const CalendarEvent &event)
{
    Recurrence rule;
    if (event.type != CalendarEvent::Series || !Recurrence::parse(event.recurrenceInfo, &rule))
        return event.finish;
    const QDateTime last = rule.lastStart(event.start);
    return last.isValid() ? last.addSecs(event.durationSecs()) : QDateTime();
}

bool CalendarStore::locate(int num)
{
    SharedCursor *c = m_dm.Ado_DsRc1;
    if (c->state() != SharedCursor::State::Browse && !c->post())
        return failOn(c);
    // A row stored since the cursor was read (by another window or
    // workstation) is found once it is read again.
    if (!c->locateKey(num) && !(c->requery() && c->locateKey(num)))
        return fail(c->lastError().isEmpty() ? u"这条日程已不存在。"_s : c->lastError());
    return true;
}

bool CalendarStore::write(CalendarEvent *e, bool fresh)
{
    SharedCursor *c = m_dm.Ado_DsRc1;
    if (!c->isOpen())
        return fail(u"日程数据没有打开。"_s);
    if (fresh) {
        if (!c->append())
            return failOn(c);
        // Not a client appointment: written as NULL, not the column's default.
        if (!c->setValue(u"Rc_Type"_s, e->appointment ? QVariant(1) : QVariant()))
            return failOn(c);
    } else if (!locate(e->num)) {
        return false;
    }
    const QDateTime actualFinish = spanEnd(*e);
    const QList<std::pair<QString, QVariant>> values{
        {u"Type"_s, e->type},
        {u"Start"_s, e->start},
        {u"Finish"_s, e->finish},
        {u"ActualStart"_s, e->start},
        {u"ActualFinish"_s, nullable(actualFinish)},
        {u"Caption"_s, e->caption},
        {u"Location"_s, nullable(e->location)},
        {u"Message"_s, nullable(e->message)},
        {u"Options"_s, e->options},
        {u"LabelColor"_s, nullable(e->labelColor, -1)},
        {u"State"_s, e->state},
        {u"RecurrenceInfo"_s, nullable(e->recurrenceInfo)},
        {u"ReminderDate"_s, nullable(e->reminderDate)},
        {u"ReminderMinutes"_s, e->reminderMinutes},
        {u"ParentID"_s, nullable(e->parentId, 0)},
        {u"RecurrenceIndex"_s, nullable(e->recurrenceIndex, -1)},
    };
    for (const auto &[column, value] : values) {
        if (!c->setValue(column, value))
            return failOn(c);
    }
    if (!c->post())
        return failOn(c);
    if (fresh)
        e->num = c->keyValue().toInt();
    return true;
}

namespace {

QString ruleOf(const QString &info)
{
    Recurrence rule;
    return Recurrence::parse(info, &rule) ? rule.rule() : QString();
}

} // namespace

void CalendarStore::rearm(CalendarEvent *series)
{
    // A series reminds before its next occurrence still to come.
    if (series->hasReminder() && !(series->options & CalendarEvent::ReminderDismissed))
        series->reminderDate = reminderFor(*series, Clock::now());
}

bool CalendarStore::children(int num, QList<int> *rows)
{
    rows->clear();
    QSqlQuery q = m_dm.ADOQuery1();
    q.prepare(u"SELECT NUM FROM tb_Client_rc WHERE ParentID = :parent"_s);
    q.bindValue(u":parent"_s, num);
    if (!q.exec())
        return fail(q.lastError().text());
    while (q.next())
        rows->append(q.value(0).toInt());
    return true;
}

bool CalendarStore::removeRows(const QList<int> &rows)
{
    SharedCursor *c = m_dm.Ado_DsRc1;
    for (int num : rows) {
        if (!locate(num))
            return false;
        if (!c->remove())
            return failOn(c);
    }
    return true;
}

bool CalendarStore::save(CalendarEvent *event)
{
    if (event->type == CalendarEvent::Occurrence)
        return saveOccurrence(event);
    const bool fresh = event->num == 0;
    CalendarEvent stored;
    if (!fresh && !load(event->num, &stored))
        return false;
    // The reminder is worked out again only when what it hangs on changed:
    // a dismissed one stays dismissed through other edits.
    const bool sameTiming = !fresh && stored.start == event->start &&
                            stored.hasReminder() == event->hasReminder() &&
                            stored.reminderMinutes == event->reminderMinutes &&
                            ruleOf(stored.recurrenceInfo) == ruleOf(event->recurrenceInfo);
    const int dismissed = CalendarEvent::ReminderDismissed;
    if (!event->hasReminder()) {
        event->reminderDate = {};
    } else if (sameTiming) {
        event->reminderDate = stored.reminderDate;
        event->options = (event->options & ~dismissed) | (stored.options & dismissed);
    } else {
        event->options &= ~dismissed;
        event->reminderDate = reminderFor(*event, Clock::now());
    }
    // A series that repeats otherwise, or no longer, drops its changed occurrences.
    QList<int> dropped;
    if (!fresh && stored.type == CalendarEvent::Series &&
        (event->type != CalendarEvent::Series || stored.start != event->start ||
         ruleOf(stored.recurrenceInfo) != ruleOf(event->recurrenceInfo)) &&
        !children(event->num, &dropped))
        return false;
    if (dropped.isEmpty())
        return write(event, fresh);
    Transaction transaction(m_dm.database().connection());
    transaction.touch(m_dm.Ado_DsRc1);
    if (!transaction.isActive())
        return fail(transaction.lastError());
    if (!removeRows(dropped) || !write(event, false))
        return false;
    return transaction.commit() || fail(transaction.lastError());
}

bool CalendarStore::saveOccurrence(CalendarEvent *event)
{
    // A changed occurrence is stored apart, and its series leaves it out.
    CalendarEvent series;
    if (!load(event->num, &series))
        return false;
    Recurrence rule;
    if (!Recurrence::parse(series.recurrenceInfo, &rule))
        return fail(u"这个重复日程的规则无法读取。"_s);
    CalendarEvent changed = *event;
    changed.num = 0;
    changed.type = CalendarEvent::Exception;
    changed.parentId = series.num;
    changed.recurrenceIndex = rule.indexOf(series.start, event->originalStart);
    changed.recurrenceInfo.clear();
    changed.options &= ~CalendarEvent::ReminderDismissed;
    changed.reminderDate = reminderFor(changed, Clock::now());
    rule.addException(event->originalStart);
    series.recurrenceInfo = rule.toInfo();
    rearm(&series);

    Transaction transaction(m_dm.database().connection());
    transaction.touch(m_dm.Ado_DsRc1);
    if (!transaction.isActive())
        return fail(transaction.lastError());
    if (!write(&series, false) || !write(&changed, true))
        return false;
    if (!transaction.commit())
        return fail(transaction.lastError());
    *event = changed;
    return true;
}

bool CalendarStore::move(const CalendarEvent &event, const QDateTime &start,
                         const QDateTime &finish)
{
    if (event.type == CalendarEvent::Occurrence) {
        CalendarEvent moved = event;
        moved.start = start;
        moved.finish = qMax(start, finish);
        return saveOccurrence(&moved);
    }
    // The row as stored now: only its times change, whatever else was
    // edited meanwhile in another window.
    CalendarEvent stored;
    if (!load(event.num, &stored))
        return false;
    const qint64 shift = stored.start.secsTo(start);
    stored.start = start;
    stored.finish = qMax(start, finish);
    if (stored.reminderDate.isValid()) {
        stored.reminderDate = stored.reminderDate.addSecs(shift);
        if (stored.reminderDate > Clock::now())
            stored.options &= ~CalendarEvent::ReminderDismissed;
    }
    return write(&stored, false);
}

bool CalendarStore::remove(const CalendarEvent &event)
{
    if (event.type == CalendarEvent::Occurrence) {
        CalendarEvent series;
        Recurrence rule;
        if (!load(event.num, &series))
            return false;
        if (!Recurrence::parse(series.recurrenceInfo, &rule))
            return fail(u"这个重复日程的规则无法读取。"_s);
        rule.addException(event.originalStart);
        series.recurrenceInfo = rule.toInfo();
        rearm(&series);
        return write(&series, false);
    }
    // With the changed occurrences of a series, and of what was one.
    QList<int> rows;
    if (!children(event.num, &rows))
        return false;
    rows << event.num;
    Transaction transaction(m_dm.database().connection());
    transaction.touch(m_dm.Ado_DsRc1);
    if (!transaction.isActive())
        return fail(transaction.lastError());
    if (!removeRows(rows))
        return false;
    return transaction.commit() || fail(transaction.lastError());
}

bool CalendarStore::dismissReminder(const CalendarEvent &event)
{
    CalendarEvent stored;
    if (!load(event.num, &stored))
        return false;
    // A series reminds again before its next occurrence still to come:
    // those missed meanwhile are not shown one by one.
    QDateTime next;
    if (stored.type == CalendarEvent::Series)
        next = reminderFor(stored, Clock::now());
    if (next.isValid())
        stored.reminderDate = next;
    else
        stored.options |= CalendarEvent::ReminderDismissed;
    return write(&stored, false);
}

bool CalendarStore::snoozeReminder(const CalendarEvent &event, const QDateTime &until)
{
    CalendarEvent stored;
    if (!load(event.num, &stored))
        return false;
    stored.reminderDate = until;
    stored.options &= ~CalendarEvent::ReminderDismissed;
    return write(&stored, false);
}
