#pragma once

#include "base/clock.h"
#include "data/dm1.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

// Before the application object: windows drawn off screen unless a platform
// is named, and local times kept as the program keeps them.
inline void prepareBenchmark()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    Clock::keepLocalZone();
}

// The command line of a benchmark over a working folder, FOLDER plus the
// options added to parser: false, with usage printed, when it is wrong.
inline bool readFolderArgument(QCoreApplication &app, QCommandLineParser &parser, const char *usage)
{
    parser.addPositionalArgument(QStringLiteral("folder"),
                                 QStringLiteral("The working folder holding Connect.udl."));
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() == 1)
        return true;
    std::fprintf(stderr, "usage: %s\n", usage);
    return false;
}

// The data module on the folder's database, made the program's DM1; null,
// with the reason on stderr, when it did not open.
inline std::unique_ptr<TDM1> openDataModule(const QString &folder)
{
    auto dm = std::make_unique<TDM1>(folder);
    if (!dm->DataModuleCreate()) {
        std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dm->connectError()));
        return {};
    }
    DM1 = dm.get();
    return dm;
}
