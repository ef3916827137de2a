#pragma once

// Event sources the tests drive directly, in place of a telephone system.

#include "eventsource.h"

#include <QStringList>

class ScriptedSource : public EventSource
{
public:
    bool start(QString *) override { return true; }
    void send(LineEvent::Kind kind, int line, const QString &number = {})
    {
        emit happened(kind, line, number);
    }
};

// A telephone system that dials: it takes every dial and notes it as
// "<line> <number>".
class DiallingSource : public ScriptedSource
{
public:
    bool canDial() const override { return true; }
    void dial(int line, const QString &number, const DialDone &done) override
    {
        dialled << QString::number(line) + u' ' + number;
        done({});
    }
    QStringList dialled;
};
