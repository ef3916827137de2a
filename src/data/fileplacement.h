#pragma once

#include <QString>

// Moving finished files into place so that a crash at any moment leaves
// either the old file or the complete new one under the name, never a part.
namespace FilePlacement {

// Moves a file to a name that must not exist yet. QFile::rename checks the
// target and then renames, and copies over the target when the rename
// fails: a file another program placed in between could be overwritten.
// renameat2 refuses an existing target in the same step; a hard link does
// the same on file systems without it. *taken tells that the target exists.
bool placeNew(const QString &from, const QString &to, bool *taken, QString *error);

// Replaces to by from in one step (rename(2) in the same folder).
bool replace(const QString &from, const QString &to, QString *error);

// Writes a file's data to disk, and a folder's entries (after a rename).
bool syncFile(const QString &path, QString *error);
void syncFolder(const QString &folder);

} // namespace FilePlacement
