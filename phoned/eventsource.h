#pragma once

#include "telephony/lineevent.h"

#include <QObject>

// Where line events come from: the control socket of tavrel-phone, and the
// real telephone systems. A source reports what happened on which line; the
// server numbers the calls and hands the events on.
class EventSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual bool start(QString *error) = 0;

signals:
    void happened(LineEvent::Kind kind, int line, const QString &number);
};
