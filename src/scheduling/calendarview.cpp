/*
 * Draws the scheduler's entries for a range of days and turns mouse and key input into signals. It
 * has three layouts: a time grid (one day, a few days or a week), a six-week grid, and a year of
 * small months. The mode and anchor day choose the range through setRange, which reloads entries
 * from the attached store. reload then calls layoutItems, which fills m_items with one rectangle
 * per visible piece of an entry, and painting and hit tests both read m_items. A press decides the
 * kind of drag, and moves update either the selected span or a preview start and finish. Releasing
 * emits eventMoved only when the preview differs from the entry. Layout depends on viewport size
 * and scroll position, so resizes and scrolls lay it out again.
 */
#include "calendarview.h"

#include "base/clock.h"
#include "scheduling/calendarlabels.h"
#include "scheduling/calendarstore.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Indexed by QDate::dayOfWeek() - 1, so index 0 is Monday and index 6 is Sunday whichever day
// begins the week.
const QString WeekDays[] = {u"一"_s, u"二"_s, u"三"_s, u"四"_s, u"五"_s, u"六"_s, u"日"_s};
// The look of the office style: blue headers, a pale working day.
const QColor HeaderColor(221, 236, 254);
const QColor LineColor(154, 191, 242);
const QColor WorkColor(255, 255, 213);
const QColor RestColor(255, 244, 188);
const QColor SelectionColor(49, 106, 197);
const QColor TodayColor(247, 207, 97);
// Hours of the working day, used for the work shading; WorkFrom also places the first selection
// and the scroll position after a time grid's range changes.
constexpr int WorkFrom = 8, WorkUntil = 18;
// The multi-week grid always spans this many weeks, 42 days, in both layout and hit testing.
constexpr int WeeksShown = 6;

QString weekDayName(const QDate &day)
{
    return u"星期"_s + WeekDays[day.dayOfWeek() - 1];
}

// Rounds the time of day to a multiple of secs counted from midnight: down truncates, otherwise it
// rounds to nearest with halves up. With secs 1800, 09:44 is 35040 s; down gives 34200 (09:30),
// and nearest gives (35040+900)/1800*1800 = 34200 as well. 09:45 is 35100, and
// (35100+900)/1800*1800 = 36000 (10:00).
QDateTime snapped(const QDateTime &t, int secs, bool down)
{
    const qint64 s = t.time().msecsSinceStartOfDay() / 1000;
    const qint64 r = down ? s - s % secs : (s + secs / 2) / secs * secs;
    // Rebuilt from the day's start, so rounding up to 86400 yields the next day's midnight.
    return t.date().startOfDay().addSecs(r);
}

} // namespace

// Shows only today, with a half-hour selection starting at the beginning of the working day (08:00
// from WorkFrom).
CalendarView::CalendarView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_anchor(Clock::today())
{
    setObjectName(u"Scheduler"_s);
    setFocusPolicy(Qt::StrongFocus);
    // Tracking on the viewport lets mouseMoveEvent run with no button held, where it switches to
    // the resize cursor over an entry's edges.
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // One scroll step moves half an hour of the grid.
    verticalScrollBar()->setSingleStep(HourHeight / 2);
    setRange(m_anchor, m_anchor);
    m_selStart = m_anchor.startOfDay().addSecs(WorkFrom * 3600);
    m_selFinish = m_selStart.addSecs(1800);
}

void CalendarView::setMondayFirst(bool mondayFirst)
{
    // Re-applying the current mode recomputes its range with the new first day of the week.
    m_mondayFirst = mondayFirst;
    setMode(m_mode);
}

QDate CalendarView::weekStart(const QDate &day) const
{
    // The day's position 1..7 in its week. With Monday first this is dayOfWeek itself; otherwise
    // Sunday (7) maps to 1 and Monday to 2. A Wednesday (3) in a Sunday-first week gives 4, so the
    // week starts three days earlier.
    const int d = m_mondayFirst ? day.dayOfWeek() : day.dayOfWeek() % 7 + 1;
    return day.addDays(1 - d);
}

void CalendarView::setMode(Mode mode)
{
    m_mode = mode;
    const QDate a = m_anchor;
    switch (mode) {
    case Mode::Day:
        setRange(a, a);
        break;
    case Mode::Week:
        setRange(weekStart(a), weekStart(a).addDays(6));
        break;
    case Mode::MultiWeek: {
        // The grid begins with the week that holds the 1st of the anchor's month, so a month
        // starting midweek shows the last days of the month before.
        const QDate first = weekStart(QDate(a.year(), a.month(), 1));
        setRange(first, first.addDays(7 * WeeksShown - 1));
        break;
    }
    case Mode::Year:
        setRange(QDate(a.year(), 1, 1), QDate(a.year(), 12, 31));
        break;
    }
}

