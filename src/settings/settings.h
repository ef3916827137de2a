#pragma once

#include <QString>

// Every key of the settings file with the one default its readers pass.
struct SettingKey
{
    const char16_t *section;
    const char16_t *key;
    const char16_t *defaultValue;
};

namespace Setting {
inline constexpr SettingKey BackUp{u"BackUpSet", u"BackUp", u"1"};
inline constexpr SettingKey BackUpLevel{u"BackUpSet", u"Set", u"3"};
inline constexpr SettingKey WeekStart{u"SetWeek", u"Set", u"0"};
inline constexpr SettingKey TermDays{u"TermSet", u"Set", u"7"};
inline constexpr SettingKey Information{u"Information", u"Set", u"0"};
inline constexpr SettingKey PhoneAddress{u"Phone", u"Address", u"127.0.0.1"};
inline constexpr SettingKey PhoneChanel{u"Phone", u"Chanel", u"0"};
inline constexpr SettingKey CallInAlarm{u"CallIn", u"Alarm", u"0"};
inline constexpr SettingKey CallInBackImg{u"CallIn", u"BackImg", u"0"};
inline constexpr SettingKey CallInShowVisit{u"CallIn", u"ShowVisit", u"-1"};
inline constexpr SettingKey CallInTipAutoClose{u"CallIn", u"TipAutoClose", u"10"};
inline constexpr SettingKey AutoRun{u"Run", u"AutoRun", u"-1"};
inline constexpr SettingKey ShowCal{u"Run", u"ShowCal", u"-1"};
inline constexpr SettingKey MiniShow{u"Run", u"MiniShow", u"0"};
inline constexpr SettingKey MaxWindow{u"MaxWindow", u"Max", u"-1"};
inline constexpr SettingKey WindowLeft{u"WindowsState", u"Left", u"0"};
inline constexpr SettingKey WindowTop{u"WindowsState", u"Top", u"0"};
inline constexpr SettingKey WindowWidth{u"WindowsState", u"Width", u"800"};
inline constexpr SettingKey WindowHeight{u"WindowsState", u"Height", u"600"};
} // namespace Setting

// The settings file: the running program's path with ".ini" appended; when
// the program's folder cannot be written, the same file name under the
// user's configuration folder (~/.config/Tavrel/).
QString settingsFilePath();
QString settingsFilePathFor(const QString &programPath);
// Points the settings at another file (tests); empty restores the rule above.
void setSettingsFilePath(const QString &path);

QString ReadIniString(const QString &section, const QString &key, const QString &defaultValue);
// False when the file cannot be written; the standard error box then says
// "Unable to write to <file>", and callers skip the writes that would follow.
bool WriteIniString(const QString &section, const QString &key, const QString &value);

// Reads through the key table, with the key's default.
QString readSetting(const SettingKey &key);
// Whole numbers; a value that does not parse yields the key's default.
int readIntSetting(const SettingKey &key);
// "-1" and any other non-zero number, "True" in any case: true; "0", "False": false.
bool readBoolSetting(const SettingKey &key);
// Whether the file holds the key at all (a first start holds none).
bool isSettingStored(const SettingKey &key);
bool writeSetting(const SettingKey &key, const QString &value);
bool writeIntSetting(const SettingKey &key, int value);
bool writeBoolSetting(const SettingKey &key, bool value); // "-1" / "0"

// The parse rules on their own.
bool parseTruth(const QString &text, bool *ok);
