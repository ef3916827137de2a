#pragma once

#include "telephony/calleridentity.h"

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QVariant>

#include <functional>

class CallInPopups;

// What the line display shows: the latest call still going on, or idle.
struct LineDisplay
{
    enum class State { Idle, Incoming, Outgoing };
    State state = State::Idle;
    QString number;

    QString text() const; // "空闲", "电话呼入", "电话呼出"
    bool busy() const { return state != State::Idle; }
    bool operator==(const LineDisplay &) const = default;
};

// The call state machine of the main window: the five line events of the
// caller-ID client turned into the line display, the call records with
// their durations, the popups and the visit editor after an outgoing call.
// Every line keeps its own call, so a desktop following all lines logs two
// calls at once apart. A call never moves the shared cursors while a
// client, contact or visit is being edited.
class CallHandler : public QObject
{
    Q_OBJECT

public:
    explicit CallHandler(CallInPopups *popups, QObject *parent = nullptr);

    // The call on one line, from its first event to its hang-up.
    struct LineCall
    {
        bool InCall = false;         // rang, not yet ended
        bool CallOutPending = false; // dialled, not yet put down
        QString CallOutNumber;
        QString number; // shown
        QString callId;
        QDateTime hookOffTime;
        QDateTime CallTime; // of the call's record
        QVariant recordKey; // the record, once written or found
        quint64 order = 0;  // the latest call is shown
    };

    // The line events; sLocalNum names the line, sCallID the call (both may
    // be empty: the call test reports a call on no line).
    void TMNCCallIn(const QString &sLocalNum, const QString &sCallInNum,
                    const QString &sCallID = {});
    void TMNCHookOff(const QString &sLocalNum, const QString &sTime, const QString &sCallID = {});
    void TMNCCallOut(const QString &sLocalNum, const QString &sCallOutNum,
                     const QString &sCallID = {});
    void TMNCHookOn(const QString &sLocalNum, const QString &sTime, const QString &sCallID = {});
    void TMNCNoAnswer(const QString &sLocalNum, const QString &sCallID = {});
    // The link to the telephone server is gone, and with it every hang-up
    // still to come: all lines are idle again.
    void lineLost();

    LineDisplay display() const { return m_display; }
    // When the most recent call record of this desktop was written.
    QDateTime CallTime() const { return m_callTime; }
    const QMap<QString, LineCall> &lines() const { return m_lines; }

signals:
    void displayChanged(const LineDisplay &display);
    // [CallIn] Alarm "1": the main window comes forward instead of a popup.
    void bringForwardRequested();

private:
    // Writes the call's record; "操作失败！" when it cannot be written.
    bool AddCallRecord(LineCall &call, const CallerIdentity::Caller &caller,
                       const QString &relationMode, const QString &number,
                       const QVariant &minutes = {});
    // The visit editor on the record of an outgoing call ([CallIn] ShowVisit).
    void OpenCallVisit(const LineCall &call, const CallerIdentity::Caller &caller);
    // The length of an incoming call, into its record.
    void FinishCallRecord(const LineCall &call);

    // Holds a line event while the database is being replaced; it is
    // handled afterwards, at the time it came. False: handle it now.
    bool heldWhileReplacing(std::function<void()> event);
    // When the event being handled came.
    QDateTime eventTime() const;

    LineCall &lineFor(const QString &line, const QString &callId);
    // Ends the line's call; the call test's call ends with any line's.
    LineCall takeLine(const QString &line);
    void updateDisplay();
    // Lists showing visits read them again, where nothing is being edited.
    void refreshVisitLists();

    CallInPopups *m_popups;
    QMap<QString, LineCall> m_lines;
    LineDisplay m_display;
    QDateTime m_callTime;
    quint64 m_order = 0;
    QDateTime m_heldEventTime; // set while a held event is handled
};
