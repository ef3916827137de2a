#pragma once

#include <QIcon>

// The program's own pictures, from its resources: the application icon
// (the files installed for the desktop entry), the tray's handset and the
// toolbar pictures.
namespace AppIcons {

// The application icon, every size of it.
QIcon application();

// The handset; frames 1 to 3 add the rings of a ringing line.
QIcon phone(int frame = 0);
constexpr int RingFrames = 4;

// Toolbar pictures.
enum class Tool { Navigation, NavigationHidden, Schedule, Refresh, Search, Exit };
QIcon tool(Tool which);

} // namespace AppIcons
