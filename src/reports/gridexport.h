#pragma once

#include "reports/xlsworkbook.h"

#include <QString>

#include <functional>

class DataGrid;
class SharedCursor;
struct GridColumn;

// A list grid written to an xls workbook as it is shown: its visible
// columns with their captions, in their order, group headings with every
// group expanded, and all the rows of its cursor, read from the database in
// blocks as they are written, never all held.
namespace GridExport {

enum class Result { Written, Cancelled, CannotCreate, Failed };

// The name the export writes to: the chosen name with its extension
// replaced by "xls" ("report.txt" → "report.xls", "客户" → "客户.xls").
QString xlsFileName(const QString &chosen);

// How a column's values are written: the Excel format of its numeric and
// date cells, and the value of a cell (text, a number, a date or a time).
QString excelFormat(const GridColumn &column);
QVariant cellValue(const QVariant &value, const GridColumn &column);

// Rows written and rows in all (-1 unknown); false cancels.
using Progress = std::function<bool(qint64 done, qint64 total)>;
// Writes the grid; *error says why when it fails.
Result write(DataGrid *grid, const QString &path, const QString &sheetName,
             const Progress &progress = {}, QString *error = nullptr);

// Writes the rows of a cursor as it shows them, with the given columns.
Result writeCursor(SharedCursor *cursor, const QList<GridColumn> &columns, const QString &path,
                   const QString &sheetName, const Progress &progress = {},
                   QString *error = nullptr);

} // namespace GridExport