void CalendarView::selectDays(const QDate &first, const QDate &last)
{
    // An invalid first day is ignored; an invalid last day, or one before first, selects just the
    // first day.
    if (!first.isValid())
        return;
    m_anchor = first;
    m_selStart = first.startOfDay();
    // The selection covers whole days, ending at the midnight after the last day.
    m_selFinish = (last.isValid() && last >= first ? last : first).addDays(1).startOfDay();
    // Only day mode widens to the chosen days, capped at 14 columns. Other modes recompute their
    // usual range around the new anchor.
    if (m_mode == Mode::Day && last.isValid() && last > first)
        setRange(first, qMin(last, first.addDays(13)));
    else
        setMode(m_mode);
}

void CalendarView::setRange(const QDate &first, const QDate &last)
{
    // Compared before assigning. The scroll reset and the signal happen only on a real change,
    // while reload always runs.
    const bool changed = first != m_first || last != m_last;
    m_first = first;
    m_last = last;
    // Cleared before reload, so a range change never carries the selected entry over.
    m_selected = -1;
    verticalScrollBar()->setVisible(isTimeGrid());
    reload();
    if (changed) {
        if (isTimeGrid())
            verticalScrollBar()->setValue(WorkFrom * HourHeight);
        emit visibleRangeChanged(m_first, m_last);
    }
}

bool CalendarView::reload()
{
    bool ok = true;
    QString error;
    // The entry selected stays selected when it is still there.
    const CalendarEvent chosen = m_selected >= 0 ? m_events[m_selected] : CalendarEvent();
    m_selected = -1;
    m_events.clear();
    m_busyDays.clear();
    if (m_store) {
        // The store takes a half-open range, so ending at the midnight after m_last includes the
        // whole last day.
        const QDateTime from = m_first.startOfDay(), until = m_last.addDays(1).startOfDay();
        // A year shows only which days are taken.
        ok = m_mode == Mode::Year ? m_store->busyDays(from, until, &m_busyDays)
                                  : m_store->events(from, until, &m_events);
        error = m_store->lastError();
    }
    // A zero num skips the search, leaving nothing selected.
    for (qsizetype i = 0; chosen.num && i < m_events.size(); ++i) {
        const CalendarEvent &e = m_events[i];
        if (e.num == chosen.num && e.originalStart == chosen.originalStart)
            m_selected = int(i);
    }
    // Laid out even after a failure, so no item keeps an index into the cleared list.
    layoutItems();
    viewport()->update();
    if (!ok)
        emit loadFailed(error);
    return ok;
}

void CalendarView::selectEvent(int index)
{
    // Any out-of-range index, including a negative one, clears the selection.
    m_selected = index >= 0 && index < m_events.size() ? index : -1;
    viewport()->update();
}

bool CalendarView::inDayStrip(const CalendarEvent &e) const
{
    // Whole-day entries and entries ending on a later day than they start go in the strip above
    // the hours; all others are placed in the hour columns.
    return e.isAllDay() || e.lastDay() > e.start.date();
}

int CalendarView::columnWidth() const
{
    // Both qMax calls keep the width at least 1 and avoid dividing by zero days.
    return qMax(1, (viewport()->width() - RulerWidth) / qMax(1, dayCount()));
}

void CalendarView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutItems();
}

// The deltas are ignored: layout reads the scroll bar's value, so the items are laid out again
// instead of scrolling pixels.
void CalendarView::scrollContentsBy(int, int)
{
    layoutItems();
    viewport()->update();
}

void CalendarView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    if (!isTimeGrid()) {
        bar->setRange(0, 0);
        return;
    }
    const int visible = qMax(0, viewport()->height() - timeTop());
    bar->setPageStep(visible);
    // Scrolling covers the 24 hours minus the part that fits below timeTop().
    bar->setRange(0, qMax(0, 24 * HourHeight - visible));
}

void CalendarView::layoutItems()
{
    m_items.clear();
    m_hidden.clear();
    // Year mode takes neither branch, so it has no items and itemAt finds nothing there.
    if (isTimeGrid())
        layoutTimeGrid();
    else if (m_mode == Mode::MultiWeek)
        layoutWeeks();
    updateScrollBar();
}

