#include "commandline.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

CommandLine CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Tavrel: caller identification and customer records"_s);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption dataFolder(
        u"data-folder"_s, u"Work in the user's data folder (%1), created when missing."_s.arg(
                              QDir::toNativeSeparators(QStandardPaths::writableLocation(
                                  QStandardPaths::AppDataLocation))));
    const QCommandLineOption workingFolder(
        u"working-folder"_s, u"Work in <folder>, created when missing."_s, u"folder"_s);
    parser.addOptions({dataFolder, workingFolder});

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        return result;
    }
    if (parser.isSet(u"help"_s))
        parser.showHelp(); // ends the program
    if (parser.isSet(u"version"_s))
        parser.showVersion(); // ends the program
    if (!parser.positionalArguments().isEmpty()) {
        result.error = u"Unexpected argument '%1'."_s.arg(parser.positionalArguments().first());
        return result;
    }
    if (parser.isSet(dataFolder) && parser.isSet(workingFolder)) {
        result.error = u"--data-folder and --working-folder exclude each other."_s;
        return result;
    }
    if (parser.isSet(dataFolder))
        result.workingFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    else if (parser.isSet(workingFolder))
        result.workingFolder = QDir(parser.value(workingFolder)).absolutePath();
    return result;
}

bool CommandLine::apply() const
{
    if (workingFolder.isEmpty())
        return true;
    return QDir().mkpath(workingFolder) && QDir::setCurrent(workingFolder);
}
