#pragma once

#include <QString>

class QWidget;

// Saves a picture of a window as name.png in the folder TAVREL_SCREENSHOTS
// names, so that a window can be looked at after a test run; does nothing
// without it.
void saveScreenshot(QWidget *window, const QString &name);