void CalendarView::layoutTimeGrid()
{
    const int days = dayCount();
    const int width = columnWidth();
    // The days' strip: whole-day entries in rows, each in the first row free.
    QList<QList<std::pair<int, int>>> rows; // per row, the column spans taken
    QList<Item> strip;
    QList<QList<int>> timed(days);
    for (int i = 0; i < m_events.size(); ++i) {
        const CalendarEvent &e = m_events[i];
        if (!inDayStrip(e)) {
            // A timed entry goes to the column of its start day; one starting outside the range
            // gets no item.
            const int column = int(m_first.daysTo(e.start.date()));
            if (column >= 0 && column < days)
                timed[column] << i;
            continue;
        }
        // Strip entries are clipped to the visible columns. An entry from two days before m_first
        // through day 1 gets from 0 and to 1.
        const int from = int(qMax<qint64>(0, m_first.daysTo(e.start.date())));
        const int to = int(qMin<qint64>(days - 1, m_first.daysTo(e.lastDay())));
        int row = 0;
        // First-fit search: a row is free when none of its spans overlaps [from, to], with both
        // ends inclusive. With {0,2} in row 0, a new {2,3} overlaps because 0 <= 3 and 2 <= 2, so
        // it goes to row 1.
        for (; row < rows.size(); ++row) {
            const bool free = std::none_of(rows[row].begin(), rows[row].end(), [&](auto span) {
                return span.first <= to && from <= span.second;
            });
            if (free)
                break;
        }
        if (row == rows.size())
            rows.append(QList<std::pair<int, int>>());
        rows[row].append({from, to});
        strip.append({i,
                      QRect(RulerWidth + from * width + 2, HeaderHeight + 3 + row * LineHeight,
                            (to - from + 1) * width - 4, LineHeight - 2),
                      false});
    }
    // Always at least one row high, even with no strip entries, plus 6 pixels of padding.
    m_stripHeight = qMax<int>(1, rows.size()) * LineHeight + 6;
    // Strip items come first, so timed items are painted after them and found first by itemAt,
    // which searches from the end.
    m_items = strip;

    // Timed entries: those that overlap share their day's width in columns.
    const int top = timeTop() - verticalScrollBar()->value();
    for (int day = 0; day < days; ++day) {
        const QList<int> &list = timed[day];
        int at = 0;
        while (at < list.size()) {
            // A cluster: entries joined by overlaps.
            QList<QDateTime> columnEnds;
            QList<std::pair<int, int>> placed; // event, column
            QDateTime clusterEnd;
            int next = at;
            for (; next < list.size(); ++next) {
                const CalendarEvent &e = m_events[list[next]];
                // Short or zero-length entries count as lasting at least SnapSecs, so they keep a
                // height and can overlap.
                const QDateTime end = qMax(e.finish, e.start.addSecs(SnapSecs));
                // The day's list keeps m_events' order, and the break assumes that order is by
                // start. A cluster ends at the first entry starting at or after the latest end so
                // far.
                if (next > at && e.start >= clusterEnd)
                    break;
                int column = 0;
                // Reuses the first column whose last entry has ended by this start. With A
                // 9:00-10:00 in column 0 and B 9:30-11:00 in column 1, C at 10:00 finds column 0
                // free, because 10:00 > 10:00 is false.
                while (column < columnEnds.size() && columnEnds[column] > e.start)
                    ++column;
                if (column == columnEnds.size())
                    columnEnds.append(end);
                else
                    columnEnds[column] = end;
                placed.append({list[next], column});
                clusterEnd = clusterEnd.isValid() ? qMax(clusterEnd, end) : end;
            }
            const int columns = int(columnEnds.size());
            const int x0 = RulerWidth + day * width + 2;
            // Every entry of a cluster gets the same width, the column width minus 10 split by the
            // cluster's column count, even if it overlaps only some of the others.
            const int w = (width - 10) / columns;
            for (const auto &[index, column] : placed) {
                const CalendarEvent &e = m_events[index];
                const QDate d = m_first.addDays(day);
                // Offsets are measured from this column's midnight. The end is capped at 24 hours
                // so an entry never draws below the grid, and an entry at 09:30 starts 9.5
                // HourHeights down.
                const double y1 = d.startOfDay().secsTo(e.start) / 3600.0 * HourHeight;
                const double y2 =
                    qMin<qint64>(86400,
                                 d.startOfDay().secsTo(qMax(e.finish, e.start.addSecs(SnapSecs)))) /
                    3600.0 * HourHeight;
                m_items.append(
                    {index, QRect(x0 + column * w, top + int(y1), w - 2, qMax(6, int(y2 - y1) - 1)),
                     true});
            }
            at = next;
        }
    }
}

void CalendarView::layoutWeeks()
{
    // Seven equal columns and WeeksShown equal rows below the weekday header, the same cells
    // dayRect and dayAt use.
    const int width = qMax(1, viewport()->width() / 7);
    const int height = qMax(1, (viewport()->height() - HeaderHeight) / WeeksShown);
    // Counts the lines already used in each day's cell.
    QHash<QDate, int> used;
    for (int i = 0; i < m_events.size(); ++i) {
        const CalendarEvent &e = m_events[i];
        const QDate end = qMin(e.lastDay(), m_last);
        // One item per covered day within the range, so a multi-day entry shows in every cell it
        // spans.
        for (QDate d = qMax(e.start.date(), m_first); d <= end; d = d.addDays(1)) {
            const int n = int(m_first.daysTo(d));
            const int line = used[d]++;
            const int x = (n % 7) * width;
            // The first entry line sits below the cell's date line.
            const int y = HeaderHeight + (n / 7) * height + LineHeight + 2 + line * LineHeight;
            // An entry line that would pass the cell's bottom is only counted in m_hidden; the
            // count is painted as a "more" note.
            if (y + LineHeight > HeaderHeight + (n / 7 + 1) * height) {
                ++m_hidden[d];
                continue;
            }
            m_items.append({i, QRect(x + 3, y, width - 6, LineHeight - 2), false});
        }
    }
}

