#include "datalink.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

QString decode(const QByteArray &content)
{
    if (content.startsWith("\xFF\xFE")) {
        auto toUtf16 = QStringDecoder(QStringDecoder::Utf16LE);
        return toUtf16(content.mid(2));
    }
    QByteArray body = content.startsWith("\xEF\xBB\xBF") ? content.mid(3) : content;
    return QString::fromUtf8(body);
}

QString unquote(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// Splits "a=b;c=\"d;e\"" into pairs, honouring quoted values.
QList<QPair<QString, QString>> splitPairs(const QString &text)
{
    QList<QPair<QString, QString>> pairs;
    QString part;
    QChar quote;
    auto flush = [&] {
        const qsizetype eq = part.indexOf(u'=');
        if (eq > 0)
            pairs.append({part.left(eq).trimmed(), unquote(part.mid(eq + 1))});
        part.clear();
    };
    for (QChar c : text) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            flush();
            continue;
        }
        part.append(c);
    }
    flush();
    return pairs;
}

} // namespace

bool DataLink::parse(const QByteArray &content, DataLink *link, QString *error)
{
    const QStringList lines = decode(content).split(QRegularExpression(u"\r\n|\n|\r"_s));
    qsizetype i = 0;
    while (i < lines.size() && lines[i].trimmed().compare(u"[oledb]"_s, Qt::CaseInsensitive) != 0)
        ++i;
    if (i == lines.size()) {
        *error = u"the file has no [oledb] line"_s;
        return false;
    }
    QString connection;
    for (++i; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (!line.isEmpty() && !line.startsWith(u';')) {
            connection = line;
            break;
        }
    }
    if (connection.isEmpty()) {
        *error = u"the file has no connection string"_s;
        return false;
    }

    DataLink result;
    for (const auto &[key, value] : splitPairs(connection)) {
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

QString DataLink::connectionString() const
{
    QStringList parts{u"Provider="_s + providerName, u"Data Source="_s + dataSource};
    if (!catalog.isEmpty())
        parts << u"Initial Catalog="_s + catalog;
    if (!userId.isEmpty())
        parts << u"User ID="_s + userId;
    if (!password.isEmpty())
        parts << u"Password="_s + password;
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
