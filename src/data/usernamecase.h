#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// User names are unique whatever the case of their Latin letters. Databases
// from before that rule may hold names that differ only in case ("admin"
// beside "Admin"); the upgrade to version 5 renames all but one of each such
// group, so that the case-blind unique index can be built without losing a
// user.
namespace UserNameCase {

// The name with A-Z folded to a-z and nothing else changed, as both engines
// fold it in the database.
QString fold(const QString &name);

struct Rename
{
    QString from;
    QString to;
};

// The renames for a list of distinct names. Of the names that are equal
// ignoring case, the first in code-point order (capitals before small
// letters) keeps its name; each of the others gets "_2", "_3", ... appended,
// the lowest number that gives a name no other user has, ignoring case.
// Password, type and permissions stay with the renamed row; records written
// under the old spelling stay as they are.
QList<Rename> renamesFor(const QStringList &names);

// Applies the renames to the users table, reporting each one.
bool renameCaseDuplicates(QSqlDatabase db, QString *error);

} // namespace UserNameCase
