// tavrel-admin: backups without the desktop, for schedules and scripts.
//
//   tavrel-admin backup FOLDER [--compress LEVEL|off] [--backup-dir DIR]
//   tavrel-admin list FOLDER [--backup-dir DIR]
//   tavrel-admin restore FOLDER FILE [--backup-dir DIR]
//   tavrel-admin compact FOLDER
//
// FOLDER holds Connect.udl. Exit status 0 on success, 1 when the work
// failed, 2 for a wrong command line; the reason goes to stderr.

#include "data/database.h"
#include "maintenance/backupfiles.h"
#include "maintenance/maintenancejobs.h"
#include "settings/settings.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

enum Exit { Success = 0, Failure = 1, Usage = 2 };

QTextStream &err()
{
    static QTextStream stream(stderr);
    return stream;
}

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

int fail(const QString &message)
{
    err() << "tavrel-admin: " << message << Qt::endl;
    return Failure;
}

struct Context
{
    QString workingFolder;
    QString backupDir;
    QString programFolder;
};

bool openDatabase(const Context &c, Database *db, QString *error)
{
    DataLink link;
    const QString udl = QDir(c.workingFolder).filePath(QString::fromLatin1(DataLink::FileName));
    return DataLink::readFile(udl, &link, error) &&
           db->open(link, c.workingFolder, Database::Create::Never, error);
}

QString backupFolder(const Context &c, QString *error)
{
    return BackupFiles::folder(c.programFolder, c.backupDir, error);
}

int backUp(const Context &c, const QString &compressOption)
{
    // Without the option the desktop's own settings decide.
    bool compress = readBoolSetting(Setting::BackUp);
    int choice = readIntSetting(Setting::BackUpLevel);
    if (!compressOption.isEmpty()) {
        bool isNumber = false;
        const int level = compressOption.toInt(&isNumber);
        if (compressOption == u"off"_s) {
            compress = false;
        } else if (isNumber && level >= 0 && level <= 5) {
            compress = true;
            choice = level;
        } else {
            err() << "tavrel-admin: --compress takes 0..5 or off" << Qt::endl;
            return Usage;
        }
    }
    QString error;
    Database db(u"tavrel-admin"_s);
    if (!openDatabase(c, &db, &error))
        return fail(error);
    const QString folder = backupFolder(c, &error);
    if (folder.isEmpty())
        return fail(error);
    const Maintenance::Result result = Maintenance::backUp(
        Maintenance::Source::of(db), folder, compress, choice, QDateTime::currentDateTime(), {});
    if (!result.ok)
        return fail(result.message);
    out() << result.file << Qt::endl;
    return Success;
}

int list(const Context &c)
{
    // Only read: a folder that is not there holds no backups.
    const QString folder = BackupFiles::existingFolder(c.programFolder, c.backupDir);
    for (const BackupFiles::Entry &e : BackupFiles::newestFirst(folder))
        out() << e.fileName << '\t' << e.size << '\t' << e.modified.toString(Qt::ISODate) << '\n';
    out().flush();
    return Success;
}

// Restore and compaction: the work on the side, then the swap under the lock.
int replace(const Context &c,
            const std::function<Maintenance::Result(const Maintenance::Source &,
                                                    Maintenance::Replacement *)> &prepare)
{
    QString error;
    Database db(u"tavrel-admin"_s);
    if (!openDatabase(c, &db, &error))
        return fail(error);
    if (!db.lockForMaintenance(&error))
        return fail(error);
    const Maintenance::Source source = Maintenance::Source::of(db);
    Maintenance::Replacement replacement;
    const Maintenance::Result prepared = prepare(source, &replacement);
    if (!prepared.ok)
        return fail(prepared.message + u"\n现有数据没有改变。"_s);
    QString oldDatabase;
    if (!Maintenance::replaceDatabase(db, replacement, &error, &oldDatabase))
        return fail(error + u"\n现有数据没有改变。"_s);
    // Replaced: a database left over is said, but is no failure.
    if (!oldDatabase.isEmpty() && !Maintenance::dropOld(source, oldDatabase, &error))
        err() << error << Qt::endl;
    // Opened once more: the new database must be usable as it stands.
    if (!openDatabase(c, &db, &error))
        return fail(error);
    return Success;
}