// Returns the first piece of the entry, which for a multi-day entry is its first visible day, or
// an empty rect when it has none.
QRect CalendarView::eventRect(int index) const
{
    for (const Item &item : m_items) {
        if (item.event == index)
            return item.rect;
    }
    return {};
}

// The horizontal centre of the moment's day column and its height on the scrolled hour grid; drag
// previews are placed by it.
QPoint CalendarView::pointFor(const QDateTime &moment) const
{
    const int day = int(m_first.daysTo(moment.date()));
    const double hours = moment.time().msecsSinceStartOfDay() / 3600000.0;
    return QPoint(RulerWidth + day * columnWidth() + columnWidth() / 2,
                  timeTop() - verticalScrollBar()->value() + int(hours * HourHeight) + 1);
}

// The year is laid out as four columns and three rows of months, each inset by 4 pixels.
QRect CalendarView::monthRect(int month) const
{
    const int w = viewport()->width() / 4;
    const int h = viewport()->height() / 3;
    return QRect(((month - 1) % 4) * w, ((month - 1) / 4) * h, w, h).adjusted(4, 4, -4, -4);
}

QRect CalendarView::dayRect(const QDate &day) const
{
    // Days outside the shown range have an empty rect, which contains no point.
    if (day < m_first || day > m_last)
        return {};
    if (m_mode == Mode::Year) {
        const QRect m = monthRect(day.month());
        // Counting from the week start before the 1st puts each day in its weekday column. Six
        // rows sit below two caption lines, the month title and the weekday names.
        const QDate first = weekStart(QDate(day.year(), day.month(), 1));
        const int n = int(first.daysTo(day));
        const int w = m.width() / 7;
        const int h = (m.height() - 2 * LineHeight) / 6;
        return QRect(m.left() + (n % 7) * w, m.top() + 2 * LineHeight + (n / 7) * h, w, h);
    }
    const int n = int(m_first.daysTo(day));
    if (m_mode == Mode::MultiWeek) {
        const int w = viewport()->width() / 7;
        const int h = (viewport()->height() - HeaderHeight) / WeeksShown;
        return QRect((n % 7) * w, HeaderHeight + (n / 7) * h, w, h);
    }
    return QRect(RulerWidth + n * columnWidth(), 0, columnWidth(), viewport()->height());
}

QDate CalendarView::dayAt(const QPoint &pos) const
{
    // Year mode searches month by month and returns an invalid date for points between day cells.
    if (m_mode == Mode::Year) {
        for (int month = 1; month <= 12; ++month) {
            if (!monthRect(month).contains(pos))
                continue;
            const QDate first(m_first.year(), month, 1);
            for (QDate d = first; d.month() == month; d = d.addDays(1)) {
                if (dayRect(d).contains(pos))
                    return d;
            }
        }
        return {};
    }
    if (m_mode == Mode::MultiWeek) {
        const int w = qMax(1, viewport()->width() / 7);
        const int h = qMax(1, (viewport()->height() - HeaderHeight) / WeeksShown);
        // Points outside the grid are clamped to the nearest row and column.
        const int row = qBound(0, (pos.y() - HeaderHeight) / h, WeeksShown - 1);
        return m_first.addDays(row * 7 + qBound(0, pos.x() / w, 6));
    }
    // Clamped to existing columns, so points on the ruler or past the last column map to the first
    // or last day.
    const int column = qBound(0, (pos.x() - RulerWidth) / columnWidth(), dayCount() - 1);
    return m_first.addDays(column);
}

QDateTime CalendarView::momentAt(const QPoint &pos, bool snapDown) const
{
    const QDate day = dayAt(pos);
    // Outside the hour area the moment is the day's midnight.
    if (!isTimeGrid() || pos.y() < timeTop())
        return day.startOfDay();
    const double hours = double(pos.y() - timeTop() + verticalScrollBar()->value()) / HourHeight;
    // Clamped to the day so a drag past the bottom ends at the next midnight.
    const qint64 secs = qBound(qint64(0), qint64(hours * 3600), qint64(86400));
    return snapped(day.startOfDay().addSecs(secs), SnapSecs, snapDown);
}

int CalendarView::itemAt(const QPoint &pos) const
{
    // The last drawn is on top.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        if (m_items[i].rect.contains(pos))
            return m_items[i].event;
    }
    return -1;
}

// Painting

void CalendarView::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    if (isTimeGrid())
        paintTimeGrid(p);
    else if (m_mode == Mode::MultiWeek)
        paintWeeks(p);
    else
        paintYear(p);
}

