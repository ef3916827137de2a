#pragma once

#include <QString>

#include <functional>

// Copies of the embedded database, made beside a running program.
namespace SqliteCopy {

// Called with the work done and the total (pages); total 0 when unknown.
using Progress = std::function<void(qint64 done, qint64 total)>;

// A consistent copy of source into target (an empty or missing file)
// through SQLite's online backup, on a connection of its own, in steps:
// between the steps other programs may write, and the copy starts again
// from their state. After a few such restarts the rest is copied in one
// step, so the copy ends however busy the database is. cancelled, when
// given, is asked between the steps; a cancelled copy fails.
bool onlineBackup(const QString &source, const QString &target, const Progress &progress,
                  QString *error, const std::function<bool()> &cancelled = {});

// A compacted copy of source into target, which must not exist.
bool vacuumInto(const QString &source, const QString &target, const Progress &progress,
                QString *error);

// Whether a file is a sound database of this program that it can use: the
// integrity quick check passes, it holds our schema of this or an older
// version, and an older one is brought to the current version here. The
// version found goes to *version.
bool checkAndUpgrade(const QString &path, int *version, QString *error);

} // namespace SqliteCopy
