// tavrel-datagen: fills the database of a working folder with generated
// business data, for trying the program and for the benchmarks.
//
//   tavrel-datagen [--scale demo|full] [FOLDER]
//
// FOLDER (default: the current one) holds Connect.udl; without one the
// embedded database "ZAVO.db" is created there, as at the program's first run.

#include "data/database.h"
#include "data/datalink.h"
#include "demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Fills a Tavrel database with generated data."_s);
    parser.addHelpOption();
    parser.addOption({u"scale"_s,
                      u"demo (a few hundred clients) or full (ten years of business)."_s,
                      u"scale"_s, u"demo"_s});
    parser.addPositionalArgument(u"folder"_s, u"Working folder holding Connect.udl."_s);
    parser.process(app);

    const QString scaleName = parser.value(u"scale"_s);
    if (scaleName != u"demo"_s && scaleName != u"full"_s) {
        std::fprintf(stderr, "unknown scale: %s\n", qPrintable(scaleName));
        return 2;
    }
    const QString folder = parser.positionalArguments().value(0, QDir::currentPath());
    const QString udl = QDir(folder).absoluteFilePath(QString::fromLatin1(DataLink::FileName));

    QString error;
    DataLink link = DataLink::defaultLink();
    const bool firstStart = !QFileInfo::exists(udl);
    if (!firstStart && !DataLink::readFile(udl, &link, &error)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(udl), qPrintable(error));
        return 1;
    }
    if (firstStart && !QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(folder));
        return 1;
    }

    Database database;
    if (!database.open(link, folder, Database::Create::IfMissing, &error)) {
        std::fprintf(stderr, "cannot open the database: %s\n", qPrintable(error));
        return 1;
    }
    // As at the program's first start: the link only once its database exists.
    if (firstStart && !link.writeFile(udl, &error)) {
        std::fprintf(stderr, "cannot write %s: %s\n", qPrintable(udl), qPrintable(error));
        return 1;
    }
    QSqlQuery q(database.connection());
    if (q.exec(u"SELECT count(*) FROM ClientData"_s) && q.next() && q.value(0).toInt() > 0) {
        std::fprintf(stderr, "the database already holds clients; use an empty one\n");
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const DemoData data(database.engine(),
                        scaleName == u"full"_s ? DemoData::full() : DemoData::demo());
    if (!data.fill(database.connection(), &error)) {
        std::fprintf(stderr, "generation failed: %s\n", qPrintable(error));
        return 1;
    }
    std::printf("generated %s data in %lld s\n", qPrintable(scaleName), timer.elapsed() / 1000);
    return 0;
}
