#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype MaxValueLength = 2047;

QStringList readLines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(u"\r\n"_s, u"\n"_s);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSection(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return false;
    *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

bool isKey(const QString &line, const QString &key, QString *value)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq <= 0 || line.trimmed().startsWith(u';'))
        return false;
    if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    *value = line.mid(eq + 1).trimmed();
    return true;
}

// The stored text of a key, as it stands on its line.
bool find(const QString &path, const QString &section, const QString &key, QString *stored)
{
    bool inSection = false;
    for (const QString &line : readLines(path)) {
        QString name;
        if (isSection(line, &name))
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
        else if (inSection && isKey(line, key, stored))
            return true;
    }
    return false;
}

} // namespace

QString IniFile::encodeValue(const QString &value)
{
    const bool padded = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool plain =
        !padded && !value.startsWith(u'"') && !value.contains(u'\n') && !value.contains(u'\r');
    if (plain)
        return value;
    QString quoted = u"\""_s;
    for (QChar c : value) {
        if (c == u'\\')
            quoted += u"\\\\"_s;
        else if (c == u'\n')
            quoted += u"\\n"_s;
        else if (c == u'\r')
            quoted += u"\\r"_s;
        else
            quoted += c;
    }
    return quoted + u'"';
}

QString IniFile::decodeValue(const QString &stored)
{
    const QString text = stored.trimmed();
    if (text.size() < 2 || !text.startsWith(u'"') || !text.endsWith(u'"'))
        return text;
    const QString inner = text.mid(1, text.size() - 2);
    QString value;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar next = i + 1 < inner.size() ? inner[i + 1] : QChar();
        if (inner[i] == u'\\' && (next == u'\\' || next == u'n' || next == u'r')) {
            value += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
            ++i;
        } else {
            value += inner[i];
        }
    }
    return value;
}

QString IniFile::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    QString stored;
    if (!find(m_path, section, key, &stored))
        return defaultValue;
    return decodeValue(stored).left(MaxValueLength);
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    QString stored;
    return find(m_path, section, key, &stored);
}

bool IniFile::write(const QString &section, const QString &key, const QString &value) const
{
    QStringList lines = readLines(m_path);
    const QString entry = key + u'=' + encodeValue(value);
    qsizetype sectionLine = -1;
    qsizetype lastInSection = -1;
    bool inSection = false;
    bool done = false;
    for (qsizetype i = 0; i < lines.size() && !done; ++i) {
        QString name, old;
        if (isSection(lines[i], &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                sectionLine = i;
                lastInSection = i;
            }
        } else if (inSection) {
            if (isKey(lines[i], key, &old)) {
                lines[i] = entry;
                done = true;
            } else if (!lines[i].trimmed().isEmpty()) {
                lastInSection = i;
            }
        }
    }
    if (!done) {
        if (sectionLine < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << u"["_s + section + u']' << entry;
        } else {
            lines.insert(lastInSection + 1, entry);
        }
    }

    const QFileInfo info(m_path);
    if (info.exists() && !info.isWritable())
        return false;
    QDir().mkpath(info.absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write((lines.join(u"\n"_s) + u'\n').toUtf8());
    return file.commit();
}
