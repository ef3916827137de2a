/*
 * Turns a data grid's rows, or a cursor's, into an .xls workbook. write and writeCursor split the
 * cursor into stretches, one per group or a single one covering all rows. They pass these with the
 * columns to writeStretches, which reads each stretch in blocks of ReadBlock rows and appends
 * every row to an XlsWorkbook. excelFormat maps a column's display format and pattern to an Excel
 * number format, and cellValue decides per cell whether the sheet gets a number, date, time or
 * text.
 */
#include "gridexport.h"

#include "data/sharedcursor.h"
#include "widgets/datagrid.h"
#include "widgets/groupbymodel.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// Rows read from the database per round trip while exporting.
constexpr int ReadBlock = 2000;

struct ShownColumn
{
    int index = -1; // the cursor's column
    GridColumn column;
};

// The grid's visible columns in the order the header shows them.
QList<ShownColumn> shownColumns(CursorGrid *grid)
{
    QList<ShownColumn> shown;
    SharedCursor *cursor = grid->cursor();
    QHeaderView *header = grid->horizontalHeader();
    // Walks visual positions so columns keep their on-screen order, mapping each back to its
    // logical index. Sections hidden in the grid or the header, or without a GridColumn, are
    // skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        const GridColumn *column = grid->gridColumnAt(logical);
        if (!column || grid->isColumnHidden(logical) || header->isSectionHidden(logical))
            continue;
        ShownColumn c{cursor->columnIndex(column->field), *column};
        // The caption is the model's header text and the width the current pixel width, not the
        // column's stored values.
        c.column.caption = grid->model()->headerData(logical, Qt::Horizontal).toString();
        c.column.width = grid->columnWidth(logical);
        shown << c;
    }
    return shown;
}

// A Qt date format in Excel's notation; text other than the fields quoted.
QString excelDate(const QString &qt)
{
    QString out, literal;
    auto endLiteral = [&] {
        if (!literal.isEmpty())
            out += u'"' + literal + u'"';
        literal.clear();
    };
    // Each character is converted on its own: yyyy-MM-dd HH:mm becomes yyyy-mm-dd hh:mm, and 'at'
    // hh:mm becomes "at" hh:mm. Letters that are not fields, such as an unquoted T, are collected
    // and quoted as well.
    for (qsizetype i = 0; i < qt.size(); ++i) {
        const QChar c = qt[i];
        if (c == u'\'') { // Qt's quoted text
            const qsizetype end = qt.indexOf(u'\'', i + 1);
            literal += qt.mid(i + 1, (end < 0 ? qt.size() : end) - i - 1);
            // An unclosed quote takes the rest of the pattern as text and ends the loop.
            i = end < 0 ? qt.size() : end;
        } else if (u"yMdHhms"_s.contains(c)) {
            endLiteral();
            out += c == u'M' ? u'm' : c == u'H' ? u'h' : c;
        } else if (qt.mid(i, 2) == u"AP"_s || qt.mid(i, 2) == u"ap"_s) {
            endLiteral();
            out += u"AM/PM"_s;
            ++i;
        } else if (u" -/:.,()"_s.contains(c)) {
            endLiteral();
            out += c;
        } else {
            literal += c;
        }
    }
    endLiteral();
    return out;
}

// A number format with the column's template ("￥%1") around it.
QString wrapped(const QString &code, const QString &pattern)
{
    // A pattern without %1 leaves the code bare; otherwise the text on each side is quoted, e.g.
    // ￥%1 with #,##0.00 gives "￥"#,##0.00.
    const qsizetype at = pattern.indexOf(u"%1"_s);
    if (at < 0)
        return code;
    auto quoted = [](const QString &s) { return s.isEmpty() ? s : u'"' + s + u'"'; };
    return quoted(pattern.left(at)) + code + quoted(pattern.mid(at + 2));
}

