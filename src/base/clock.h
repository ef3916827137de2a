#pragma once

#include <QDateTime>

// The one source of "now" and "today"; tests can stop it at a fixed moment.
class Clock
{
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    static void setNow(const QDateTime &fixed);
    static void reset();

    // Without TZ the C library looks at the zone file again on every
    // conversion to local time, which a calendar makes by the thousand:
    // the zone the program starts in is kept. Call before any thread starts.
    static void keepLocalZone();
};
