/*
 * Writes and reads single-member zip archives with libarchive, streaming in 1 MiB blocks and
 * reporting bytes through the caller's progress function. pack configures a zip writer and adds
 * the source as one regular entry through writeMember. It closes the archive under a ".part" name,
 * then syncs it and places it at the final path. extractMember scans the headers for the first
 * member whose whole path equals the wanted name, ignoring case, and streams it into a newly
 * created target that is deleted again on any failure.
 */
#include "ziparchive.h"

#include "data/fileplacement.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace ZipArchive {

namespace {

constexpr qint64 BlockSize = 1 << 20;

// The flag picks the free call, because libarchive's read and write handles are released by
// different functions.
struct ArchiveFree
{
    bool reading;
    void operator()(archive *a) const
    {
        if (reading)
            archive_read_free(a);
        else
            archive_write_free(a);
    }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

QString archiveError(archive *a, const QString &path)
{
    // libarchive may hold no message; a fixed text is used then, so the error is never blank.
    const char *text = archive_error_string(a);
    return u"%1: %2"_s.arg(path, text ? QString::fromLocal8Bit(text) : u"archive error"_s);
}

bool configureZip(archive *a, int level, QString *error)
{
    if (archive_write_set_format_zip(a) != ARCHIVE_OK) {
        *error = archiveError(a, u"zip"_s);
        return false;
    }
    // Level 0 stores the data uncompressed; any other level deflates at that level, e.g. 6 gives
    // "zip:compression=deflate,zip:compression-level=6".
    const QByteArray options =
        level == 0 ? QByteArray("zip:compression=store")
                   : "zip:compression=deflate,zip:compression-level=" + QByteArray::number(level);
    if (archive_write_set_options(a, options.constData()) != ARCHIVE_OK) {
        *error = archiveError(a, QString::fromLatin1(options));
        return false;
    }
    return true;
}

bool writeMember(archive *a, QFile &in, const QString &name, const Progress &progress,
                 QString *error)
{
    const QFileInfo info(in.fileName());
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> entry(archive_entry_new(),
                                                                        archive_entry_free);
    const QByteArray bareName = name.toUtf8();
    archive_entry_set_pathname_utf8(entry.get(), bareName.constData());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The size goes into the header before any data, taken from the file info read at the start;
    // the loop below copies exactly that many bytes.
    archive_entry_set_size(entry.get(), info.size());
    archive_entry_set_mtime(entry.get(), info.lastModified().toSecsSinceEpoch(), 0);
    if (archive_write_header(a, entry.get()) != ARCHIVE_OK) {
        *error = archiveError(a, name);
        return false;
    }
    QByteArray block(BlockSize, Qt::Uninitialized);
    const qint64 total = info.size();
    qint64 done = 0;
    while (done < total) {
        const qint64 got = in.read(block.data(), block.size());
        // A read of zero bytes before total is reached means the file ended early or failed;
        // either is an error, not a short member.
        if (got <= 0) {
            *error = u"%1: %2"_s.arg(in.fileName(), in.errorString());
            return false;
        }
        if (archive_write_data(a, block.constData(), size_t(got)) != got) {
            *error = archiveError(a, name);
            return false;
        }
        done += got;
        if (progress)
            progress(done, total);
    }
    if (archive_write_finish_entry(a) != ARCHIVE_OK) {
        *error = archiveError(a, name);
        return false;
    }
    return true;
}

} // namespace

int deflateLevel(int choice)
{
    static constexpr std::array<int, 6> levels{0, 1, 3, 6, 8, 9};
    // Out-of-range choices are clamped: choice 3 gives level 6, choice 9 gives 9, and -2 gives 0
    // (stored).
    return levels[size_t(qBound(0, choice, 5))];
}

bool pack(const QString &source, const QString &zipPath, int deflateLevel, const Progress &progress,
          QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = u"%1: %2"_s.arg(source, in.errorString());
        return false;
    }
    const QString part = zipPath + u".part"_s;
    // A leftover part file is removed first, so the writer starts from an empty file.
    QFile::remove(part);
    bool ok = false;
    {
        ArchivePtr a(archive_write_new(), ArchiveFree{false});
        const QByteArray path = QFile::encodeName(part);
        ok = configureZip(a.get(), deflateLevel, error);
        if (ok && archive_write_open_filename(a.get(), path.constData()) != ARCHIVE_OK) {
            *error = archiveError(a.get(), part);
            ok = false;
        }
        ok = ok && writeMember(a.get(), in, QFileInfo(source).fileName(), progress, error);
        // Closing writes the central directory: a failure there is a broken archive.
        if (ok && archive_write_close(a.get()) != ARCHIVE_OK) {
            *error = archiveError(a.get(), part);
            ok = false;
        }
    }
    bool taken = false;
    // Each step runs only if every step before it succeeded, so error keeps the first failure's
    // message.
    ok = ok && FilePlacement::syncFile(part, error) &&
         FilePlacement::placeNew(part, zipPath, &taken, error);
    // When placeNew reports the name as taken, the message is replaced with one naming the
    // existing file.
    if (taken)
        *error = u"%1: file exists"_s.arg(zipPath);
    QFile::remove(part);
    return ok;
}

