#pragma once

#include <QString>
#include <QStringList>

// The program's options. Without any, the working folder is the folder it
// was started in. --data-folder makes the user's data folder
// (~/.local/share/Tavrel, created when missing) the working folder, so that
// Connect.udl, the database and the vocabulary cache stay out of the home
// folder when a desktop entry starts the program; --working-folder DIR makes
// DIR (created when missing) the working folder.
struct CommandLine
{
    QString workingFolder; // empty: stay where started
    QString error;         // empty when the arguments are sound

    // Parses the arguments (the program's name first). --help and --version
    // print and end the program, as QCommandLineParser does.
    static CommandLine parse(const QStringList &arguments);
    // Moves into the working folder the arguments named.
    bool apply() const;
};
