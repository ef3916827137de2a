#include "callhandler.h"

#include "base/clock.h"
#include "base/messagebox.h"
#include "customers/callatform.h"
#include "customers/clientfocus.h"
#include "data/dm1.h"
#include "settings/settings.h"
#include "telephony/callinform.h"
#include "telephony/callrecords.h"
#include "users/usersession.h"

#include <QPointer>

using namespace Qt::StringLiterals;

QString LineDisplay::text() const
{
    switch (state) {
    case State::Incoming:
        return u"电话呼入"_s;
    case State::Outgoing:
        return u"电话呼出"_s;
    case State::Idle:
        break;
    }
    return u"空闲"_s;
}

CallHandler::CallHandler(CallInPopups *popups, QObject *parent)
    : QObject(parent)
    , m_popups(popups)
{}

bool CallHandler::heldWhileReplacing(std::function<void()> event)
{
    if (!DM1 || !DM1->isReplacing())
        return false;
    DM1->whenWritable(
        [handler = QPointer<CallHandler>(this), event = std::move(event), came = Clock::now()] {
            if (!handler)
                return;
            handler->m_heldEventTime = came;
            event();
            handler->m_heldEventTime = {};
        });
    return true;
}

QDateTime CallHandler::eventTime() const
{
    return m_heldEventTime.isValid() ? m_heldEventTime : Clock::now();
}

CallHandler::LineCall &CallHandler::lineFor(const QString &line, const QString &callId)
{
    LineCall &call = m_lines[line];
    if (!callId.isEmpty())
        call.callId = callId;
    call.order = ++m_order;
    return call;
}

CallHandler::LineCall CallHandler::takeLine(const QString &line)
{
    if (!line.isEmpty())
        m_lines.remove(QString()); // the call test's call, which no hang-up names
    return m_lines.take(line);
}

void CallHandler::TMNCCallIn(const QString &sLocalNum, const QString &sCallInNum,
                             const QString &sCallID)
{
    if (heldWhileReplacing([=, this] { TMNCCallIn(sLocalNum, sCallInNum, sCallID); }))
        return;
    // A call that rang on this line before and was never ended is over.
    m_lines.remove(sLocalNum);
    LineCall &ringing = lineFor(sLocalNum, sCallID);
    ringing.InCall = true;
    ringing.number = sCallInNum;
    // A message box below lets further events in: work on a copy.
    LineCall call = ringing;
    updateDisplay();
    if (!DM1)
        return;

    CallerIdentity::Caller caller;
    CallerIdentity::IdentifyCaller(*DM1, sCallInNum, &caller);
    const QString region = CallerIdentity::LookupPhoneRegion(*DM1, sCallInNum);
    AddCallRecord(call, caller, CallRecords::CallIn, sCallInNum);
    const auto line = m_lines.find(sLocalNum);
    if (line != m_lines.end() && line->order == call.order) {
        line->recordKey = call.recordKey;
        line->CallTime = call.CallTime;
    }

    const UserSession *session = ActiveSession::get();
    const bool compact = session && session->CompactMode;
    if (readSetting(Setting::CallInAlarm) == u"0"_s || compact) {
        if (m_popups) {
            m_popups->showCall({m_callTime.isValid() ? m_callTime : eventTime(), region, sCallInNum,
                                caller.clientName, caller.contactKey, caller.contactName});
        }
    } else {
        emit bringForwardRequested();
    }
    // The caller's client becomes the current one, unless someone is
    // editing: then the popup's click brings it later.
    ClientFocus::focus(*DM1, caller.clientName, caller.contactKey, caller.contactName, {});
    refreshVisitLists();
}

void CallHandler::TMNCHookOff(const QString &sLocalNum, const QString &sTime,
                              const QString &sCallID)
{
    if (heldWhileReplacing([=, this] { TMNCHookOff(sLocalNum, sTime, sCallID); }))
        return;
    LineCall &call = lineFor(sLocalNum, sCallID);
    if (!call.InCall)
        call.hookOffTime = eventTime(); // lifted to dial; else the call is answered
    updateDisplay();
}

void CallHandler::TMNCCallOut(const QString &sLocalNum, const QString &sCallOutNum,
                              const QString &sCallID)
{
    if (heldWhileReplacing([=, this] { TMNCCallOut(sLocalNum, sCallOutNum, sCallID); }))
        return;
    LineCall &call = lineFor(sLocalNum, sCallID);
    call.CallOutPending = true;
    call.CallOutNumber = sCallOutNum;
    call.number = sCallOutNum;
    if (!call.hookOffTime.isValid())
        call.hookOffTime = eventTime(); // no hook-off was reported
    updateDisplay();
}

