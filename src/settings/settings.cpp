#include "settings.h"

#include "base/messagebox.h"
#include "settings/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

QString &overridePath()
{
    static QString path;
    return path;
}

QString str(const char16_t *text)
{
    return QString::fromUtf16(text);
}

} // namespace

QString settingsFilePath()
{
    if (!overridePath().isEmpty())
        return overridePath();
    return settingsFilePathFor(QCoreApplication::applicationFilePath());
}

QString settingsFilePathFor(const QString &programPath)
{
    const QFileInfo program(programPath);
    const QString beside = program.absoluteFilePath() + u".ini"_s;
    const QFileInfo folder(program.absolutePath());
    const QFileInfo existing(beside);
    if ((existing.exists() && existing.isWritable()) || (!existing.exists() && folder.isWritable()))
        return beside;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).absoluteFilePath(u"Tavrel/"_s + program.fileName() + u".ini"_s);
}

void setSettingsFilePath(const QString &path)
{
    overridePath() = path;
}

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue)
{
    return IniFile(settingsFilePath()).read(section, key, defaultValue);
}

bool WriteIniString(const QString &section, const QString &key, const QString &value)
{
    const IniFile file(settingsFilePath());
    if (file.write(section, key, value))
        return true;
    MessageBoxes::show(u"Tavrel"_s, u"Unable to write to %1"_s.arg(file.path()),
                       MessageIcon::Critical);
    return false;
}

QString readSetting(const SettingKey &key)
{
    return ReadIniString(str(key.section), str(key.key), str(key.defaultValue));
}

int readIntSetting(const SettingKey &key)
{
    bool ok = false;
    const int value = readSetting(key).trimmed().toInt(&ok);
    return ok ? value : str(key.defaultValue).toInt();
}

bool parseTruth(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.compare(u"true"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(u"false"_s, Qt::CaseInsensitive) == 0)
        return false;
    const int number = t.toInt(ok);
    return *ok && number != 0;
}

bool readBoolSetting(const SettingKey &key)
{
    bool ok = false;
    const bool value = parseTruth(readSetting(key), &ok);
    if (ok)
        return value;
    return parseTruth(str(key.defaultValue), &ok);
}

bool isSettingStored(const SettingKey &key)
{
    return IniFile(settingsFilePath()).contains(str(key.section), str(key.key));
}

bool writeSetting(const SettingKey &key, const QString &value)
{
    return WriteIniString(str(key.section), str(key.key), value);
}

bool writeIntSetting(const SettingKey &key, int value)
{
    return writeSetting(key, QString::number(value));
}

bool writeBoolSetting(const SettingKey &key, bool value)
{
    return writeSetting(key, value ? u"-1"_s : u"0"_s);
}
