#include "amicalls.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
using Kind = LineEvent::Kind;

// Channel states of the manager interface.
constexpr auto StateRing = "4"; // the phone has dialled: an outgoing call
constexpr auto StateUp = "6";

// A dialled call not answered within this time is forgotten.
constexpr int DialWaitSecs = 120;

QString callerNumber(const QString &value)
{
    // Asterisk says "<unknown>" for a withheld number; some trunks say so.
    const QString v = value.trimmed();
    if (v.isEmpty() || v.startsWith(u'<') || v.compare(u"anonymous"_s, Qt::CaseInsensitive) == 0)
        return {};
    return v;
}

// The number a phone dialled, from its channel's extension ("13800138000")
// or a Dial string ("trunk/13800138000", "PJSIP/trunk/sip:10086@host").
QString dialledNumber(const QString &text)
{
    QString n = text.section(u'/', -1);
    if (n.startsWith(u"sip:"_s, Qt::CaseInsensitive))
        n = n.mid(4);
    n = n.section(u'@', 0, 0);
    static const QRegularExpression number(u"^\\+?[0-9*#]{1,64}$"_s);
    return number.match(n).hasMatch() ? n : QString();
}
} // namespace

int AmiCalls::extensionOf(const QString &channel)
{
    static const QRegularExpression phone(u"^(PJSIP|SIP|IAX2)/([0-9]{1,6})-[0-9A-Fa-f]+$"_s,
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = phone.match(channel);
    return m.hasMatch() ? m.captured(2).toInt() : 0;
}

void AmiCalls::expectDial(const QString &uniqueId, int line, const QString &number)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    m_dials.removeIf([&](const auto &it) { return it.value().asked.secsTo(now) > DialWaitSecs; });
    m_dials.insert(uniqueId, Dial{line, number, now});
}

QList<AmiCalls::Happened> AmiCalls::take(const AmiMessage &e)
{
    QList<Happened> out;
    const QString event = e.value(u"Event"_s);
    if (event == u"Newchannel"_s)
        newChannel(e, &out);
    else if (event == u"Newstate"_s)
        newState(e, &out);
    else if (event == u"DialBegin"_s)
        dialBegin(e, &out);
    else if (event == u"DialEnd"_s)
        dialEnd(e, &out);
    else if (event == u"BridgeEnter"_s)
        answered(e.value(u"Uniqueid"_s), &out);
    else if (event == u"Hangup"_s)
        hangup(e, &out);
    return out;
}

AmiCalls::Call *AmiCalls::callOf(const QString &uniqueId, int *line)
{
    const auto it = m_lineOf.constFind(uniqueId);
    if (it == m_lineOf.cend())
        return nullptr;
    if (line)
        *line = it.value();
    const auto call = m_calls.find(it.value());
    return call == m_calls.end() ? nullptr : &call.value();
}

void AmiCalls::begin(int line, const QString &uniqueId, const Call &call)
{
    Call &c = m_calls[line] = call;
    c.channels.insert(uniqueId);
    m_lineOf.insert(uniqueId, line);
}

void AmiCalls::end(int line)
{
    const auto it = m_calls.constFind(line);
    if (it == m_calls.cend())
        return;
    for (const QString &channel : it->channels)
        m_lineOf.remove(channel);
    m_calls.erase(it);
}

void AmiCalls::newChannel(const AmiMessage &e, QList<Happened> *out)
{
    const QString uniqueId = e.value(u"Uniqueid"_s);
    const QString linkedId = e.value(u"Linkedid"_s);
    if (!linkedId.isEmpty() && linkedId == uniqueId)
        m_callerOf.insert(linkedId, callerNumber(e.value(u"CallerIDNum"_s)));
    if (const auto dial = m_dials.constFind(uniqueId); dial != m_dials.cend()) {
        // Our Originate rings the user's phone; the call starts when it is
        // picked up.
        if (!m_calls.contains(dial->line))
            begin(dial->line, uniqueId, Call{Leg::Dialled, dial->number});
        m_dials.erase(dial);
        return;
    }
    const int line = extensionOf(e.value(u"Channel"_s));
    if (line > 0 && e.value(u"ChannelState"_s) == QLatin1StringView(StateRing))
        startOutgoing(uniqueId, line, e.value(u"Exten"_s), out);
}

void AmiCalls::newState(const AmiMessage &e, QList<Happened> *out)
{
    const QString uniqueId = e.value(u"Uniqueid"_s);
    const QString state = e.value(u"ChannelState"_s);
    if (m_lineOf.contains(uniqueId)) {
        if (state == QLatin1StringView(StateUp))
            answered(uniqueId, out);
        return;
    }
    const int line = extensionOf(e.value(u"Channel"_s));
    if (line > 0 && state == QLatin1StringView(StateRing))
        startOutgoing(uniqueId, line, e.value(u"Exten"_s), out);
}

