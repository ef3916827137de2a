#pragma once

#include "telephony/lineevent.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

// One message of the Asterisk Manager Interface: its "Key: Value" lines.
using AmiMessage = QHash<QString, QString>;

// Follows the calls of a PBX through the manager interface's call events
// and tells what happened on each extension, in the five line events.
//
// An extension's phone is a channel "TECH/<extension>-<serial>" of a
// telephone technology (PJSIP, SIP, IAX2: "PJSIP/8001-0000002a"); its
// extension number is the line. Analog lines (DAHDI) and the PBX's own
// Local channels are no phones. A channel the phone opens itself (state
// Ring) is an outgoing call; a channel that is dialled (DialBegin to it)
// rings the extension with the caller's number; a channel asked for by our
// own Originate is a call dialled from Tavrel.
//
// A line has one call at a time. Linkedid groups the channels of one call:
// the phones of one extension rung together (a desk phone and a softphone)
// are one call, answered when any of them answers and missed when all have
// stopped ringing; and it gives the caller's number when the dialling
// channel has lost it (a queue or ring group's Local channels).
class AmiCalls
{
public:
    struct Happened
    {
        LineEvent::Kind kind;
        int line;
        QString number;
        bool operator==(const Happened &) const = default;
    };

    QList<Happened> take(const AmiMessage &event);
    // The link to the PBX is gone: every call going on ends, line by line.
    QList<Happened> endAll();
    // An Originate for `line` will open a channel with this Uniqueid.
    void expectDial(const QString &uniqueId, int line, const QString &number);
    void forgetDial(const QString &uniqueId) { m_dials.remove(uniqueId); }

    // The extension of a phone's channel, 0 for any other channel.
    static int extensionOf(const QString &channel);

private:
    enum class Leg { Ringing, Answered, Outgoing, Dialled };
    struct Call
    {
        Leg leg = Leg::Ringing;
        QString number;
        bool numberSent = false; // callout reported
        bool hooked = false;     // a dialled call the user has picked up
        QString linkedId;        // the call the channels belong to
        QSet<QString> channels;  // the extension's channels in it, by Uniqueid
        QString answeredBy;      // the channel that answered
    };
    struct Dial
    {
        int line = 0;
        QString number;
        QDateTime asked;
    };

    void newChannel(const AmiMessage &e, QList<Happened> *out);
    void newState(const AmiMessage &e, QList<Happened> *out);
    void dialBegin(const AmiMessage &e, QList<Happened> *out);
    void dialEnd(const AmiMessage &e, QList<Happened> *out);
    void answered(const QString &uniqueId, QList<Happened> *out);
    void hangup(const AmiMessage &e, QList<Happened> *out);
    void startOutgoing(const QString &uniqueId, int line, const QString &exten,
                       QList<Happened> *out);
    void begin(int line, const QString &uniqueId, const Call &call);
    // A channel leaves its call; the call ends when it was the last.
    void dropChannel(const QString &uniqueId, QList<Happened> *out);
    void end(int line);
    Call *callOf(const QString &uniqueId, int *line = nullptr);

    QHash<int, Call> m_calls;           // by line
    QHash<QString, int> m_lineOf;       // a channel's Uniqueid → its line
    QHash<QString, QString> m_callerOf; // Linkedid → the first channel's caller
    QHash<QString, Dial> m_dials;       // Uniqueid → an Originate on its way
};
