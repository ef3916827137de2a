#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// The BIFF8 records an exported workbook is made of, each appended to a
// buffer whole: its type, its length and its little-endian fields.
namespace Biff {

constexpr int MaxRecordData = 8224;
constexpr int FirstCustomFormat = 164;
constexpr int FirstCellXf = 15;

// Excel's serial day number of a date-time (1900 date system).
// (A date alone needs no time zone: no local time is made for it.)
double serial(const QDateTime &when);
double serial(const QDate &day);

void bof(QByteArray &out, bool worksheet);
void eof(QByteArray &out);
void codepage(QByteArray &out);
void window1(QByteArray &out, int sheets);
void dateMode(QByteArray &out);
void font(QByteArray &out, bool bold);
void format(QByteArray &out, int index, const QString &code);
// A style XF (the fifteen Excel expects first) or a cell XF.
void styleXf(QByteArray &out, int font);
void cellXf(QByteArray &out, int font, int format);
void normalStyle(QByteArray &out);
void boundSheet(QByteArray &out, quint32 offset, const QString &name);

// The size of the DIMENSIONS record, patched once a sheet's rows are known.
constexpr int DimensionsSize = 4 + 14;
void dimensions(QByteArray &out, int rows, int columns);
void colInfo(QByteArray &out, int column, double widthChars, int xf);
void window2(QByteArray &out, bool selected);
void number(QByteArray &out, int row, int column, int xf, double value);
// A text cell; text that would not fit one record is cut where it must be.
void label(QByteArray &out, int row, int column, int xf, const QString &text);

} // namespace Biff