void CallHandler::TMNCHookOn(const QString &sLocalNum, const QString &sTime, const QString &sCallID)
{
    if (heldWhileReplacing([=, this] { TMNCHookOn(sLocalNum, sTime, sCallID); }))
        return;
    const LineCall call = takeLine(sLocalNum);
    updateDisplay();
    if (!DM1)
        return;
    if (call.CallOutPending) {
        // The call lasted from the handset lifted to put down.
        const QDateTime now = eventTime();
        CallerIdentity::Caller caller;
        CallerIdentity::IdentifyCaller(*DM1, call.CallOutNumber, &caller);
        LineCall logged = call;
        if (AddCallRecord(logged, caller, CallRecords::CallOut, call.CallOutNumber,
                          CallRecords::durationMinutes(call.hookOffTime, now))) {
            refreshVisitLists();
            OpenCallVisit(logged, caller);
        }
    } else if (call.InCall) {
        FinishCallRecord(call);
    }
    // A handset put down after an unanswered call, or without a number
    // dialled, ends no call: no record is touched.
}

void CallHandler::TMNCNoAnswer(const QString &sLocalNum, const QString &sCallID)
{
    if (heldWhileReplacing([=, this] { TMNCNoAnswer(sLocalNum, sCallID); }))
        return;
    takeLine(sLocalNum);
    updateDisplay();
}

void CallHandler::lineLost()
{
    m_lines.clear();
    updateDisplay();
}

bool CallHandler::AddCallRecord(LineCall &call, const CallerIdentity::Caller &caller,
                                const QString &relationMode, const QString &number,
                                const QVariant &minutes)
{
    const UserSession *session = ActiveSession::get();
    CallRecords::Record record;
    record.time = eventTime();
    record.clientName = caller.clientName;
    record.contactName = caller.contactName;
    record.relationMode = relationMode;
    record.number = number;
    record.personnel = session ? session->CurrentUser : QString();
    record.callId = call.callId;
    record.minutes = minutes;
    m_callTime = record.time;

    CallRecords::Stored stored;
    QString error;
    if (CallRecords::add(*DM1, record, &stored, &error) == CallRecords::Outcome::Failed) {
        qWarning("call record not written: %s", qUtf8Printable(error));
        MessageBoxes::show(u"错误"_s, u"操作失败！"_s, MessageIcon::Critical);
        return false;
    }
    call.recordKey = stored.key;
    call.CallTime = stored.time;
    return true;
}

void CallHandler::OpenCallVisit(const LineCall &call, const CallerIdentity::Caller &caller)
{
    if (!readBoolSetting(Setting::CallInShowVisit) || !CallatForm || CallatForm->isVisible())
        return;
    // The dialled client's visits, so the editor offers its contacts; not
    // while something is being edited.
    const ClientFocus::Found found =
        ClientFocus::focus(*DM1, caller.clientName, caller.contactKey, caller.contactName, {});
    if (found == ClientFocus::Found::Busy || !DM1->ADODataSet4->locateKey(call.recordKey))
        return;
    CallatForm->setCallerNumber(DM1->ADODataSet4->value(u"PhoneNum"_s).toString());
    CallatForm->exec();
}

void CallHandler::FinishCallRecord(const LineCall &call)
{
    if (!call.recordKey.isValid())
        return;
    QString error;
    const int minutes = CallRecords::durationMinutes(call.CallTime, eventTime());
    if (!CallRecords::finish(*DM1, call.recordKey, minutes, &error))
        qWarning("call length not written: %s", qUtf8Printable(error));
    refreshVisitLists();
}

void CallHandler::updateDisplay()
{
    LineDisplay shown;
    quint64 latest = 0;
    for (const LineCall &call : std::as_const(m_lines)) {
        if (call.order < latest)
            continue;
        latest = call.order;
        shown.state = call.InCall ? LineDisplay::State::Incoming : LineDisplay::State::Outgoing;
        shown.number = call.number;
    }
    if (shown == m_display)
        return;
    m_display = shown;
    emit displayChanged(m_display);
}

void CallHandler::refreshVisitLists()
{
    for (SharedCursor *visits : {DM1->ADODataSet4, DM1->ADODataSet9, DM1->ADODataSet10}) {
        if (visits->isOpen() && visits->state() == SharedCursor::State::Browse)
            visits->refresh();
    }
}
