/*
 * Finds the backup folder, then reads, sorts, describes and names the backup files in it. folder()
 * and existingFolder() weigh the same places in the same order: the override, then "BackUp" beside
 * the program, then "Tavrel/BackUp" in the user's generic data location. Only folder() creates and
 * tests those folders. entries() feeds both list() and newestFirst() and keeps only names that
 * isBackupName() accepts. reservePlainFile() claims a name by creating its ".Zbk.part" file with
 * NewOnly, and that exclusive create is what keeps backups running at the same time on different
 * names.
 */
#include "backupfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace BackupFiles {

namespace {

// True only when mkpath succeeds and a temporary file can really be opened inside the folder. The
// probe file is removed again when it goes out of scope.
bool makeWritableFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        return false;
    // Writable for real: a folder on a read-only share says it is.
    QTemporaryFile probe(QDir(path).filePath(u".probe-XXXXXX"_s));
    return probe.open();
}

QList<Entry> entries(const QString &folder)
{
    QList<Entry> found;
    // Hidden and system files are read too, so the suffix test alone decides what counts as a
    // backup. The name order is what list() keeps within each kind.
    const QFileInfoList files = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : files) {
        Kind kind;
        if (isBackupName(info.fileName(), &kind))
            found.append({info.fileName(), kind, info.size(), info.lastModified()});
    }
    return found;
}

} // namespace

QString folder(const QString &programFolder, const QString &override, QString *error)
{
    if (!override.isEmpty()) {
        const QString path = QDir(override).absolutePath();
        if (makeWritableFolder(path))
            return path;
        *error = u"备份文件夹“%1”无法创建或写入。"_s.arg(path);
        return {};
    }
    const QString beside = QDir(programFolder).absoluteFilePath(u"BackUp"_s);
    if (makeWritableFolder(beside))
        return beside;
    // A system install: the program's folder belongs to root.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString own = QDir(data).absoluteFilePath(u"Tavrel/BackUp"_s);
    if (makeWritableFolder(own))
        return own;
    *error = u"备份文件夹“%1”和“%2”都无法创建或写入。"_s.arg(beside, own);
    return {};
}

QString existingFolder(const QString &programFolder, const QString &override)
{
    if (!override.isEmpty())
        return QDir(override).absolutePath();
    const QString beside = QDir(programFolder).absoluteFilePath(u"BackUp"_s);
    const QFileInfo besideInfo(beside);
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // A writable folder beside the program wins. An unwritable one still wins when no own folder
    // exists to read instead, for example a read-only install that has old backups beside it and
    // nothing in the data folder.
    const QString own = QDir(data).absoluteFilePath(u"Tavrel/BackUp"_s);
    // folder() passes over a folder beside the program it cannot write.
    if (besideInfo.isDir() && (besideInfo.isWritable() || !QFileInfo(own).isDir()))
        return beside;
    // Neither held: own when it exists, otherwise beside, as the name to report even though it may
    // not exist.
    return QFileInfo(own).isDir() ? own : beside;
}

bool isBackupName(const QString &fileName, Kind *kind)
{
    const QString plain = QString::fromLatin1(PlainSuffix);
    const QString archive = QString::fromLatin1(ArchiveSuffix);
    // The size check demands a stem before the suffix, so a file named just ".Jbk" or ".Zbk" is
    // not a backup.
    if (fileName.size() > archive.size() && fileName.endsWith(archive, Qt::CaseInsensitive)) {
        *kind = Kind::Archive;
        return true;
    }
    if (fileName.size() > plain.size() && fileName.endsWith(plain, Qt::CaseInsensitive)) {
        *kind = Kind::Plain;
        return true;
    }
    return false;
}

QList<Entry> list(const QString &folder)
{
    QList<Entry> all = entries(folder);
    // stable_partition keeps the name order from entries() inside each group, so the archives come
    // first and each group stays in start-time order.
    std::stable_partition(all.begin(), all.end(),
                          [](const Entry &e) { return e.kind == Kind::Archive; });
    return all;
}

QList<Entry> newestFirst(const QString &folder)
{
    QList<Entry> all = entries(folder);
    // Backups with the same modification time fall back to the name, descending, so the order
    // never depends on how the folder listing came back.
    std::stable_sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) {
        if (a.modified != b.modified)
            return a.modified > b.modified;
        return a.fileName > b.fileName;
    });
    return all;
}

QString sizeText(qint64 bytes)
{
    // Integer division rounds down. 1,048,575 bytes gives 1023 KB; 1,572,864 bytes gives kb 1536,
    // which takes the MB branch and prints "1.50 MB".
    const qint64 kb = bytes / 1024;
    if (kb < 1024)
        return u"%1 KB"_s.arg(kb);
    return u"%1 MB"_s.arg(double(bytes) / 1048576.0, 0, 'f', 2);
}

QString dateText(const QDateTime &when)
{
    return when.toString(u"yyyy-MM-dd,hh:mm:ss"_s);
}

QString reservePlainFile(const QString &folder, const QDateTime &start, QString *error)
{
    const QDir dir(folder);
    // Dashes stand where dateText() has colons and a comma, so the name holds no colon.
    const QString base = start.toString(u"yyyy-MM-dd-HH-mm-ss"_s);
    // Tries the bare name, then base-2 up to base-999. A name is passed over when a finished
    // archive or a plain backup already uses it.
    for (int n = 1; n < 1000; ++n) {
        const QString name = n == 1 ? base : u"%1-%2"_s.arg(base).arg(n);
        if (QFileInfo::exists(dir.filePath(name + QString::fromLatin1(ArchiveSuffix))) ||
            QFileInfo::exists(dir.filePath(name + QString::fromLatin1(PlainSuffix))))
            continue;
        QFile file(dir.filePath(name + QString::fromLatin1(PlainSuffix) + u".part"_s));
        // NewOnly fails when the .part already exists, so two backups started in the same second
        // cannot claim one name, and the loop moves on to the next number.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return file.fileName();
        // The open failed and no file is there, so the folder itself refuses and trying other
        // names would not help.
        if (!file.exists()) {
            *error = u"%1: %2"_s.arg(file.fileName(), file.errorString());
            return {};
        }
    }
    *error = u"no free backup name for %1"_s.arg(base);
    return {};
}

} // namespace BackupFiles
