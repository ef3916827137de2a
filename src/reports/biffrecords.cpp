#include "biffrecords.h"

#include <QSysInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

bool isWide(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() > 0xFF; });
}

// Appends one record, its header first.
class Record
{
public:
    Record(QByteArray &out, quint16 type)
        : m_out(out)
        , m_start(out.size())
    {
        u16(type);
        u16(0); // the length, set when the record is done
    }
    ~Record()
    {
        qToLittleEndian<quint16>(quint16(m_out.size() - m_start - 4), m_out.data() + m_start + 2);
    }
    Record &u8(quint8 v)
    {
        m_out.append(char(v));
        return *this;
    }
    Record &u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_out.append(b, 2);
        return *this;
    }
    Record &u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_out.append(b, 4);
        return *this;
    }
    Record &f64(double v)
    {
        quint64 bits;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof v);
        char b[8];
        qToLittleEndian(bits, b);
        m_out.append(b, 8);
        return *this;
    }
    // The characters of a string after its length: a flag byte, then one
    // byte per character when all fit Latin-1, else UTF-16LE.
    Record &chars(QStringView text)
    {
        const bool wide = isWide(text);
        u8(wide ? 1 : 0);
        if (!wide) {
            m_out.append(text.toLatin1());
        } else if constexpr (QSysInfo::ByteOrder == QSysInfo::LittleEndian) {
            m_out.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
        } else {
            for (QChar c : text)
                u16(c.unicode());
        }
        return *this;
    }

private:
    QByteArray &m_out;
    qsizetype m_start;
};

// At most max characters, never splitting a surrogate pair.
QStringView cut(QStringView text, qsizetype max)
{
    if (text.size() <= max)
        return text;
    if (max > 0 && text[max - 1].isHighSurrogate())
        --max;
    return text.first(max);
}

} // namespace

double Biff::serial(const QDate &day)
{
    static const QDate epoch(1899, 12, 30);
    return double(epoch.daysTo(day));
}

double Biff::serial(const QDateTime &when)
{
    return serial(when.date()) + when.time().msecsSinceStartOfDay() / 86400000.0;
}

void Biff::bof(QByteArray &out, bool worksheet)
{
    Record(out, 0x0809)
        .u16(0x0600)                    // BIFF8
        .u16(worksheet ? 0x0010 : 0x05) // worksheet or workbook globals
        .u16(0x0DBB)
        .u16(0x07CC)
        .u32(0)
        .u32(0x06);
}

void Biff::eof(QByteArray &out)
{
    Record(out, 0x000A);
}

void Biff::codepage(QByteArray &out)
{
    Record(out, 0x0042).u16(1200); // UTF-16
}

void Biff::window1(QByteArray &out, int sheets)
{
    Record(out, 0x003D)
        .u16(0)
        .u16(0)
        .u16(0x4000)
        .u16(0x2000)
        .u16(0x0038)
        .u16(0)              // the first sheet is active
        .u16(0)              // and shown first
        .u16(sheets ? 1 : 0) // one sheet selected
        .u16(0x0258);
}

void Biff::dateMode(QByteArray &out)
{
    Record(out, 0x0022).u16(0); // dates count from 1900
}

void Biff::font(QByteArray &out, bool bold)
{
    const QString name = u"宋体"_s;
    Record(out, 0x0031)
        .u16(220) // 11 points, in twips
        .u16(0)
        .u16(0x7FFF) // the window text colour
        .u16(bold ? 700 : 400)
        .u16(0)
        .u8(0)
        .u8(0)
        .u8(134) // GB2312 character set
        .u8(0)
        .u8(quint8(name.size()))
        .chars(name);
}

void Biff::format(QByteArray &out, int index, const QString &code)
{
    Record(out, 0x041E).u16(quint16(index)).u16(quint16(code.size())).chars(code);
}

void Biff::styleXf(QByteArray &out, int font)
{
    // Locked, a style, no parent; aligned to the bottom; no attribute of
    // its own in use.
    Record(out, 0x00E0)
        .u16(quint16(font))
        .u16(0)
        .u16(0xFFF5)
        .u8(0x20)
        .u8(0)
        .u8(0)
        .u8(font ? 0xF4 : 0)
        .u32(0)
        .u32(0)
        .u16(0x20C0);
}

void Biff::cellXf(QByteArray &out, int font, int format)
{
    // Locked, a cell format over the Normal style, with its own font and
    // number format.
    Record(out, 0x00E0)
        .u16(quint16(font))
        .u16(quint16(format))
        .u16(0x0001)
        .u8(0x20)
        .u8(0)
        .u8(0)
        .u8(0x0C)
        .u32(0)
        .u32(0)
        .u16(0x20C0);
}

void Biff::normalStyle(QByteArray &out)
{
    Record(out, 0x0293).u16(0x8000).u8(0).u8(0xFF); // built-in "Normal" on XF 0
}

void Biff::boundSheet(QByteArray &out, quint32 offset, const QString &name)
{
    Record(out, 0x0085).u32(offset).u16(0).u8(quint8(name.size())).chars(name);
}

void Biff::dimensions(QByteArray &out, int rows, int columns)
{
    Record(out, 0x0200).u32(0).u32(quint32(rows)).u16(0).u16(quint16(columns)).u16(0);
}

void Biff::colInfo(QByteArray &out, int column, double widthChars, int xf)
{
    const int width = qBound(256, int(widthChars * 256), 255 * 256);
    Record(out, 0x007D)
        .u16(quint16(column))
        .u16(quint16(column))
        .u16(quint16(width))
        .u16(quint16(xf))
        .u16(0)
        .u16(0);
}

void Biff::window2(QByteArray &out, bool selected)
{
    // Grid lines, headers, zeros, outline symbols; the first sheet is selected and shown.
    Record(out, 0x023E)
        .u16(selected ? 0x06B6 : 0x00B6)
        .u16(0)
        .u16(0)
        .u16(0x0040)
        .u16(0)
        .u16(0)
        .u16(0)
        .u32(0);
}

void Biff::number(QByteArray &out, int row, int column, int xf, double value)
{
    Record(out, 0x0203).u16(quint16(row)).u16(quint16(column)).u16(quint16(xf)).f64(value);
}

void Biff::label(QByteArray &out, int row, int column, int xf, const QString &text)
{
    // A LABEL record cannot continue into another record (readers do not
    // join them), so a text longer than one record holds is cut there.
    constexpr int Header = 6 + 2 + 1;
    const int room = MaxRecordData - Header;
    QStringView shown = text;
    shown = cut(shown, isWide(shown) ? room / 2 : room);
    Record(out, 0x0204)
        .u16(quint16(row))
        .u16(quint16(column))
        .u16(quint16(xf))
        .u16(quint16(shown.size()))
        .chars(shown);
}
