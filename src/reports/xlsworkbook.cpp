#include "xlsworkbook.h"

#include "reports/biffrecords.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>

#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <mutex>

using namespace Qt::StringLiterals;

namespace {

constexpr int FlushAt = 256 * 1024;
constexpr int CaptionXf = Biff::FirstCellXf + 1;
constexpr int FirstFormatXf = CaptionXf + 1;

void initGsf()
{
    static std::once_flag once;
    std::call_once(once, [] { gsf_init(); });
}

// Sheet names: at most 31 characters, none of []:*?/\.
QString sheetName(const QString &base, int number)
{
    QString name = base;
    for (QChar &c : name) {
        if (u"[]:*?/\\"_s.contains(c))
            c = u'_';
    }
    if (name.trimmed().isEmpty())
        name = u"Sheet"_s;
    const QString suffix = number > 1 ? u" (%1)"_s.arg(number) : QString();
    return name.left(31 - suffix.size()) + suffix;
}

} // namespace

struct XlsWorkbook::Private
{
    QString sheetBase;
    QList<XlsColumn> columns;
    QList<int> columnXf; // the XF of each column's numeric cells
    QStringList formats; // custom number formats, FirstCustomFormat on
    Progress progress;
    int progressStep = 1000;

    GsfOutput *sink = nullptr;
    QTemporaryFile body; // the sheets, behind the globals once all are known
    QByteArray buffer;   // records not yet in the body file
    QList<qint64> sheetStarts;
    qint64 dimensionsAt = -1;
    int rowInSheet = 0; // rows of the current sheet, the caption included
    qint64 rows = 0;
    bool cancelled = false;
    QString error;

    qint64 bodySize() const { return body.size() + buffer.size(); }
    bool flush();
    bool startSheet();
    bool endSheet();
    bool nextRow();
    QByteArray globals() const;
    bool fail(const QString &message);
    void close(bool keep);
};

bool XlsWorkbook::Private::fail(const QString &message)
{
    if (error.isEmpty())
        error = message;
    return false;
}

bool XlsWorkbook::Private::flush()
{
    if (buffer.isEmpty())
        return true;
    if (body.write(buffer) != buffer.size())
        return fail(body.errorString());
    buffer.clear();
    return true;
}

bool XlsWorkbook::Private::startSheet()
{
    sheetStarts << bodySize();
    Biff::bof(buffer, true);
    dimensionsAt = bodySize();
    Biff::dimensions(buffer, 0, int(columns.size()));
    for (int c = 0; c < columns.size(); ++c)
        Biff::colInfo(buffer, c, columns[c].width, Biff::FirstCellXf);
    Biff::window2(buffer, sheetStarts.size() == 1);
    for (int c = 0; c < columns.size(); ++c)
        Biff::label(buffer, 0, c, CaptionXf, columns[c].caption);
    rowInSheet = 1;
    return true;
}

bool XlsWorkbook::Private::endSheet()
{
    Biff::eof(buffer);
    // The sheet's rows are known now: DIMENSIONS says how many.
    QByteArray dimensions;
    Biff::dimensions(dimensions, rowInSheet, int(columns.size()));
    if (dimensionsAt >= body.size()) {
        buffer.replace(dimensionsAt - body.size(), dimensions.size(), dimensions);
        return true;
    }
    if (!flush() || !body.seek(dimensionsAt) || body.write(dimensions) != dimensions.size() ||
        !body.seek(body.size()))
        return fail(body.errorString());
    return true;
}

bool XlsWorkbook::Private::nextRow()
{
    if (!sink)
        return fail(u"the workbook was not begun"_s);
    if (rowInSheet > RowsPerSheet) {
        if (!endSheet())
            return false;
        startSheet();
    }
    if (buffer.size() >= FlushAt && !flush())
        return false;
    return true;
}

QByteArray XlsWorkbook::Private::globals() const
{
    // The sheets' offsets depend on the size of the globals, which does not:
    // lay them out once, then again with the offsets.
    auto build = [this](qint64 globalsSize) {
        QByteArray out;
        Biff::bof(out, false);
        Biff::codepage(out);
        Biff::window1(out, int(sheetStarts.size()));
        Biff::dateMode(out);
        for (int i = 0; i < 4; ++i) // fonts 0-3; Excel has no font 4
            Biff::font(out, false);
        Biff::font(out, true); // font 5: the captions
        for (int i = 0; i < formats.size(); ++i)
            Biff::format(out, Biff::FirstCustomFormat + i, formats[i]);
        for (int i = 0; i < Biff::FirstCellXf; ++i)
            Biff::styleXf(out, i == 0 ? 0 : 1);
        Biff::cellXf(out, 0, 0);
        Biff::cellXf(out, 5, 0);
        for (int i = 0; i < formats.size(); ++i)
            Biff::cellXf(out, 0, Biff::FirstCustomFormat + i);
        Biff::normalStyle(out);
        for (int s = 0; s < sheetStarts.size(); ++s)
            Biff::boundSheet(out, quint32(globalsSize + sheetStarts[s]),
                             sheetName(sheetBase, s + 1));
        Biff::eof(out);
        return out;
    };
    return build(build(0).size());
}

