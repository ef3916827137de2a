/*
 * Runs a list window's export. It asks for a file through a replaceable chooser, turns the choice
 * into an .xls path, and writes the grid through GridExport while a window-modal progress dialog
 * reports and can cancel. The last folder used and the chooser are function-level statics shared
 * by every export in the process, and install registers run as the list windows' export handler.
 */
#include "exportentry.h"

#include "base/messagebox.h"
#include "reports/gridexport.h"
#include "widgets/datagrid.h"
#include "widgets/gridoutput.h"

#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString &lastFolder()
{
    // Starts at the Documents folder and is updated after every accepted save dialog, so the next
    // dialog opens where the last one ended.
    static QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return folder;
}

QString chooseWithDialog(QWidget *parent)
{
    QFileDialog dialog(parent, u"导出"_s, lastFolder());
    dialog.setObjectName(u"dlgSave"_s);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(u"Excel File(*.xls)"_s);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    lastFolder() = dialog.directory().absolutePath();
    return dialog.selectedFiles().constFirst();
}

ExportEntry::Chooser &chooser()
{
    static ExportEntry::Chooser choose = chooseWithDialog;
    return choose;
}

} // namespace

void ExportEntry::setChooser(Chooser choose)
{
    // An empty chooser restores the save dialog.
    chooser() = choose ? std::move(choose) : Chooser(chooseWithDialog);
}

void ExportEntry::run(QWidget *gridWidget, const QString &title)
{
    auto *grid = qobject_cast<DataGrid *>(gridWidget);
    // Widgets other than a DataGrid are ignored without a message.
    if (!grid)
        return;
    const QString chosen = chooser()(grid->window());
    if (chosen.isEmpty())
        return;
    const QString path = GridExport::xlsFileName(chosen);
    // A list inside a window takes the window's title for its sheets.
    const QString sheet = title.isEmpty() ? grid->window()->windowTitle() : title;

    // Shown only when the export takes a while; its button cancels.
    QProgressDialog progress(u"正在导出数据……"_s, u"取消"_s, 0, 100, grid->window());
    progress.setObjectName(u"exportProgress"_s);
    progress.setWindowTitle(sheet);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // With auto close and auto reset off, reaching the maximum never hides or resets the dialog
    // mid-export; it is closed explicitly after write returns.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QString error;
    const auto result = GridExport::write(
        grid, path, sheet,
        [&progress](qint64 done, qint64 total) {
            // Only a known total moves the bar, and it stays at 99 or below, e.g. 450 of 1000
            // gives 45. A false return asks the writer to stop.
            if (total > 0)
                progress.setValue(int(qMin<qint64>(99, done * 100 / total)));
            return !progress.wasCanceled();
        },
        &error);
    progress.close();
    // A written file and a cancelled export both end quietly. CannotCreate always shows the fixed
    // text, while Failed prefers the writer's message.
    switch (result) {
    case GridExport::Result::Written:
    case GridExport::Result::Cancelled:
        return;
    case GridExport::Result::CannotCreate:
        MessageBoxes::show(u"Tavrel"_s, u"Can't create the export output file"_s,
                           MessageIcon::Critical);
        return;
    case GridExport::Result::Failed:
        MessageBoxes::show(u"Tavrel"_s,
                           error.isEmpty() ? u"Can't create the export output file"_s : error,
                           MessageIcon::Critical);
        return;
    }
}

void ExportEntry::install()
{
    GridOutput::setExportHandler(&ExportEntry::run);
}
