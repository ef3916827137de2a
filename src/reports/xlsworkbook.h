#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// One column of an exported sheet: its caption, its width in characters and
// the Excel number format its numeric and date cells carry (empty: General).
struct XlsColumn
{
    QString caption;
    double width = 12;
    QString numberFormat;
};

// A workbook in the native xls format (BIFF8 records in an OLE2 compound
// file, stream "Workbook"), written row by row: a caption row on every
// sheet, then the rows; past 65,535 rows under the caption the rows go on
// on a further sheet. Rows are kept on disk as they come, so a workbook of
// any size costs little memory; the file appears only when finish()
// succeeds, replacing whatever was there.
//
// A cell's value decides its record: text (a QString, codes and phone
// numbers with their leading zeros) is a text cell; numbers, dates, times
// and date-times are numeric cells shown with the column's format; a null
// value leaves the cell empty.
class XlsWorkbook
{
public:
    static constexpr int RowsPerSheet = 65535;
    static constexpr int MaxColumns = 256; // a sheet's width; columns past it are left out
    // Rows written so far; false asks the writer to stop (cancelled).
    using Progress = std::function<bool(qint64 rows)>;

    XlsWorkbook();
    ~XlsWorkbook();

    // Names the sheets ("name", "name (2)", …) and sets their columns.
    void setSheetName(const QString &name);
    void setColumns(const QList<XlsColumn> &columns);
    // Called every progressStep rows; returning false cancels.
    void setProgress(Progress progress, int progressStep = 1000);

    // Creates the output file's place; false when it cannot be made.
    bool begin(const QString &path);
    bool addRow(const QVariantList &values);
    // A row with one text across it, as a group heading reads.
    bool addHeading(const QString &text);
    // Writes the workbook; false when it could not be written.
    bool finish();
    // Drops what was written; a file that was there stays as it was.
    void discard();

    // Whether a value is written as a numeric cell of its own (not a date).
    static bool isNumber(const QVariant &value);

    bool wasCancelled() const;
    QString lastError() const;
    qint64 rowCount() const;
    int sheetCount() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
