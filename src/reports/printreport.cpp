/*
 * PrintReport looks up the catalogue entry for a report number, wraps its cursor in a ReportData
 * and builds a ReportDocument with the entry's layout. It then prepares the document, counting
 * rows and pages, and hands it to a new preview window, which takes it over. A missing, closed or
 * empty cursor, or a report that counts no records, shows a warning. A failed prepare returns null
 * without a message.
 */
#include "printreport.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "reports/reportcatalog.h"
#include "reports/reportdocument.h"
#include "reports/reportpreview.h"

#include <QApplication>
#include <QImage>

using namespace Qt::StringLiterals;

ReportPreview *PrintReports::PrintReport(TDM1 &dm, int number, QWidget *parent)
{
    // An unknown number yields an empty entry whose master is null, so it ends at the warning
    // below.
    const ReportCatalog::Entry entry = ReportCatalog::forNumber(dm, number);
    SharedCursor *master = entry.master;
    if (!master || !master->isOpen() || master->isEmpty()) {
        MessageBoxes::show(u"错误"_s, u"没有可打印的报表数据！"_s, MessageIcon::Warning);
        return nullptr;
    }
    auto data = std::make_unique<ReportData>(master);
    data->setSaleLines(entry.saleLines);
    auto document =
        std::make_unique<ReportDocument>(ReportLayouts::byName(entry.layout), std::move(data));
    {
        // Counting a long list's rows (and an order list's lines) takes a moment.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool prepared = document->prepare();
        // The cursor is restored before the result is checked, so a failed prepare does not leave
        // the wait cursor showing.
        QApplication::restoreOverrideCursor();
        if (!prepared)
            return nullptr;
    }
    // A cursor that was not empty can still count no records here, for example a sales report
    // whose line counts came back empty.
    if (document->recordCount() == 0) {
        MessageBoxes::show(u"错误"_s, u"没有可打印的报表数据！"_s, MessageIcon::Warning);
        return nullptr;
    }
    // Without its logo the report prints all the same.
    document->setLogo(QImage(u":/reports/logo.png"_s));
    // The preview now owns the document and its data, and it is returned already shown and in
    // front.
    auto *preview = new ReportPreview(std::move(document), parent);
    preview->show();
    preview->raise();
    preview->activateWindow();
    return preview;
}
