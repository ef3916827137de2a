#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

// The backup folder and the files in it: "<start time>.Zbk" database
// backups and "<start time>.Jbk" zip archives holding one of them.
namespace BackupFiles {

inline constexpr auto PlainSuffix = ".Zbk";
inline constexpr auto ArchiveSuffix = ".Jbk";

enum class Kind { Archive, Plain };

struct Entry
{
    QString fileName;
    Kind kind = Kind::Plain;
    qint64 size = 0;
    QDateTime modified; // last write, local time
};

// "BackUp" beside the program; in the user's data folder when the
// program's folder cannot be written. override, when given, wins. The
// folder is made when missing; empty with the reason when it cannot be.
QString folder(const QString &programFolder, const QString &override, QString *error);

// The folder backups are read from, as folder() would choose it but
// without making or writing anything: a folder that does not exist holds
// no backups.
QString existingFolder(const QString &programFolder, const QString &override);

// Archives first, then plain backups, each by name (that is, by start time).
QList<Entry> list(const QString &folder);
// Every backup, newest first.
QList<Entry> newestFirst(const QString &folder);

// Whether a file name is an archive or a plain backup, whatever the case of
// its extension; nullopt-like: false for other files.
bool isBackupName(const QString &fileName, Kind *kind);

// "512 KB" below a megabyte (rounded down), "1.50 MB" from there.
QString sizeText(qint64 bytes);
QString dateText(const QDateTime &when); // "yyyy-MM-dd,hh:mm:ss"

// Takes a name for a backup started at start: "yyyy-MM-dd-HH-mm-ss", with
// "-2", "-3" … when a backup of that second exists. Creates the empty
// ".Zbk.part" file, which is not listed as a backup, so that a backup
// running at the same time takes another name; returns its path, empty
// with the reason on failure. The complete backup is renamed to ".Zbk".
QString reservePlainFile(const QString &folder, const QDateTime &start, QString *error);

} // namespace BackupFiles
