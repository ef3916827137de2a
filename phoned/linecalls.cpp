#include "linecalls.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

QString LineCalls::newId()
{
    // Unique across restarts of the server: its start time, then a count.
    if (m_prefix.isEmpty())
        m_prefix = QString::number(QDateTime::currentMSecsSinceEpoch(), 36);
    return m_prefix + u'-' + QString::number(++m_serial);
}

LineEvent LineCalls::event(LineEvent::Kind kind, int line, const QString &number)
{
    using Kind = LineEvent::Kind;
    LineEvent e;
    e.kind = kind;
    e.line = line;
    e.number = (kind == Kind::CallIn || kind == Kind::CallOut) ? number : QString();
    e.time = QDateTime::currentDateTime();
    QString &current = m_current[line];
    // A ring starts a call; so does a handset lifted or a number dialled
    // on a quiet line.
    if (kind == Kind::CallIn || current.isEmpty())
        current = newId();
    e.callId = current;
    if (kind == Kind::HookOn || kind == Kind::NoAnswer)
        m_current.remove(line);
    return e;
}