void CalendarView::paintTimeGrid(QPainter &p)
{
    const int width = columnWidth();
    const int top = timeTop();
    const int scroll = verticalScrollBar()->value();
    const int h = viewport()->height();
    const QDate today = Clock::today();

    // The hours, then the days over them.
    p.save();
    // Clipped below the header and strip so hours scrolled up don't draw over the day captions.
    p.setClipRect(0, top, viewport()->width(), h - top);
    for (int day = 0; day < dayCount(); ++day) {
        const int x = RulerWidth + day * width;
        p.fillRect(x, top - scroll, width, 24 * HourHeight, RestColor);
        const QDate d = m_first.addDays(day);
        // Monday to Friday are working days whatever day begins the week.
        const bool workday = d.dayOfWeek() <= 5;
        if (workday)
            p.fillRect(x, top - scroll + WorkFrom * HourHeight, width,
                       (WorkUntil - WorkFrom) * HourHeight, WorkColor);
        // The selected time.
        const QDateTime s = qMax(m_selStart, d.startOfDay());
        const QDateTime f = qMin(m_selFinish, d.addDays(1).startOfDay());
        // The selected time is shaded only while no entry is selected.
        if (s < f && s.date() == d && m_selected < 0) {
            const int y1 = top - scroll + int(d.startOfDay().secsTo(s) / 3600.0 * HourHeight);
            const int y2 = top - scroll + int(d.startOfDay().secsTo(f) / 3600.0 * HourHeight);
            p.fillRect(x, y1, width, y2 - y1, SelectionColor.lighter(160));
        }
    }
    // 48 half-hour lines; even ones are the hour lines and get the darker shade.
    for (int half = 0; half < 48; ++half) {
        const int y = top - scroll + half * HourHeight / 2;
        p.setPen(half % 2 ? QColor(243, 228, 177) : QColor(234, 208, 152));
        p.drawLine(RulerWidth, y, viewport()->width(), y);
    }
    p.setPen(LineColor);
    for (int day = 0; day <= dayCount(); ++day)
        p.drawLine(RulerWidth + day * width, top, RulerWidth + day * width, h);

    // The ruler: each hour with its minutes.
    p.fillRect(0, top, RulerWidth, h - top, HeaderColor);
    QFont big = font();
    // Hour numbers are 1.4 times the font size and the minute marks 0.8 times.
    big.setPointSizeF(font().pointSizeF() * 1.4);
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.8);
    for (int hour = 0; hour < 24; ++hour) {
        const int y = top - scroll + hour * HourHeight;
        p.setPen(LineColor);
        p.drawLine(6, y, RulerWidth - 4, y);
        p.drawLine(RulerWidth - 14, y + HourHeight / 2, RulerWidth - 4, y + HourHeight / 2);
        p.setPen(Qt::black);
        p.setFont(big);
        p.drawText(QRect(0, y + 2, RulerWidth - 24, HourHeight - 4), Qt::AlignRight | Qt::AlignTop,
                   QString::number(hour));
        p.setFont(small);
        p.drawText(QRect(RulerWidth - 24, y + 2, 20, HourHeight / 2), Qt::AlignLeft | Qt::AlignTop,
                   u"00"_s);
        p.drawText(QRect(RulerWidth - 24, y + HourHeight / 2 + 2, 20, HourHeight / 2),
                   Qt::AlignLeft | Qt::AlignTop, u"30"_s);
    }
    p.setFont(font());
    p.restore();

    // Day captions and the days' strip.
    p.fillRect(0, 0, viewport()->width(), top, HeaderColor);
    for (int day = 0; day < dayCount(); ++day) {
        const QDate d = m_first.addDays(day);
        const QRect caption(RulerWidth + day * width, 0, width, HeaderHeight);
        p.fillRect(caption.adjusted(1, 1, 0, 0), d == today ? TodayColor : HeaderColor.darker(104));
        p.setPen(Qt::black);
        // As much of the date as the column holds.
        QString text = u"%1月%2日 %3"_s.arg(d.month()).arg(d.day()).arg(weekDayName(d));
        if (fontMetrics().horizontalAdvance(text) > width - 6)
            text = u"%1日 %2"_s.arg(d.day()).arg(weekDayName(d));
        if (fontMetrics().horizontalAdvance(text) > width - 6)
            text = u"%1 %2"_s.arg(d.day()).arg(WeekDays[d.dayOfWeek() - 1]);
        p.drawText(caption, Qt::AlignCenter, text);
        // Each day's strip area gets a white background below its caption.
        p.fillRect(RulerWidth + day * width + 1, HeaderHeight, width - 1, m_stripHeight, Qt::white);
    }
    p.setPen(LineColor);
    p.drawLine(0, top - 1, viewport()->width(), top - 1);
    p.drawLine(0, HeaderHeight, viewport()->width(), HeaderHeight);

    // Timed items are clipped to the hour area so scrolled entries can't cover the strip; strip
    // items are drawn unclipped.
    for (const Item &item : std::as_const(m_items)) {
        if (!item.timed) {
            paintItem(p, item);
            continue;
        }
        p.save();
        p.setClipRect(RulerWidth, top, viewport()->width(), h - top);
        paintItem(p, item);
        p.restore();
    }
}

