#pragma once

#include "telephony/lineevent.h"

#include <QObject>

#include <functional>

// Where line events come from: the control socket of tavrel-phone, and the
// real telephone systems. A source reports what happened on which line; the
// server numbers the calls and hands the events on. A source that drives a
// telephone system may also dial for a line.
class EventSource : public QObject
{
    Q_OBJECT

public:
    // Called once with an empty text when the dial was taken, or the reason
    // it was not.
    using DialDone = std::function<void(const QString &error)>;

    using QObject::QObject;
    virtual bool start(QString *error) = 0;

    virtual bool canDial() const { return false; }
    // Rings the extension of `line` and connects it to `number` (digits with
    // an optional leading "+", see dialableNumber()).
    virtual void dial(int line, const QString &number, const DialDone &done);

signals:
    void happened(LineEvent::Kind kind, int line, const QString &number);
};