void AmiCalls::startOutgoing(const QString &uniqueId, int line, const QString &exten,
                             QList<Happened> *out)
{
    if (m_calls.contains(line))
        return; // a second call on a busy extension is not followed
    Call call{Leg::Outgoing};
    out->append({Kind::HookOff, line, {}});
    // The number may only be known once the PBX dials it.
    call.number = dialledNumber(exten);
    if (!call.number.isEmpty()) {
        out->append({Kind::CallOut, line, call.number});
        call.numberSent = true;
    }
    begin(line, uniqueId, call);
}

void AmiCalls::dialBegin(const AmiMessage &e, QList<Happened> *out)
{
    // The dialling side: an outgoing call whose number shows only now.
    int fromLine = 0;
    Call *from = callOf(e.value(u"Uniqueid"_s), &fromLine);
    if (from && from->leg == Leg::Outgoing && !from->numberSent) {
        from->number = dialledNumber(e.value(u"DialString"_s));
        if (from->number.isEmpty())
            from->number = callerNumber(e.value(u"DestCallerIDNum"_s));
        if (!from->number.isEmpty()) {
            out->append({Kind::CallOut, fromLine, from->number});
            from->numberSent = true;
        }
    }
    // The dialled side: a phone starts ringing.
    const QString destId = e.value(u"DestUniqueid"_s);
    const int line = extensionOf(e.value(u"DestChannel"_s));
    if (line < 1 || m_lineOf.contains(destId))
        return;
    QString linkedId = e.value(u"DestLinkedid"_s, e.value(u"Linkedid"_s));
    if (linkedId.isEmpty())
        linkedId = e.value(u"Uniqueid"_s);
    if (const auto busy = m_calls.find(line); busy != m_calls.end()) {
        // Another phone of the extension rung for the same call joins it.
        if (busy->leg == Leg::Ringing && !linkedId.isEmpty() && busy->linkedId == linkedId) {
            busy->channels.insert(destId);
            m_lineOf.insert(destId, line);
        }
        return;
    }
    QString number = callerNumber(e.value(u"CallerIDNum"_s));
    if (number.isEmpty())
        number = m_callerOf.value(linkedId);
    Call call{Leg::Ringing, number};
    call.linkedId = linkedId;
    begin(line, destId, call);
    out->append({Kind::CallIn, line, number});
}

void AmiCalls::dialEnd(const AmiMessage &e, QList<Happened> *out)
{
    const QString destId = e.value(u"DestUniqueid"_s);
    const Call *call = callOf(destId);
    if (!call || call->leg == Leg::Outgoing || call->leg == Leg::Dialled)
        return;
    const QString status = e.value(u"DialStatus"_s);
    if (status == u"ANSWER"_s)
        answered(destId, out);
    else if (!status.isEmpty() && call->answeredBy != destId)
        // NOANSWER, CANCEL, BUSY, CHANUNAVAIL, CONGESTION: this phone rang out.
        dropChannel(destId, out);
}

void AmiCalls::answered(const QString &uniqueId, QList<Happened> *out)
{
    int line = 0;
    Call *call = callOf(uniqueId, &line);
    if (!call)
        return;
    if (call->leg == Leg::Ringing) {
        call->leg = Leg::Answered;
        call->answeredBy = uniqueId;
        out->append({Kind::HookOff, line, {}});
    } else if (call->leg == Leg::Dialled && !call->hooked) {
        call->hooked = true;
        out->append({Kind::HookOff, line, {}});
        out->append({Kind::CallOut, line, call->number});
    }
}

void AmiCalls::dropChannel(const QString &uniqueId, QList<Happened> *out)
{
    int line = 0;
    Call *call = callOf(uniqueId, &line);
    if (!call)
        return;
    m_lineOf.remove(uniqueId);
    call->channels.remove(uniqueId);
    if (call->leg == Leg::Ringing) {
        if (call->channels.isEmpty()) {
            out->append({Kind::NoAnswer, line, {}});
            end(line);
        }
    } else if (call->leg == Leg::Answered) {
        // Only the phone that took the call ends it.
        if (call->answeredBy == uniqueId) {
            out->append({Kind::HookOn, line, {}});
            end(line);
        }
    } else {
        if (call->leg == Leg::Outgoing || call->hooked)
            out->append({Kind::HookOn, line, {}});
        end(line);
    }
}

void AmiCalls::hangup(const AmiMessage &e, QList<Happened> *out)
{
    const QString uniqueId = e.value(u"Uniqueid"_s);
    if (e.value(u"Linkedid"_s) == uniqueId)
        m_callerOf.remove(uniqueId);
    m_dials.remove(uniqueId);
    dropChannel(uniqueId, out);
}

QList<AmiCalls::Happened> AmiCalls::endAll()
{
    QList<int> lines = m_calls.keys();
    std::sort(lines.begin(), lines.end());
    QList<Happened> out;
    for (const int line : std::as_const(lines)) {
        const Call &call = m_calls[line];
        if (call.leg == Leg::Ringing)
            out.append({Kind::NoAnswer, line, {}});
        else if (call.leg != Leg::Dialled || call.hooked)
            out.append({Kind::HookOn, line, {}});
    }
    m_calls.clear();
    m_lineOf.clear();
    m_callerOf.clear();
    m_dials.clear();
    return out;
}
