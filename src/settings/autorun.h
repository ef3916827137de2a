#pragma once

#include <QString>

// Starting with the desktop session: an XDG autostart entry "Tavrel.desktop"
// in the user's autostart folder, pointing at the program's folder and its
// installed name. A folder that cannot be written changes nothing and
// reports nothing.
void SetAutoRun(bool enabled);
QString autostartEntryPath();
// The command the entry starts.
QString autostartCommand();