void XlsWorkbook::Private::close(bool keep)
{
    if (!sink)
        return;
    // An output closed with an error leaves the file that was there alone.
    // (The compound file closes its sink itself when it is finished.)
    if (!gsf_output_is_closed(sink)) {
        if (!keep)
            gsf_output_set_error(sink, 0, "cancelled");
        gsf_output_close(sink);
    }
    g_object_unref(sink);
    sink = nullptr;
    body.close();
    buffer.clear();
}

XlsWorkbook::XlsWorkbook()
    : d(std::make_unique<Private>())
{}

XlsWorkbook::~XlsWorkbook()
{
    discard();
}

void XlsWorkbook::setSheetName(const QString &name)
{
    d->sheetBase = name;
}

void XlsWorkbook::setColumns(const QList<XlsColumn> &columns)
{
    d->columns = columns.mid(0, MaxColumns);
    d->formats.clear();
    d->columnXf.clear();
    for (const XlsColumn &c : std::as_const(d->columns)) {
        if (c.numberFormat.isEmpty()) {
            d->columnXf << Biff::FirstCellXf;
            continue;
        }
        qsizetype i = d->formats.indexOf(c.numberFormat);
        if (i < 0) {
            i = d->formats.size();
            d->formats << c.numberFormat;
        }
        d->columnXf << FirstFormatXf + int(i);
    }
}

void XlsWorkbook::setProgress(Progress progress, int progressStep)
{
    d->progress = std::move(progress);
    d->progressStep = qMax(1, progressStep);
}

bool XlsWorkbook::begin(const QString &path)
{
    discard();
    d->error.clear();
    d->cancelled = false;
    d->rows = 0;
    d->sheetStarts.clear();
    initGsf();
    GError *error = nullptr;
    // The file is written beside its place and renamed there when done, so
    // whether it can be made is known now, before any row is read.
    d->sink = gsf_output_stdio_new(QFile::encodeName(path).constData(), &error);
    if (!d->sink) {
        d->fail(error ? QString::fromUtf8(error->message) : u"cannot create %1"_s.arg(path));
        if (error)
            g_error_free(error);
        return false;
    }
    if (!d->body.open()) {
        d->close(false);
        return d->fail(d->body.errorString());
    }
    return d->startSheet();
}

bool XlsWorkbook::addRow(const QVariantList &values)
{
    if (!d->nextRow())
        return false;
    const int row = d->rowInSheet;
    for (int c = 0; c < values.size() && c < d->columns.size(); ++c) {
        const QVariant &v = values[c];
        if (v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::QString:
            Biff::label(d->buffer, row, c, Biff::FirstCellXf, v.toString());
            break;
        case QMetaType::QDateTime:
            Biff::number(d->buffer, row, c, d->columnXf[c], Biff::serial(v.toDateTime()));
            break;
        case QMetaType::QDate:
            Biff::number(d->buffer, row, c, d->columnXf[c], Biff::serial(v.toDate()));
            break;
        case QMetaType::QTime:
            Biff::number(d->buffer, row, c, d->columnXf[c],
                         v.toTime().msecsSinceStartOfDay() / 86400000.0);
            break;
        default:
            if (isNumber(v))
                Biff::number(d->buffer, row, c, d->columnXf[c], v.toDouble());
            else
                Biff::label(d->buffer, row, c, Biff::FirstCellXf, v.toString());
        }
    }
    ++d->rowInSheet;
    ++d->rows;
    if (d->progress && d->rows % d->progressStep == 0 && !d->progress(d->rows)) {
        d->cancelled = true;
        return d->fail(u"cancelled"_s);
    }
    return true;
}

bool XlsWorkbook::addHeading(const QString &text)
{
    return addRow({text});
}

bool XlsWorkbook::finish()
{
    if (!d->sink)
        return d->fail(u"the workbook was not begun"_s);
    if (!d->endSheet() || !d->flush()) {
        d->close(false);
        return false;
    }
    const QByteArray globals = d->globals();
    GsfOutfile *ole = gsf_outfile_msole_new(d->sink);
    GsfOutput *stream = gsf_outfile_new_child(ole, "Workbook", FALSE);
    bool ok = gsf_output_write(stream, globals.size(),
                               reinterpret_cast<const guint8 *>(globals.constData()));
    ok = ok && d->body.seek(0);
    QByteArray chunk;
    while (ok && !d->body.atEnd()) {
        chunk = d->body.read(1 << 20);
        ok = !chunk.isEmpty() &&
             gsf_output_write(stream, chunk.size(),
                              reinterpret_cast<const guint8 *>(chunk.constData()));
    }
    ok = gsf_output_close(stream) && ok;
    g_object_unref(stream);
    ok = gsf_output_close(GSF_OUTPUT(ole)) && ok;
    g_object_unref(ole);
    if (!ok) {
        const GError *e = gsf_output_error(d->sink);
        d->fail(e ? QString::fromUtf8(e->message) : u"cannot write the workbook"_s);
    }
    d->close(ok);
    return ok;
}

void XlsWorkbook::discard()
{
    d->close(false);
}

bool XlsWorkbook::isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool XlsWorkbook::wasCancelled() const
{
    return d->cancelled;
}

QString XlsWorkbook::lastError() const
{
    return d->error;
}

qint64 XlsWorkbook::rowCount() const
{
    return d->rows;
}

int XlsWorkbook::sheetCount() const
{
    return int(d->sheetStarts.size());
}
