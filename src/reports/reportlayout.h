#pragma once

#include "base/displayformat.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a report prints, on a page of nine equal columns: cells spanning
// columns, in rows, in bands. The page header (logo and title) and the page
// footer are the same for every report and drawn by the renderer.
struct ReportCell
{
    enum class Kind {
        Label,      // fixed text
        Field,      // a column of the band's rows
        LineNumber, // the record's running number, after the text
        OrderTotal, // the sum of the detail rows' field, after the text
    };

    Kind kind = Kind::Label;
    int first = 1; // columns, 1 to 9
    int last = 9;
    QString text;  // a label, the text before a figure, or a field's spreadsheet caption
    QString field; // a column of the rows, or the summed detail column
    DisplayFormat format = DisplayFormat::Plain;
    QString pattern;      // a Qt date format (weekday names in Chinese) or a "%1" template
    bool heading = false; // printed bold: a record's first line, a band's heading
};

struct ReportRow
{
    QList<ReportCell> cells;
    int lines = 1; // text lines the row has room for; longer text is cut short
};

struct ReportLayout
{
    QString name;  // "Client", "LinkMan", …
    QString title; // printed over columns 3–9 of the page header
    // Printed under the page header on every page: a table's headings.
    QList<ReportRow> columnHeadings;
    QList<ReportRow> master;       // once per master row
    QList<ReportRow> detailHeader; // once per master row, before its detail rows
    QList<ReportRow> detail;       // once per detail row
    QList<ReportRow> footer;       // once per master row, after its detail rows
    // A table: ruled cells, records one under the other without a gap.
    bool table = false;

    bool hasDetail() const { return !detail.isEmpty(); }
    // The master rows' fields in the order the layout prints them, each
    // captioned by the label printed before it (without its colon) or by its
    // table heading: the columns of a spreadsheet of the report's rows.
    QList<ReportCell> masterFields() const;
};

namespace ReportLayouts {
// The seven layouts by name; an empty layout for an unknown name.
ReportLayout byName(const QString &name);
QStringList names();
} // namespace ReportLayouts
