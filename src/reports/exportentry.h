#pragma once

#include <QString>

#include <functional>

class QWidget;

// The export entry of the list windows: the save dialog "dlgSave" with the
// filter "Excel File(*.xls)", the chosen name made an ".xls" name, then the
// grid written with a progress window that can cancel it. A file that
// cannot be made: "Can't create the export output file".
namespace ExportEntry {

// The file the user chose, empty when cancelled; tests choose their own.
using Chooser = std::function<QString(QWidget *parent)>;
void setChooser(Chooser chooser);

void run(QWidget *grid, const QString &title);
// Makes run the handler of the list windows' export entries.
void install();

} // namespace ExportEntry
