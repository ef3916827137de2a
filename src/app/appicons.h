#pragma once

#include <QIcon>

// The program's own pictures, drawn rather than shipped as files.
namespace AppIcons {

// The handset; frames 1 to 3 add the rings of a ringing line.
QIcon phone(int frame = 0);
constexpr int RingFrames = 4;

// Toolbar pictures.
enum class Tool { Navigation, NavigationHidden, Schedule, Refresh, Search, Exit };
QIcon tool(Tool which);

} // namespace AppIcons
