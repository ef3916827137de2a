// bench-report: times the client report over all the clients of a working
// folder's database, as the print menu's "客户资料" shows them:
//   client_report_first_page_ms  the preview's first page drawn and the page
//                                count known (median of five runs)
//   client_report_rss_mb         the most memory the process held, after the
//                                preview also went to the last page and the
//                                PDF below was written
//   client_report_10k_pdf_ms     the first 10,000 clients written to PDF
// With --out FILE.pdf that PDF is kept.
//
//   bench-report FOLDER [--out FILE.pdf]

#include "benchfolder.h"
#include "figures.h"
#include "percentile.h"

#include "data/dm1.h"
#include "reports/printreport.h"
#include "reports/reportdocument.h"
#include "reports/reportpageview.h"
#include "reports/reportpreview.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 5;
constexpr int PdfClients = 10000;

// The most memory the process held so far, in megabytes.
double peakResidentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    return -1;
}

// The preview of the client report with its first page drawn.
ReportPreview *openPreview(TDM1 &dm)
{
    ReportPreview *preview = PrintReports::PrintReport(dm, 1, nullptr);
    if (preview)
        preview->pageView()->viewport()->grab();
    return preview;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareBenchmark();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(u"out"_s, u"Keep the PDF of the first 10,000 clients in FILE."_s,
                                 u"FILE"_s);
    parser.addOption(out);
    if (!readFolderArgument(app, parser, "bench-report FOLDER [--out FILE.pdf]"))
        return 2;
    const std::unique_ptr<TDM1> module = openDataModule(parser.positionalArguments().first());
    if (!module)
        return 1;
    TDM1 &dm = *module;

    QList<double> firstPage;
    ReportPreview *preview = nullptr;
    for (int run = 0; run < Runs; ++run) {
        delete preview;
        // Read afresh, as after the list's refresh: the rows are counted again.
        if (!dm.ADODataSet1->requery()) {
            std::fprintf(stderr, "the clients did not open\n");
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        preview = openPreview(dm);
        if (!preview) {
            std::fprintf(stderr, "the client report did not open\n");
            return 1;
        }
        firstPage << double(timer.nsecsElapsed()) / 1e6;
    }
    ReportDocument *document = preview->document();
    std::fprintf(stderr, "%d clients on %d pages\n", document->recordCount(),
                 document->pageCount());
    printFigure("client_report_first_page_ms", percentile(firstPage, 0.5));

    // The last page, as a user paging to the end would see it.
    QElapsedTimer toLast;
    toLast.start();
    preview->pageView()->setCurrentPage(document->pageCount() - 1);
    preview->pageView()->viewport()->grab();
    std::fprintf(stderr, "last page drawn in %.0f ms\n", double(toLast.nsecsElapsed()) / 1e6);

    QTemporaryDir work;
    const QString pdf = parser.isSet(out) ? parser.value(out) : work.filePath(u"clients.pdf"_s);
    int last = 0;
    while (last + 1 < document->pageCount() &&
           document->pages().end(last).record < qMin(PdfClients, document->recordCount()))
        ++last;
    QElapsedTimer timer;
    timer.start();
    if (document->writePdf(pdf, 0, last) != ReportDocument::Outcome::Done) {
        std::fprintf(stderr, "the PDF was not written: %s\n", qPrintable(document->lastError()));
        return 1;
    }
    const double pdfMs = double(timer.nsecsElapsed()) / 1e6;
    printFigure("client_report_rss_mb", peakResidentMegabytes());
    printFigure("client_report_10k_pdf_ms", pdfMs);
    delete preview;
    return 0;
}
