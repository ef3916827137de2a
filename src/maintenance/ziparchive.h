#pragma once

#include <QString>

#include <functional>

// ".Jbk" archives: zip files holding one backup under its bare name,
// written and read in-process through libarchive.
namespace ZipArchive {

// Called with the bytes done and the total as the work goes on.
using Progress = std::function<void(qint64 done, qint64 total)>;

// The deflate level of a compression choice 0..5 of the settings
// (存储, 最快, 较快, 标准, 较好, 最好): 0 (stored), 1, 3, 6, 8, 9.
int deflateLevel(int choice);

// Packs source into a new zip at zipPath, stored under its bare file name.
// The archive is written under a temporary name and gets its own only when
// complete, so a failure leaves no archive behind; an existing zipPath is
// never replaced.
bool pack(const QString &source, const QString &zipPath, int deflateLevel, const Progress &progress,
          QString *error);

// Extracts the regular-file member named memberName (letter case ignored)
// into target, a file that must not exist yet. Any other member is left
// alone; a member of that name that is a link, or a damaged archive, is an
// error. A partial target is removed again.
bool extractMember(const QString &zipPath, const QString &memberName, const QString &target,
                   const Progress &progress, QString *error);

} // namespace ZipArchive
