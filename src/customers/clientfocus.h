#pragma once

#include <QDateTime>
#include <QString>

class TDM1;

// Narrowing the client cursor to one client and positioning its contact or
// visit: what an identified call, the call popup and the scheduler's list of
// calls ask for. Touches the data module's cursors only; the client list
// window, when it is shown, arranges its panels and tabs after it.
namespace ClientFocus {

enum class Found {
    Busy,    // a row is being edited or shown in an editor: nothing moved
    Nothing, // the client (or none) is shown, no contact or visit selected
    Contact,
    Visit,
};

// The client cursor holds the client of that company name (or nothing)
// until showAllClients(). Then the first rule that fits: a contact number
// above 0 selects that contact; else a contact name selects the contact of
// that name; else a visit time selects the visit of exactly that time.
// Text that is no number or no time ends it quietly. While a client, contact
// or visit is being edited, or an editor shows one, nothing moves.
Found focus(TDM1 &dm, const QString &clientName, const QString &contactNum,
            const QString &contactName, const QString &visitTime);

// The visit time as focus() reads it.
QString visitTimeText(const QDateTime &time);
QDateTime readVisitTime(const QString &text);

// Back to the whole client list. False when the cursor could not open.
bool showAllClients(TDM1 &dm);

} // namespace ClientFocus
