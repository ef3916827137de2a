#pragma once

#include <QString>

// The help document's start page for a program in programFolder: beside
// the program (help/, where the build puts it), else where an installation
// puts it (../share/tavrel/help/). Empty when neither is there.
QString findHelpDocument(const QString &programFolder);
