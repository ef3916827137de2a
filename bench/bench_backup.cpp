// bench-backup: times a backup of the database of a working folder against
// the engine's own tool on the same database in the same run:
//
//   SQLite:     backup_s, sqlite3_backup_s (the sqlite3 shell's .backup),
//               backup_ratio; backup_jbk_s (copy and archive at the
//               default level, deflate 6), zip_s (zip -6 of the same
//               backup file), backup_jbk_ratio = backup_jbk_s /
//               (sqlite3_backup_s + zip_s).
//   PostgreSQL: backup_s, pg_dump_s (pg_dump -Fc), backup_ratio;
//               backup_jbk_s, zip_s, backup_jbk_ratio against pg_dump_s + zip_s.
//
// One "name value" line each; the files are written to a temporary folder
// and removed again.
//
//   bench-backup FOLDER

#include "data/database.h"
#include "figures.h"
#include "maintenance/maintenancejobs.h"
#include "maintenance/pgtools.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

double seconds(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

bool runTool(const QString &program, const QStringList &arguments)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, arguments);
    if (!p.waitForStarted() || !p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

// Reads a file once, so that every contender starts from a warm cache.
void warm(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    QByteArray block(1 << 20, Qt::Uninitialized);
    while (f.read(block.data(), block.size()) > 0) {
    }
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: bench-backup FOLDER\n");
        return 2;
    }
    const QString folder = QFileInfo(args[1]).absoluteFilePath();
    DataLink link;
    QString error;
    Database db(u"bench"_s);
    if (!DataLink::readFile(QDir(folder).filePath(QString::fromLatin1(DataLink::FileName)), &link,
                            &error) ||
        !db.open(link, folder, Database::Create::Never, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const Maintenance::Source source = Maintenance::Source::of(db);
    QTemporaryDir out(
        QDir(source.isFile() ? QFileInfo(source.databaseFile).absolutePath() : QDir::tempPath())
            .filePath(u"bench-backup-XXXXXX"_s));
    if (source.isFile()) {
        warm(source.databaseFile);
        printFigure("db_mb", double(QFileInfo(source.databaseFile).size()) / 1048576.0, 3);
    }

    QElapsedTimer timer;
    timer.start();
    const Maintenance::Result plain =
        Maintenance::backUp(source, out.path(), false, 3, QDateTime::currentDateTime(), {});
    const double backupS = seconds(timer);
    if (!plain.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(plain.message));
        return 1;
    }
    printFigure("backup_s", backupS, 3);

    const QString reference = out.filePath(u"reference.db"_s);
    timer.restart();
    const bool referenceOk =
        source.isFile()
            ? runTool(u"sqlite3"_s, {source.databaseFile, u".backup '%1'"_s.arg(reference)})
            : PgTools::run(u"pg_dump"_s,
                           {u"--format=custom"_s, u"--no-password"_s, u"--file"_s, reference}, link,
                           {}, &error);
    const double referenceS = seconds(timer);
    if (!referenceOk)
        return 1;
    printFigure(source.isFile() ? "sqlite3_backup_s" : "pg_dump_s", referenceS, 3);
    printFigure("backup_ratio", backupS / referenceS, 3);

    timer.restart();
    const Maintenance::Result packed =
        Maintenance::backUp(source, out.path(), true, 3, QDateTime::currentDateTime(), {});
    const double jbkS = seconds(timer);
    if (!packed.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(packed.message));
        return 1;
    }
    printFigure("backup_jbk_s", jbkS, 3);
    printFigure("jbk_mb", double(QFileInfo(packed.file).size()) / 1048576.0, 3);

    warm(plain.file);
    timer.restart();
    if (!runTool(u"zip"_s,
                 {u"-6"_s, u"-q"_s, u"-j"_s, out.filePath(u"reference.zip"_s), plain.file}))
        return 1;
    const double zipS = seconds(timer);
    printFigure("zip_s", zipS, 3);
    printFigure("backup_jbk_ratio", jbkS / (referenceS + zipS), 3);
    return 0;
}
