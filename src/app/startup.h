#pragma once

class QApplication;
class QWidget;
class TMainForm;

// The program's start: one copy per machine, the splash, the main window,
// the long-lived dialogs and the data module, then the message loop.
int runTavrel(QApplication &app);

// The splash stays on screen through the login and goes once the main
// window's start-up is over, however it ended.
void keepSplashUntilStarted(TMainForm *main, QWidget *splash);

// The client, contact and visit lists open from the main window's actions;
// the birthday reminder selects its contact in the contact list.
void registerCustomerWindows(TMainForm *main);
// The product catalogue, the sales list and the appointment list, and the
// client list's order commands.
void registerSalesWindows(TMainForm *main);
// The work scheduler, whose calls open the client list.
void registerSchedulingWindows(TMainForm *main);
