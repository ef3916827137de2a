#include "eventsource.h"

using namespace Qt::StringLiterals;

void EventSource::dial(int, const QString &, const DialDone &done)
{
    done(u"this telephone system cannot dial"_s);
}
