#pragma once

// Connects the data layer's message boxes and desktop "open" action to the
// real widgets and desktop services.
void installMessageBoxHandler();
void installDesktopShellHandler();
