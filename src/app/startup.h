#pragma once

class QApplication;

// The program's start: one copy per machine, the splash, the main window,
// the long-lived dialogs and the data module, then the message loop.
int runTavrel(QApplication &app);