QVariant asText(const QVariant &value, const GridColumn &column)
{
    const QString text = Formats::text(value, column.format, column.pattern);
    // An empty text becomes a null value, so the cell stays blank.
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Waits for groups still being counted in the background.
void waitForGroups(GroupByModel *groups)
{
    if (!groups->isLoading())
        return;
    QEventLoop loop;
    QObject::connect(groups, &GroupByModel::groupsLoaded, &loop, &QEventLoop::quit);
    // Gives up after 60 seconds so a count that never finishes cannot hold the export; the groups
    // present then are exported.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

QString GridExport::xlsFileName(const QString &chosen)
{
    const QFileInfo info(chosen);
    const QString suffix = info.suffix();
    if (suffix.isEmpty() && !info.fileName().endsWith(u'.'))
        return chosen + u".xls"_s;
    // Any other suffix is replaced: report.txt gives report.xls, and report. gives report.xls with
    // xls after the dot.
    return chosen.left(chosen.size() - suffix.size()) + u"xls"_s;
}

QString GridExport::excelFormat(const GridColumn &column)
{
    const QString &p = column.pattern;
    switch (column.format) {
    case DisplayFormat::Date:
        return p.isEmpty() ? u"yyyy-mm-dd"_s : excelDate(p);
    case DisplayFormat::DateTime:
        return p.isEmpty() ? u"yyyy-mm-dd hh:mm:ss"_s : excelDate(p);
    case DisplayFormat::LocaleDateTime:
        return u"yyyy-mm-dd hh:mm"_s;
    case DisplayFormat::Time:
        return p.isEmpty() ? u"hh:mm"_s : excelDate(p);
    case DisplayFormat::Money:
        return wrapped(u"#,##0.00"_s, p);
    case DisplayFormat::Integer: // nought shows blank
        // There are three sections: positive, negative and an empty zero section. With no pattern
        // this is #,##0;-#,##0; and a zero shows blank.
        return wrapped(u"#,##0"_s, p) + u';' + wrapped(u"-#,##0"_s, p) + u';';
    case DisplayFormat::Number:
        return wrapped(u"#,##0"_s, p);
    case DisplayFormat::Plain:
    case DisplayFormat::Truth:
    case DisplayFormat::Minutes:
        break;
    }
    return {};
}

QVariant GridExport::cellValue(const QVariant &value, const GridColumn &column)
{
    if (value.isNull())
        return {};
    switch (column.format) {
    case DisplayFormat::Date:
    case DisplayFormat::DateTime:
    case DisplayFormat::LocaleDateTime:
    case DisplayFormat::Time: {
        QDateTime when = value.toDateTime();
        // A string the variant cannot convert is tried once more as trimmed ISO text; if it is
        // still invalid, it is written as text.
        if (!when.isValid() && value.typeId() == QMetaType::QString)
            when = QDateTime::fromString(value.toString().trimmed(), Qt::ISODate);
        if (!when.isValid())
            return asText(value, column);
        // A Date column with no pattern exports the date alone, so no time part is written; Time
        // keeps only the clock time; the rest keep the full date-time.
        if (column.format == DisplayFormat::Date && column.pattern.isEmpty())
            return when.date();
        if (column.format == DisplayFormat::Time)
            return when.time();
        return when;
    }
    case DisplayFormat::Money:
    case DisplayFormat::Integer:
    case DisplayFormat::Number: {
        bool ok = false;
        const double n = value.toDouble(&ok);
        // A value that does not convert to a number, such as non-numeric text, falls back to its
        // formatted text.
        return ok ? QVariant(n) : asText(value, column);
    }
    case DisplayFormat::Plain:
        // Plain columns keep numeric any value the workbook counts as a number. Everything else,
        // Truth and Minutes included, is written as formatted text.
        if (XlsWorkbook::isNumber(value))
            return value;
        return asText(value, column);
    case DisplayFormat::Truth:
    case DisplayFormat::Minutes:
        break;
    }
    return asText(value, column);
}

namespace {

// Each group is one stretch of the cursor's rows, under its heading.
struct Stretch
{
    QString heading;
    int offset = 0;
    int count = 0;
};

GridExport::Result writeStretches(SharedCursor *cursor, const QList<ShownColumn> &columns,
                                  const QList<Stretch> &stretches, qint64 total,
                                  const QString &path, const QString &sheetName,
                                  const GridExport::Progress &progress, QString *error)
{
    using Result = GridExport::Result;
    auto failed = [error](const QString &why, Result result) {
        if (error)
            *error = why;
        return result;
    };
    QList<XlsColumn> sheetColumns;
    // Pixel widths are divided by 7 to give the width in characters, e.g. 70 px gives 10.
    for (const ShownColumn &c : columns)
        sheetColumns << XlsColumn{c.column.caption, c.column.width / 7.0,
                                  GridExport::excelFormat(c.column)};

    XlsWorkbook book;
    book.setSheetName(sheetName);
    book.setColumns(sheetColumns);
    // The workbook reports only rows done; this lambda adds the total computed by the caller.
    if (progress)
        book.setProgress([&](qint64 done) { return progress(done, total); }, 500);
    if (!book.begin(path))
        return failed(book.lastError(), Result::CannotCreate);

    QVariantList values(columns.size());
    auto writeRows = [&](const QList<SharedCursor::Row> &rows) {
        for (const SharedCursor::Row &row : rows) {
            for (qsizetype i = 0; i < columns.size(); ++i)
                values[i] = GridExport::cellValue(row.value(columns[i].index), columns[i].column);
            // A false addRow stops the rows of this block, and that false is returned to readRows.
            if (!book.addRow(values))
                return false;
        }
        return true;
    };
    for (const Stretch &s : stretches) {
        if (!s.heading.isEmpty() && !book.addHeading(s.heading))
            break;
        // A failed read discards the half-written workbook and reports the cursor's error.
        if (!cursor->readRows(s.offset, s.count, ReadBlock, writeRows)) {
            book.discard();
            return failed(cursor->lastError(), Result::Failed);
        }
        // A heading or row that failed leaves an error in the workbook and skips the remaining
        // stretches; the checks below then choose the outcome.
        if (!book.lastError().isEmpty())
            break;
    }
    // Cancellation is checked before errors, so a cancelled export discards its file and reports
    // Cancelled rather than Failed.
    if (book.wasCancelled()) {
        book.discard();
        return Result::Cancelled;
    }
    if (!book.lastError().isEmpty() || !book.finish())
        return failed(book.lastError(), Result::Failed);
    return Result::Written;
}

} // namespace

GridExport::Result GridExport::write(DataGrid *grid, const QString &path, const QString &sheetName,
                                     const Progress &progress, QString *error)
{
    SharedCursor *cursor = grid ? grid->cursor() : nullptr;
    if (!cursor) {
        if (error)
            *error = u"the grid shows no rows"_s;
        return Result::Failed;
    }
    QList<Stretch> stretches;
    qint64 total = 0;
    // A grouped grid waits for its group counts, then exports each group as a heading followed by
    // its rows. Total adds one per heading, e.g. groups of 3 and 5 rows give 10.
    if (cursor->isOpen() && !grid->groupedBy().isEmpty()) {
        GroupByModel *groups = grid->groups();
        waitForGroups(groups);
        for (int g = 0; g < groups->rowCount(); ++g) {
            const GroupByModel::Group &group = groups->groups()[g];
            stretches.append({groups->index(g, 0).data().toString(), group.offset, group.count});
            total += group.count + 1;
        }
    } else if (cursor->isOpen()) {
        const int rows = cursor->totalCount();
        stretches.append({{}, 0, rows});
        total = rows;
    }
    return writeStretches(cursor, shownColumns(grid->grid()), stretches, total, path, sheetName,
                          progress, error);
}

GridExport::Result GridExport::writeCursor(SharedCursor *cursor, const QList<GridColumn> &columns,
                                           const QString &path, const QString &sheetName,
                                           const Progress &progress, QString *error)
{
    // A report whose cursor has closed fails before any file is made.
    if (!cursor || !cursor->isOpen()) {
        if (error)
            *error = u"报表的数据已经关闭，请重新打印。"_s;
        return Result::Failed;
    }
    QList<ShownColumn> shown;
    for (const GridColumn &c : columns)
        shown.append({cursor->columnIndex(c.field), c});
    const int rows = cursor->totalCount();
    // The given columns are used as they stand, in their order, over one stretch of every row.
    return writeStretches(cursor, shown, {{{}, 0, rows}}, rows, path, sheetName, progress, error);
}
