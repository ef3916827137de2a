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
};