void CalendarView::paintItem(QPainter &p, const Item &item)
{
    const CalendarEvent &e = m_events[item.event];
    QRect r = item.rect;
    QString timeText;
    // Only the selected entry draws a preview, and only during a drag that has produced preview
    // times.
    if (m_dragging && item.event == m_selected && m_previewStart.isValid()) {
        // Where the entry is being dragged to.
        if (isTimeGrid() && item.timed) {
            const QPoint a = pointFor(m_previewStart);
            const QPoint b = pointFor(m_previewFinish);
            // A timed preview goes in the preview start's column at the full column width minus
            // 10, not in its cluster column.
            const int x =
                RulerWidth + int(m_first.daysTo(m_previewStart.date())) * columnWidth() + 2;
            r = QRect(x, a.y(), columnWidth() - 10, qMax(6, b.y() - a.y() - 1));
        } else {
            // Other items shift by the offset between day cells. In a time grid those cells all
            // start at y 0, so a strip item moves only sideways.
            r.translate(dayRect(m_previewStart.date()).topLeft() -
                        dayRect(e.start.date()).topLeft());
        }
        timeText =
            m_previewStart.toString(u"HH:mm"_s) + u"-"_s + m_previewFinish.toString(u"HH:mm"_s);
    }
    const QColor label = CalendarLabels::color(e.labelColor);
    // An invalid label colour falls back to white; the 5-pixel bar at the left shows the entry's
    // state.
    p.fillRect(r, label.isValid() ? label : Qt::white);
    p.fillRect(QRect(r.left(), r.top(), 5, r.height()), CalendarLabels::showAsColor(e.state));
    p.setPen(item.event == m_selected ? QPen(Qt::black, 2) : QPen(QColor(93, 140, 201)));
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(Qt::black);
    QString text = e.caption;
    if (!e.location.isEmpty())
        text += u" (%1)"_s.arg(e.location);
    if (e.isRecurring())
        text = u"↻ "_s + text;
    if (!timeText.isEmpty())
        text = timeText + u" "_s + text;
    else if (!item.timed && !e.isAllDay() && !inDayStrip(e))
        text = e.start.toString(u"HH:mm"_s) + u" "_s + text;
    const QRect inner = r.adjusted(8, 1, -3, -1);
    const int flags =
        (item.timed ? Qt::AlignTop | Qt::TextWordWrap : Qt::AlignVCenter) | Qt::AlignLeft;
    // Text wraps only in timed items tall enough for more than two lines; everything else is one
    // elided line.
    if (item.timed && inner.height() > 2 * fontMetrics().height())
        p.drawText(inner, flags, text);
    else
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft,
                   fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
}

