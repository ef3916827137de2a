#include "app/commandline.h"
#include "app/startup.h"
#include "base/clock.h"
#include "version.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    Clock::keepLocalZone();
    QApplication app(argc, argv);
    // The name picks the user's data folder; the version is what --version says.
    QApplication::setApplicationName(u"Tavrel"_s);
    QApplication::setApplicationVersion(QString::fromLatin1(TAVREL_VERSION));
    const CommandLine options = CommandLine::parse(QApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "tavrel: %s\n", qPrintable(options.error));
        return 2;
    }
    if (!options.apply()) {
        std::fprintf(stderr, "tavrel: cannot work in %s\n",
                     qPrintable(QDir::toNativeSeparators(options.workingFolder)));
        return 1;
    }
    return runTavrel(app);
}