bool extractMember(const QString &zipPath, const QString &memberName, const QString &target,
                   const Progress &progress, QString *error)
{
    ArchivePtr a(archive_read_new(), ArchiveFree{true});
    archive_read_support_format_zip(a.get());
    const QByteArray path = QFile::encodeName(zipPath);
    if (archive_read_open_filename(a.get(), path.constData(), 1 << 16) != ARCHIVE_OK) {
        *error = archiveError(a.get(), zipPath);
        return false;
    }
    archive_entry *entry = nullptr;
    int status;
    while ((status = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const char *utf8 = archive_entry_pathname_utf8(entry);
        const QString name =
            utf8 ? QString::fromUtf8(utf8) : QString::fromLocal8Bit(archive_entry_pathname(entry));
        // Only the bare name matches: "/x", "../x" and "dir/x" are other names.
        if (name.compare(memberName, Qt::CaseInsensitive) != 0)
            continue;
        // Reached only for the first member whose name matches; every branch below returns, so
        // later members of that name are never examined.
        if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry) ||
            archive_entry_symlink(entry)) {
            *error = u"%1: “%2”不是普通文件。"_s.arg(zipPath, name);
            return false;
        }
        QFile out(target);
        // NewOnly makes the open fail when target already exists, and that path returns without
        // removing anything.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *error = u"%1: %2"_s.arg(target, out.errorString());
            return false;
        }
        // Total is -1 when the entry carries no size; progress then receives -1, and the
        // completeness check below is skipped.
        const qint64 total = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
        qint64 done = 0;
        QString failure;
        QByteArray block(BlockSize, Qt::Uninitialized);
        la_ssize_t got;
        while ((got = archive_read_data(a.get(), block.data(), size_t(block.size()))) > 0) {
            if (out.write(block.constData(), got) != got) {
                failure = u"%1: %2"_s.arg(target, out.errorString());
                break;
            }
            done += got;
            if (progress)
                progress(done, total);
        }
        if (got < 0)
            failure = archiveError(a.get(), zipPath);
        else if (failure.isEmpty() && total >= 0 && done != total)
            failure = u"%1: 压缩文件不完整。"_s.arg(zipPath);
        out.close();
        if (!failure.isEmpty())
            *error = failure;
        // The file is closed before the sync; a failed sync leaves its own message in error and
        // also removes the partial target.
        if (!failure.isEmpty() || !FilePlacement::syncFile(target, error)) {
            QFile::remove(target);
            return false;
        }
        return true;
    }
    *error = status == ARCHIVE_EOF ? u"%1: 压缩文件中没有“%2”。"_s.arg(zipPath, memberName)
                                   : archiveError(a.get(), zipPath);
    // No name matched. The error set above tells a clean end of headers (a missing member) apart
    // from a damaged archive.
    return false;
}

} // namespace ZipArchive
