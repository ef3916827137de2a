#pragma once

#include "telephony/lineevent.h"

#include <QHash>

// Gives every call on a line its id: an incoming call from its ring to its
// hang-up or its end unanswered, an outgoing one from the handset lifted to
// put down. Events of one call carry the same id.
class LineCalls
{
public:
    LineEvent event(LineEvent::Kind kind, int line, const QString &number);

private:
    QString newId();

    QHash<int, QString> m_current; // the call going on, by line
    quint64 m_serial = 0;
    QString m_prefix;
};
