/*
 * Reads and writes the data-link file. decode chooses the encoding from the byte order mark. parse
 * skips to the first line after an "[oledb]" header that is neither blank nor a ";" comment, hands
 * the text from there to splitPairs, and keeps five known keys without regard to case. It then
 * checks that a provider, a data source and, on PostgreSQL, a catalog are present. Writing
 * reverses this: quoteValue quotes each value so splitPairs reads it back, toFileContent adds the
 * header as UTF-16LE with BOM, and writeFile commits through QSaveFile.
 */
#include "datalink.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

// A UTF-16LE BOM is dropped before decoding. A UTF-8 BOM is stripped. Anything else is read as
// UTF-8.
QString decode(const QByteArray &content)
{
    if (content.startsWith("\xFF\xFE")) {
        auto toUtf16 = QStringDecoder(QStringDecoder::Utf16LE);
        return toUtf16(content.mid(2));
    }
    QByteArray body = content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
    return QString::fromUtf8(body);
}

// A connection string is "key=value" pairs split by ";". A value that holds
// a ";", a quote or blanks at either end is enclosed in double quotes, or in
// single quotes when it holds a double quote but no single one; inside, the
// enclosing quote is doubled. A line break needs no more than the quotes:
// the reader takes the string up to the first line break outside quotes.
QList<QPair<QString, QString>> splitPairs(const QString &text)
{
    // A key with no "=" is dropped, so "Persist;Provider=SQLite" yields only Provider. A quoted
    // value keeps ";" and line breaks, and a doubled quote stands for one: Password="a;b""c" gives
    // a;b"c. A quote with no closing mate takes the rest of the text.
    QList<QPair<QString, QString>> pairs;
    qsizetype i = 0;
    const qsizetype n = text.size();
    auto atLineEnd = [&] { return i < n && (text[i] == u'\n' || text[i] == u'\r'); };
    while (i < n && !atLineEnd()) {
        // The key, up to "=" ("==" is an "=" inside a key).
        QString key;
        while (i < n && !atLineEnd() && text[i] != u';') {
            if (text[i] == u'=') {
                if (i + 1 < n && text[i + 1] == u'=') {
                    key += u'=';
                    i += 2;
                    continue;
                }
                break;
            }
            key += text[i++];
        }
        QString value;
        const bool hasValue = i < n && text[i] == u'=';
        if (hasValue) {
            ++i;
            // Blanks before an opening quote are skipped, so Data Source= "x y" is still read as
            // quoted.
            while (i < n && (text[i] == u' ' || text[i] == u'\t'))
                ++i;
            if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                const QChar quote = text[i++];
                while (i < n) {
                    if (text[i] == quote) {
                        if (i + 1 < n && text[i + 1] == quote) {
                            value += quote;
                            i += 2;
                            continue;
                        }
                        ++i;
                        break;
                    }
                    value += text[i++];
                }
                // Blanks after the closing quote are no part of the value.
                while (i < n && !atLineEnd() && text[i] != u';')
                    ++i;
            } else {
                while (i < n && !atLineEnd() && text[i] != u';')
                    value += text[i++];
                value = value.trimmed();
            }
        }
        // An empty key is dropped. Repeated keys are all appended, and parse's loop then lets the
        // last one win.
        if (hasValue && !key.trimmed().isEmpty())
            pairs.append({key.trimmed(), value});
        if (i < n && text[i] == u';')
            ++i;
    }
    return pairs;
}

// Quoting picks the lightest form that reads back. A plain value stays bare. A value without '"'
// goes in double quotes, and one with '"' but no "'" goes in single quotes. Otherwise it goes in
// double quotes with each '"' doubled, so it's "x" becomes "it's ""x""".
QString quoteValue(const QString &value)
{
    const bool padded = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    // A leading "=" would read as the "==" of a key.
    const bool plain = !padded && !value.startsWith(u'=') && !value.contains(u';') &&
                       !value.contains(u'"') && !value.contains(u'\'') && !value.contains(u'\n') &&
                       !value.contains(u'\r');
    if (plain)
        return value;
    if (!value.contains(u'"'))
        return u'"' + value + u'"';
    if (!value.contains(u'\''))
        return u'\'' + value + u'\'';
    return u'"' + QString(value).replace(u'"', u"\"\""_s) + u'"';
}

} // namespace

