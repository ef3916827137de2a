// bench-export: times the grid export on the database of a working folder:
// 65,535 visit rows with all their columns, as the visit list shows them
// (newest first), written to an .xls file (xls_65k_rows_ms), and the same
// rows written as CSV and converted to .xls by LibreOffice headless, its
// start-up included, as a user would wait for it
// (libreoffice_csv_to_xls_ms). Medians of three runs, one "name value"
// line each. With --out FILE the .xls written is kept there.
//
//   bench-export FOLDER [--out FILE]

#include "benchfolder.h"
#include "figures.h"
#include "percentile.h"

#include "data/columns.h"
#include "data/dm1.h"
#include "reports/gridexport.h"
#include "widgets/datagrid.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Rows = 65535;
constexpr int Runs = 3;

// Every column of the visits, read as the lists show them.
QList<GridColumn> visitColumns(const QStringList &names)
{
    using namespace Column::ClientVisit;
    QList<GridColumn> columns;
    for (const QString &name : names) {
        GridColumn c{name, name, 100};
        if (name.compare(Dates, Qt::CaseInsensitive) == 0)
            c.format = DisplayFormat::DateTime;
        else if (name.compare(Times, Qt::CaseInsensitive) == 0)
            c.format = DisplayFormat::Time;
        else if (name.compare(PhoneTime, Qt::CaseInsensitive) == 0)
            c.format = DisplayFormat::Integer;
        columns << c;
    }
    return columns;
}

QString csvField(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n'))
        return text;
    return u'"' + QString(text).replace(u"\""_s, u"\"\""_s) + u'"';
}

// The same rows as the grid shows them, as a CSV file.
bool writeCsv(SharedCursor *cursor, const QList<GridColumn> &columns, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QStringList captions;
    for (const GridColumn &c : columns)
        captions << csvField(c.caption);
    file.write(captions.join(u',').toUtf8() + '\n');
    QList<int> indexes;
    for (const GridColumn &c : columns)
        indexes << cursor->columnIndex(c.field);
    return cursor->readRows(0, Rows, 2000, [&](const QList<SharedCursor::Row> &rows) {
        for (const SharedCursor::Row &row : rows) {
            QStringList fields;
            for (qsizetype i = 0; i < columns.size(); ++i)
                fields << csvField(
                    Formats::text(row.value(indexes[i]), columns[i].format, columns[i].pattern));
            file.write(fields.join(u',').toUtf8() + '\n');
        }
        return true;
    });
}

// One conversion by LibreOffice headless; -1 when it failed.
double convertWithLibreOffice(const QString &soffice, const QString &profile, const QString &csv,
                              const QString &outDir)
{
    QElapsedTimer timer;
    timer.start();
    QProcess office;
    office.start(soffice, {u"-env:UserInstallation=file://"_s + profile, u"--headless"_s,
                           u"--norestore"_s, u"--infilter=CSV:44,34,76,1"_s, u"--convert-to"_s,
                           u"xls:MS Excel 97"_s, u"--outdir"_s, outDir, csv});
    if (!office.waitForFinished(300000) || office.exitCode() != 0)
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char *argv[])
{
    prepareBenchmark();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption out(u"out"_s, u"Keep the .xls written in FILE."_s, u"FILE"_s);
    parser.addOption(out);
    if (!readFolderArgument(app, parser, "bench-export FOLDER [--out FILE]"))
        return 2;
    const std::unique_ptr<TDM1> module = openDataModule(parser.positionalArguments().first());
    if (!module)
        return 1;
    TDM1 &dm = *module;

    // The first 65,535 visits, newest first as the visit list shows them.
    using namespace Column::ClientVisit;
    QSqlQuery last = dm.ADOQuery1();
    last.prepare(u"SELECT Num FROM ClientVisit ORDER BY Num LIMIT 1 OFFSET ?"_s);
    last.addBindValue(Rows - 1);
    if (!last.exec() || !last.next()) {
        std::fprintf(stderr, "fewer than %d visits\n", Rows);
        return 1;
    }
    SharedCursor *visits = dm.ADODataSet10;
    visits->close();
    visits->setStatement(u"select * from ClientVisit"_s,
                         {{Num, FilterOp::LessEqual, last.value(0)}});
    visits->setSort({{Dates, Qt::DescendingOrder}});
    if (!visits->open()) {
        std::fprintf(stderr, "the visits did not open: %s\n", qPrintable(visits->lastError()));
        return 1;
    }
    DataGrid grid;
    const QList<GridColumn> columns = visitColumns(visits->columns());
    grid.bind(visits, columns);

    QTemporaryDir work;
    const QString xls = parser.isSet(out) ? parser.value(out) : work.filePath(u"visits.xls"_s);
    QList<double> ours;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (GridExport::write(&grid, xls, u"客户拜访记录"_s, {}, &error) !=
            GridExport::Result::Written) {
            std::fprintf(stderr, "the export failed: %s\n", qPrintable(error));
            return 1;
        }
        ours << double(timer.nsecsElapsed()) / 1e6;
    }
    printFigure("xls_65k_rows_ms", percentile(ours, 0.5));

    const QString soffice = QStandardPaths::findExecutable(u"soffice"_s);
    const QString csv = work.filePath(u"visits.csv"_s);
    if (soffice.isEmpty() || !writeCsv(visits, columns, csv)) {
        std::fprintf(stderr, "no LibreOffice (install libreoffice-calc-nogui) or no CSV\n");
        return 1;
    }
    // A user's LibreOffice has its profile already: make it before timing.
    const QString profile = work.filePath(u"profile"_s);
    const QString converted = work.filePath(u"converted"_s);
    convertWithLibreOffice(soffice, profile, csv, converted);
    QList<double> theirs;
    for (int run = 0; run < Runs; ++run) {
        const double ms = convertWithLibreOffice(soffice, profile, csv, converted);
        if (ms < 0) {
            std::fprintf(stderr, "LibreOffice did not convert the CSV\n");
            return 1;
        }
        theirs << ms;
    }
    printFigure("libreoffice_csv_to_xls_ms", percentile(theirs, 0.5));
    return 0;
}
