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
    // Local channels are the PBX's own plumbing, not phones.
    static const QRegularExpression phone(u"^([A-Za-z0-9]+)/([0-9]{1,6})-[0-9A-Fa-f;]+$"_s);
    const QRegularExpressionMatch m = phone.match(channel);
    if (!m.hasMatch() || m.captured(1).compare(u"Local"_s, Qt::CaseInsensitive) == 0)
        return 0;
    return m.captured(2).toInt();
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

void AmiCalls::begin(const QString &uniqueId, const Call &call)
{
    m_calls.insert(uniqueId, call);
    m_busy.insert(call.line, uniqueId);
}

void AmiCalls::end(const QString &uniqueId)
{
    const auto it = m_calls.constFind(uniqueId);
    if (it == m_calls.cend())
        return;
    if (m_busy.value(it->line) == uniqueId)
        m_busy.remove(it->line);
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
        if (!m_busy.contains(dial->line))
            begin(uniqueId, Call{dial->line, Leg::Dialled, dial->number});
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
    if (m_calls.contains(uniqueId)) {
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
    if (m_busy.contains(line))
        return; // a second call on a busy extension is not followed
    Call call{line, Leg::Outgoing};
    out->append({Kind::HookOff, line, {}});
    // The number may only be known once the PBX dials it.
    call.number = dialledNumber(exten);
    if (!call.number.isEmpty()) {
        out->append({Kind::CallOut, line, call.number});
        call.numberSent = true;
    }
    begin(uniqueId, call);
}

void AmiCalls::dialBegin(const AmiMessage &e, QList<Happened> *out)
{
    // The dialling side: an outgoing call whose number shows only now.
    const auto from = m_calls.find(e.value(u"Uniqueid"_s));
    if (from != m_calls.end() && from->leg == Leg::Outgoing && !from->numberSent) {
        from->number = dialledNumber(e.value(u"DialString"_s));
        if (from->number.isEmpty())
            from->number = callerNumber(e.value(u"DestCallerIDNum"_s));
        if (!from->number.isEmpty()) {
            out->append({Kind::CallOut, from->line, from->number});
            from->numberSent = true;
        }
    }
    // The dialled side: a phone starts ringing.
    const QString destId = e.value(u"DestUniqueid"_s);
    const int line = extensionOf(e.value(u"DestChannel"_s));
    if (line < 1 || m_calls.contains(destId) || m_busy.contains(line))
        return;
    QString number = callerNumber(e.value(u"CallerIDNum"_s));
    if (number.isEmpty())
        number = m_callerOf.value(e.value(u"DestLinkedid"_s, e.value(u"Linkedid"_s)));
    begin(destId, Call{line, Leg::Ringing, number});
    out->append({Kind::CallIn, line, number});
}

void AmiCalls::dialEnd(const AmiMessage &e, QList<Happened> *out)
{
    const QString destId = e.value(u"DestUniqueid"_s);
    const auto it = m_calls.constFind(destId);
    if (it == m_calls.cend() || it->leg != Leg::Ringing)
        return;
    const QString status = e.value(u"DialStatus"_s);
    if (status == u"ANSWER"_s) {
        answered(destId, out);
    } else if (!status.isEmpty()) {
        // NOANSWER, CANCEL, BUSY, CHANUNAVAIL, CONGESTION: it rang out.
        out->append({Kind::NoAnswer, it->line, {}});
        end(destId);
    }
}

void AmiCalls::answered(const QString &uniqueId, QList<Happened> *out)
{
    const auto it = m_calls.find(uniqueId);
    if (it == m_calls.end())
        return;
    if (it->leg == Leg::Ringing) {
        it->leg = Leg::Answered;
        out->append({Kind::HookOff, it->line, {}});
    } else if (it->leg == Leg::Dialled && !it->hooked) {
        it->hooked = true;
        out->append({Kind::HookOff, it->line, {}});
        out->append({Kind::CallOut, it->line, it->number});
    }
}

void AmiCalls::hangup(const AmiMessage &e, QList<Happened> *out)
{
    const QString uniqueId = e.value(u"Uniqueid"_s);
    if (e.value(u"Linkedid"_s) == uniqueId)
        m_callerOf.remove(uniqueId);
    m_dials.remove(uniqueId);
    const auto it = m_calls.constFind(uniqueId);
    if (it == m_calls.cend())
        return;
    if (it->leg == Leg::Ringing)
        out->append({Kind::NoAnswer, it->line, {}});
    else if (it->leg != Leg::Dialled || it->hooked)
        out->append({Kind::HookOn, it->line, {}});
    end(uniqueId);
}

QList<AmiCalls::Happened> AmiCalls::endAll()
{
    QList<Call> going = m_calls.values();
    std::sort(going.begin(), going.end(),
              [](const Call &a, const Call &b) { return a.line < b.line; });
    QList<Happened> out;
    for (const Call &call : std::as_const(going)) {
        if (call.leg == Leg::Ringing)
            out.append({Kind::NoAnswer, call.line, {}});
        else if (call.leg != Leg::Dialled || call.hooked)
            out.append({Kind::HookOn, call.line, {}});
    }
    m_calls.clear();
    m_busy.clear();
    m_callerOf.clear();
    m_dials.clear();
    return out;
}
