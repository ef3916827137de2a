#pragma once

#include <QDateTime>
#include <QString>

// One event of a telephone line as the telephone server reports it, and its
// form on the wire: one line of UTF-8 text (docs/telephone-protocol.md).
struct LineEvent
{
    enum class Kind { CallIn, CallOut, HookOff, HookOn, NoAnswer };

    Kind kind = Kind::CallIn;
    int line = 1;   // the line or extension: the control's sLocalNum
    QString callId; // the same for every event of one call
    QDateTime time; // when the server saw it
    QString number; // the caller's or the dialled number; empty for hook events

    // The protocol's greeting, sent first to every desktop.
    static constexpr auto Greeting = "TAVREL-PHONE 1";
    // The port a telephone server listens on unless told otherwise.
    static constexpr quint16 DefaultPort = 6130;
    // Longer lines are not events; they are dropped.
    static constexpr int MaxLineBytes = 1024;
    static constexpr int MaxNumberLength = 64;

    static QString kindName(Kind kind);
    static bool kindFromName(const QString &name, Kind *kind);

    // "EVENT callin 1 c42 2026-12-13T09:30:00 13800138000"
    QByteArray toWire() const;
    // False, with the reason, for a line that is no well-formed event.
    static bool fromWire(const QByteArray &line, LineEvent *event, QString *error);

    // What `tavrel-phone monitor` prints: "callin 1 13800138000", "hookoff 1".
    QString monitorText() const;
};

// A number as a peer may send it: printable, without line breaks, not too long.
bool isAcceptableNumber(const QString &number);

// The number to dial for a stored one: blanks, dashes, dots, slashes and
// brackets taken out, and an extension text ("转801", "分机801", "ext. 801",
// "x801", "#801") cut off; full-width digits count as digits. Empty when
// what is left is not digits with an optional leading "+", so nothing else
// ever reaches a telephone system.
QString dialableNumber(const QString &stored);