void CalendarView::paintWeeks(QPainter &p)
{
    const int w = viewport()->width() / 7;
    p.fillRect(0, 0, viewport()->width(), HeaderHeight, HeaderColor);
    for (int c = 0; c < 7; ++c) {
        p.setPen(Qt::black);
        p.drawText(QRect(c * w, 0, w, HeaderHeight), Qt::AlignCenter,
                   weekDayName(m_first.addDays(c)));
    }
    const QDate today = Clock::today();
    // The month counted as current is the grid's eighth day's. The grid begins at most six days
    // before the 1st, so that day falls between the 2nd and the 8th of the anchor's month.
    const int month = m_first.addDays(7).month();
    for (int n = 0; n < 7 * WeeksShown; ++n) {
        const QDate d = m_first.addDays(n);
        const QRect cell = dayRect(d);
        // The selected days are shaded only while no entry is selected.
        const bool selected = d.startOfDay() >= m_selStart && d.startOfDay() < m_selFinish;
        p.fillRect(cell, selected && m_selected < 0 ? SelectionColor.lighter(170)
                         : d.month() == month       ? WorkColor
                                                    : RestColor);
        p.fillRect(cell.left(), cell.top(), cell.width(), LineHeight,
                   d == today ? TodayColor : HeaderColor);
        p.setPen(LineColor);
        p.drawRect(cell.adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        // The first cell and each month's first day show the month with the day.
        const QString caption = d.day() == 1 || n == 0 ? u"%1月%2日"_s.arg(d.month()).arg(d.day())
                                                       : QString::number(d.day());
        p.drawText(cell.adjusted(4, 0, -4, 0)
                       .intersected(QRect(cell.left(), cell.top(), cell.width(), LineHeight)),
                   Qt::AlignRight | Qt::AlignVCenter, caption);
        if (const int more = m_hidden.value(d))
            p.drawText(cell.adjusted(4, 0, -4, -2), Qt::AlignRight | Qt::AlignBottom,
                       u"还有 %1 项…"_s.arg(more));
    }
    for (const Item &item : std::as_const(m_items))
        paintItem(p, item);
}

void CalendarView::paintYear(QPainter &p)
{
    const QDate today = Clock::today();
    QFont bold = font();
    bold.setBold(true);
    for (int month = 1; month <= 12; ++month) {
        const QRect m = monthRect(month);
        p.fillRect(m.left(), m.top(), m.width(), LineHeight, HeaderColor);
        p.setPen(Qt::black);
        p.setFont(bold);
        p.drawText(QRect(m.left(), m.top(), m.width(), LineHeight), Qt::AlignCenter,
                   u"%1年%2月"_s.arg(m_first.year()).arg(month));
        p.setFont(font());
        const QDate first(m_first.year(), month, 1);
        const QDate start = weekStart(first);
        const int w = m.width() / 7;
        for (int c = 0; c < 7; ++c)
            p.drawText(QRect(m.left() + c * w, m.top() + LineHeight, w, LineHeight),
                       Qt::AlignCenter, WeekDays[start.addDays(c).dayOfWeek() - 1]);
        for (QDate d = first; d.month() == month; d = d.addDays(1)) {
            const QRect cell = dayRect(d);
            const bool selected = d.startOfDay() >= m_selStart && d.startOfDay() < m_selFinish;
            // Selection shading wins over busy shading, but busy days keep their bold number
            // either way.
            if (selected)
                p.fillRect(cell, SelectionColor.lighter(160));
            else if (m_busyDays.contains(d))
                p.fillRect(cell.adjusted(1, 1, -1, -1), WorkColor.darker(108));
            if (d == today) {
                p.setPen(Qt::red);
                p.drawRect(cell.adjusted(1, 1, -2, -2));
            }
            p.setPen(Qt::black);
            p.setFont(m_busyDays.contains(d) ? bold : font());
            p.drawText(cell, Qt::AlignCenter, QString::number(d.day()));
        }
        p.setFont(font());
        p.setPen(LineColor);
        p.drawRect(m.adjusted(0, 0, -1, -1));
    }
}

// The mouse and the keys

void CalendarView::mousePressEvent(QMouseEvent *event)
{
    setFocus();
    // Kept as the origin of the drag threshold and of any move.
    m_pressPos = event->position().toPoint();
    m_dragging = false;
    m_drag = Drag::None;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    const int index = itemAt(m_pressPos);
    if (index >= 0) {
        selectEvent(index);
        // A right click only selects, and year mode never drags an entry.
        if (event->button() != Qt::LeftButton || m_mode == Mode::Year)
            return;
        m_drag = Drag::Move;
        const QRect r = eventRect(index);
        const bool timed = std::any_of(m_items.begin(), m_items.end(),
                                       [&](const Item &i) { return i.event == index && i.timed; });
        // Only timed items resize: the bottom five pixels move the end and the top four the start.
        // mouseMoveEvent uses the same bands to set the cursor.
        if (timed && m_pressPos.y() >= r.bottom() - 4)
            m_drag = Drag::ResizeEnd;
        else if (timed && m_pressPos.y() <= r.top() + 3)
            m_drag = Drag::ResizeStart;
        // Snapped to the nearest SnapSecs; a move shifts the entry by the distance from this
        // moment.
        m_pressMoment = momentAt(m_pressPos, false);
        return;
    }
    m_selected = -1;
    // Year mode selects the clicked day but sets no drag, so dragging there selects nothing more.
    if (m_mode == Mode::Year) {
        const QDate d = dayAt(m_pressPos);
        if (d.isValid()) {
            m_selStart = d.startOfDay();
            m_selFinish = d.addDays(1).startOfDay();
        }
    } else if (isTimeGrid() && m_pressPos.y() >= timeTop()) {
        // The press selects the half hour under the pointer.
        m_selStart = snapped(momentAt(m_pressPos), 1800, true);
        m_selFinish = m_selStart.addSecs(1800);
        m_drag = Drag::Select;
    } else {
        m_selStart = dayAt(m_pressPos).startOfDay();
        m_selFinish = m_selStart.addDays(1);
        m_drag = Drag::Select;
    }
    // The fixed end of a selection drag.
    m_pressMoment = m_selStart;
    viewport()->update();
}

void CalendarView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_drag == Drag::None || !(event->buttons() & Qt::LeftButton)) {
        // The edges of a timed entry resize it.
        const int index = itemAt(pos);
        const QRect r = index >= 0 ? eventRect(index) : QRect();
        const bool edge = isTimeGrid() && index >= 0 && pos.y() >= timeTop() &&
                          (pos.y() >= r.bottom() - 4 || pos.y() <= r.top() + 3);
        viewport()->setCursor(edge ? Qt::SizeVerCursor : Qt::ArrowCursor);
        return;
    }
    // Until the pointer passes the platform's drag distance the press stays a click, so it never
    // moves an entry.
    if (!m_dragging && (pos - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragging = true;
    if (m_drag == Drag::Select) {
        // The selection grows in half hours when the press was in the hour area, otherwise in
        // whole days, and it includes the cell under the pointer. With a press at 09:00 and the
        // pointer at 10:10, at snaps to 10:00 and the span is 09:00-10:30.
        const QDateTime at = isTimeGrid() && m_pressPos.y() >= timeTop()
                                 ? snapped(momentAt(pos), 1800, true)
                                 : dayAt(pos).startOfDay();
        const int step = isTimeGrid() && m_pressPos.y() >= timeTop() ? 1800 : 86400;
        m_selStart = qMin(m_pressMoment, at);
        m_selFinish = qMax(m_pressMoment, at).addSecs(step);
        viewport()->update();
        return;
    }
    const CalendarEvent &e = m_events[m_selected];
    const QDateTime at = momentAt(pos, false);
    if (m_drag == Drag::Move) {
        qint64 shift = m_pressMoment.secsTo(at);
        // Strip and week items move by whole days. A press on Tuesday 15:00 dragged to Thursday
        // 09:00 shifts the entry by two days.
        if (!isTimeGrid() || !std::any_of(m_items.begin(), m_items.end(), [&](const Item &i) {
                return i.event == m_selected && i.timed;
            }))
            shift = m_pressMoment.date().daysTo(at.date()) * 86400; // whole days
        m_previewStart = e.start.addSecs(shift);
        m_previewFinish = e.finish.addSecs(shift);
    } else if (m_drag == Drag::ResizeEnd) {
        m_previewStart = e.start;
        // Resizing keeps the entry at least SnapSecs long in either direction.
        m_previewFinish = qMax(e.start.addSecs(SnapSecs), at);
    } else {
        m_previewStart = qMin(at, e.finish.addSecs(-SnapSecs));
        m_previewFinish = e.finish;
    }
    viewport()->update();
}

void CalendarView::mouseReleaseEvent(QMouseEvent *)
{
    const Drag drag = m_drag;
    const bool dragged = m_dragging;
    m_drag = Drag::None;
    m_dragging = false;
    // Clicks, selection drags and drags with no selected entry emit nothing.
    if (!dragged || drag == Drag::Select || m_selected < 0) {
        viewport()->update();
        return;
    }
    // A copy, so it stays valid if a receiver of eventMoved reloads the list.
    const CalendarEvent e = m_events[m_selected];
    const QDateTime start = m_previewStart, finish = m_previewFinish;
    m_previewStart = m_previewFinish = {};
    viewport()->update();
    if (start != e.start || finish != e.finish)
        emit eventMoved(e, start, finish, drag != Drag::Move);
}

void CalendarView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    const int index = itemAt(pos);
    if (index >= 0) {
        emit openEventRequested(m_events[index]);
        return;
    }
    if (m_mode == Mode::Year) {
        const QDate d = dayAt(pos);
        if (d.isValid())
            emit dayActivated(d);
        return;
    }
    // A double click away from the selection makes a new one there.
    const QDateTime at = momentAt(pos);
    // A double click inside the current selection keeps the whole selection for the new entry.
    if (at < m_selStart || at >= m_selFinish) {
        const bool timeGrid = isTimeGrid() && pos.y() >= timeTop();
        m_selStart = timeGrid ? snapped(at, 1800, true) : at.date().startOfDay();
        m_selFinish = m_selStart.addSecs(timeGrid ? 1800 : 86400);
    }
    // The new entry is whole-day only when the span runs midnight to midnight and the click was
    // not in the hour area.
    const bool allDay = m_selStart.time() == QTime(0, 0) && m_selFinish.time() == QTime(0, 0) &&
                        !(isTimeGrid() && pos.y() >= timeTop());
    emit newEventRequested(m_selStart, m_selFinish, allDay);
}

