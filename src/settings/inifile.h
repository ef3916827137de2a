#pragma once

#include <QString>

// One INI file, read and written a value at a time with no cache: every read
// sees what is on disk, every write is on disk when it returns. Sections and
// keys match in any letter case, as on the desktop the file came from.
class IniFile
{
public:
    explicit IniFile(const QString &path)
        : m_path(path)
    {}

    QString path() const { return m_path; }
    // The stored text, or defaultValue when the file, section or key is missing.
    QString read(const QString &section, const QString &key, const QString &defaultValue) const;
    // Whether the file holds the key in the section, whatever its value.
    bool contains(const QString &section, const QString &key) const;
    // Creates file, section and key as needed; false when the file cannot be written.
    bool write(const QString &section, const QString &key, const QString &value) const;

    // How a value is stored on its line. A value that would not read back
    // as it is (blanks at either end, a line break, a leading double quote)
    // is written between double quotes, a backslash, line feed and carriage
    // return inside as \\, \n and \r. Anything else is written bare, as
    // the desktop's own INI routines write it. Reading strips a pair of
    // enclosing double quotes and undoes those three escapes.
    static QString encodeValue(const QString &value);
    static QString decodeValue(const QString &stored);

private:
    QString m_path;
};