// The header is found by trimmed, case-insensitive comparison, and lines before it are ignored.
// connection is an offset into the whole text, so a quoted value may run onto later lines. On any
// failure *link stays untouched.
bool DataLink::parse(const QByteArray &content, DataLink *link, QString *error)
{
    const QString text = decode(content);
    // Line by line up to the connection string, which is read from the text
    // itself: a quoted value may hold a line break.
    static const QRegularExpression lineBreak(u"\r\n|\n|\r"_s);
    qsizetype pos = 0;
    bool sawHeader = false;
    qsizetype connection = -1;
    while (pos < text.size()) {
        const QRegularExpressionMatch next = lineBreak.match(text, pos);
        const qsizetype lineEnd = next.hasMatch() ? next.capturedStart() : text.size();
        const QString line = text.mid(pos, lineEnd - pos).trimmed();
        if (!sawHeader) {
            sawHeader = line.compare(u"[oledb]"_s, Qt::CaseInsensitive) == 0;
        } else if (!line.isEmpty() && !line.startsWith(u';')) {
            connection = pos;
            break;
        }
        pos = next.hasMatch() ? next.capturedEnd() : text.size();
    }
    if (!sawHeader) {
        *error = u"the file has no [oledb] line"_s;
        return false;
    }
    if (connection < 0) {
        *error = u"the file has no connection string"_s;
        return false;
    }

    DataLink result;
    for (const auto &[key, value] : splitPairs(text.mid(connection))) {
        const QString k = key.toLower();
        if (k == u"provider")
            result.providerName = value;
        else if (k == u"data source")
            result.dataSource = value;
        else if (k == u"initial catalog")
            result.catalog = value;
        else if (k == u"user id")
            result.userId = value;
        else if (k == u"password")
            result.password = value;
    }
    const QString provider = result.providerName.toLower();
    // "SQLite", "PostgreSQL" and "Postgres" are accepted in any letter case.
    if (provider == u"sqlite")
        result.provider = Provider::SQLite;
    else if (provider == u"postgresql" || provider == u"postgres")
        result.provider = Provider::PostgreSQL;
    else {
        *error = result.providerName.isEmpty()
                     ? u"the connection string names no Provider"_s
                     : u"unsupported provider \"%1\""_s.arg(result.providerName);
        return false;
    }
    if (result.dataSource.isEmpty()) {
        *error = u"the connection string names no Data Source"_s;
        return false;
    }
    if (result.provider == Provider::PostgreSQL && result.catalog.isEmpty()) {
        *error = u"the connection string names no Initial Catalog"_s;
        return false;
    }
    *link = result;
    return true;
}

bool DataLink::readFile(const QString &path, DataLink *link, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = u"%1: %2"_s.arg(path, file.errorString());
        return false;
    }
    return parse(file.readAll(), link, error);
}

// Provider and Data Source are always written, and the other three only when non-empty. For
// example, defaultLink gives "Provider=SQLite;Data Source=ZAVO.db".
QString DataLink::connectionString() const
{
    QStringList parts{u"Provider="_s + quoteValue(providerName),
                      u"Data Source="_s + quoteValue(dataSource)};
    if (!catalog.isEmpty())
        parts << u"Initial Catalog="_s + quoteValue(catalog);
    if (!userId.isEmpty())
        parts << u"User ID="_s + quoteValue(userId);
    if (!password.isEmpty())
        parts << u"Password="_s + quoteValue(password);
    return parts.join(u';');
}

QByteArray DataLink::toFileContent() const
{
    const QString text = u"[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n"_s +
                         connectionString() + u"\r\n"_s;
    auto toUtf16 = QStringEncoder(QStringEncoder::Utf16LE);
    return QByteArray("\xFF\xFE", 2) + QByteArray(toUtf16(text));
}

bool DataLink::writeFile(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves the old link in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!password.isEmpty())
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(toFileContent());
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Splits at the last colon: "db1:5432" gives host "db1" and port 5432, and "db1" gives port 0. A
// colon at position 0, or a non-numeric port, also gives port 0, and openPostgreSQL then sets no
// port.
QString DataLink::host() const
{
    const qsizetype colon = dataSource.lastIndexOf(u':');
    return colon > 0 ? dataSource.left(colon) : dataSource;
}

int DataLink::port() const
{
    const qsizetype colon = dataSource.lastIndexOf(u':');
    return colon > 0 ? dataSource.mid(colon + 1).toInt() : 0;
}

DataLink DataLink::defaultLink()
{
    DataLink link;
    link.provider = Provider::SQLite;
    link.providerName = u"SQLite"_s;
    link.dataSource = u"ZAVO.db"_s;
    return link;
}
