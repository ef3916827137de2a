#include "bespeakviews.h"

#include "data/columns.h"
#include "data/reminderqueries.h"

namespace BespeakViews {

Range range(View view, const QDate &today, bool mondayFirst, int upcomingDays)
{
    const auto days = [](const QDate &first, const QDate &last) {
        return Range{first.startOfDay(), last.addDays(1).startOfDay()};
    };
    switch (view) {
    case Today:
        return days(today, today);
    case Tomorrow:
        return days(today.addDays(1), today.addDays(1));
    case ThisWeek: {
        const ReminderQueries::DateRange week = ReminderQueries::weekRange(today, mondayFirst);
        return days(week.start.date(), week.end.date());
    }
    case Upcoming:
        return days(today, today.addDays(qMax(0, upcomingDays)));
    case Expired:
        return {QDateTime(), today.startOfDay()};
    case All:
        break;
    }
    return {};
}

QList<FilterCondition> conditions(View view, const QDate &today, bool mondayFirst, int upcomingDays)
{
    const Range r = range(view, today, mondayFirst, upcomingDays);
    QList<FilterCondition> out;
    if (r.from.isValid())
        out.append({Column::Appointment::Start, FilterOp::GreaterEqual, r.from});
    if (r.until.isValid())
        out.append({Column::Appointment::Start, FilterOp::Less, r.until});
    return out;
}

} // namespace BespeakViews