void CalendarView::keyPressEvent(QKeyEvent *event)
{
    if (m_selected >= 0 && event->key() == Qt::Key_Delete) {
        emit deleteRequested(m_events[m_selected]);
        return;
    }
    if (m_selected >= 0 && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        emit openEventRequested(m_events[m_selected]);
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void CalendarView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    // The index is captured before the menu runs. Because the list may change while it is open, it
    // is checked again against the list's size before use.
    const int index = m_selected;
    QAction *add = menu.addAction(u"新建日程(&N)"_s);
    QAction *open = menu.addAction(u"打开(&O)"_s);
    QAction *remove = menu.addAction(u"删除(&D)"_s);
    open->setEnabled(index >= 0);
    remove->setEnabled(index >= 0);
    QAction *chosen = menu.exec(event->globalPos());
    // Whole-day is judged only by midnight bounds here, since there is no click position to test.
    if (chosen == add)
        emit newEventRequested(m_selStart, m_selFinish,
                               m_selStart.time() == QTime(0, 0) &&
                                   m_selFinish.time() == QTime(0, 0));
    else if (chosen == open && index >= 0 && index < m_events.size())
        emit openEventRequested(m_events[index]);
    else if (chosen == remove && index >= 0 && index < m_events.size())
        emit deleteRequested(m_events[index]);
}