int restore(const Context &c, const QString &file)
{
    // A path needs no backup folder; a name is looked for in it, which is
    // neither made nor written.
    const QString path =
        file.contains(u'/')
            ? QFileInfo(file).absoluteFilePath()
            : QDir(BackupFiles::existingFolder(c.programFolder, c.backupDir)).filePath(file);
    if (!QFileInfo(path).isFile())
        return fail(u"备份文件“%1”不存在。"_s.arg(path));
    return replace(c, [&](const Maintenance::Source &s, Maintenance::Replacement *r) {
        return Maintenance::prepareRestore(s, path, r, {});
    });
}

int compact(const Context &c)
{
    return replace(c, [](const Maintenance::Source &s, Maintenance::Replacement *r) {
        if (!s.isFile())
            return Maintenance::Result{false, u"只有嵌入式数据库（SQLite）可以压缩。"_s, {}};
        return Maintenance::prepareCompaction(s, r, {});
    });
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"Tavrel"_s);
    // The desktop program's settings, beside it or in ~/.config/Tavrel.
    setSettingsFilePath(
        settingsFilePathFor(QDir(QCoreApplication::applicationDirPath()).filePath(u"tavrel"_s)));

    QCommandLineParser parser;
    parser.setApplicationDescription(u"Back up, list, restore and compact Tavrel's database."_s);
    parser.addHelpOption();
    parser.addPositionalArgument(u"command"_s, u"backup, list, restore or compact"_s);
    parser.addPositionalArgument(u"FOLDER"_s, u"the folder that holds Connect.udl"_s);
    parser.addPositionalArgument(u"FILE"_s, u"restore: a backup's name or path"_s, u"[FILE]"_s);
    const QCommandLineOption compressOption(
        u"compress"_s, u"backup: 0 (store) .. 5 (best), or off for a plain .Zbk"_s, u"LEVEL"_s);
    const QCommandLineOption backupDirOption(u"backup-dir"_s, u"the backup folder"_s, u"DIR"_s);
    parser.addOption(compressOption);
    parser.addOption(backupDirOption);
    if (!parser.parse(QCoreApplication::arguments())) {
        err() << "tavrel-admin: " << parser.errorText() << Qt::endl;
        return Usage;
    }
    if (parser.isSet(u"help"_s))
        parser.showHelp(Success);

    const QStringList args = parser.positionalArguments();
    const QString command = args.value(0);
    const qsizetype wanted = command == u"restore"_s ? 3 : 2;
    const QStringList commands{u"backup"_s, u"list"_s, u"restore"_s, u"compact"_s};
    if (!commands.contains(command) || args.size() != wanted ||
        (parser.isSet(compressOption) && command != u"backup"_s)) {
        err() << "usage: tavrel-admin backup FOLDER [--compress LEVEL|off] [--backup-dir DIR]\n"
                 "       tavrel-admin list FOLDER [--backup-dir DIR]\n"
                 "       tavrel-admin restore FOLDER FILE [--backup-dir DIR]\n"
                 "       tavrel-admin compact FOLDER"
              << Qt::endl;
        return Usage;
    }
    Context c{QFileInfo(args.at(1)).absoluteFilePath(), parser.value(backupDirOption),
              QCoreApplication::applicationDirPath()};
    if (!QFileInfo(c.workingFolder).isDir())
        return fail(u"%1: no such folder"_s.arg(c.workingFolder));
    if (command == u"backup"_s)
        return backUp(c, parser.value(compressOption));
    if (command == u"list"_s)
        return list(c);
    if (command == u"restore"_s)
        return restore(c, args.at(2));
    return compact(c);
}
