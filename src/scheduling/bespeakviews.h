#pragma once

#include "data/cursorsql.h"

#include <QDateTime>

// The time views of the appointment list: which appointments each lists,
// by their start. A view is a range of starts, from a first moment up to,
// not including, an end, so the last second of a day is in it whatever its
// fraction; a bound left null is open.
namespace BespeakViews {

enum View { Today = 0, Tomorrow = 1, ThisWeek = 2, Upcoming = 3, Expired = 4, All = 5 };

struct Range
{
    QDateTime from;  // the first start listed; null: no lower bound
    QDateTime until; // the first start no longer listed; null: no upper bound
};

// The starts a view lists on the day today: this week's days begin on
// Sunday, or on Monday when mondayFirst; the upcoming view reaches to the
// end of the day upcomingDays after today.
Range range(View view, const QDate &today, bool mondayFirst, int upcomingDays);

// The same as conditions on the appointments' Start, values bound.
QList<FilterCondition> conditions(View view, const QDate &today, bool mondayFirst,
                                  int upcomingDays);

} // namespace BespeakViews
