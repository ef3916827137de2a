/*
 * Loads the table, caption and column triples of the search vocabulary. It prefers the cache file
 * and falls back to the Transforms table, then rewrites the cache. A failed cache write only logs
 * a warning. The file holds a magic number, a format version, a payload byte array and a 16-bit
 * checksum of that payload. The payload holds a count followed by three strings per entry. Lookups
 * match the table ignoring case and the caption exactly.
 */
#include "vocabulary.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace {
constexpr quint32 Magic = 0x54564f43; // "TVOC"
constexpr quint16 FormatVersion = 1;
} // namespace

bool Vocabulary::load(const QString &cachePath, QSqlDatabase db, QString *error)
{
    // Any damage to the file makes readCache return false, so the database is read instead.
    if (QFile::exists(cachePath) && readCache(cachePath)) {
        m_source = Source::Cache;
        return true;
    }
    // No cache, or one that cannot be read: rebuild it from the table.
    if (!readDatabase(db, error))
        return false;
    m_source = Source::Database;
    QString writeError;
    if (!writeCache(cachePath, &writeError))
        qWarning("cannot write the vocabulary cache: %s", qPrintable(writeError));
    return true;
}

bool Vocabulary::readDatabase(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT Tables, TransformFields, Fields FROM Transforms ORDER BY Num"_s)) {
        *error = q.lastError().text();
        return false;
    }
    QList<Entry> entries;
    while (q.next())
        entries.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    m_entries = entries;
    return true;
}

bool Vocabulary::readCache(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&file);
    quint32 magic = 0;
    quint16 version = 0;
    QByteArray payload;
    quint16 checksum = 0;
    in >> magic >> version >> payload >> checksum;
    // The file is rejected on any stream error, a wrong magic number or version, a checksum
    // mismatch, or bytes left after the checksum.
    if (in.status() != QDataStream::Ok || magic != Magic || version != FormatVersion ||
        qChecksum(payload) != checksum || !in.atEnd())
        return false;
    QDataStream rows(payload);
    qint32 count = 0;
    rows >> count;
    if (count < 0)
        return false;
    QList<Entry> entries;
    // Reading stops at the first stream error. The check below then rejects the whole file.
    for (qint32 i = 0; i < count && rows.status() == QDataStream::Ok; ++i) {
        Entry e;
        rows >> e.table >> e.caption >> e.column;
        entries.append(e);
    }
    if (rows.status() != QDataStream::Ok || !rows.atEnd())
        return false;
    // m_entries is replaced only after a complete read, so a rejected file leaves the earlier
    // entries as they were.
    m_entries = entries;
    return true;
}

bool Vocabulary::writeCache(const QString &path, QString *error) const
{
    QByteArray payload;
    {
        QDataStream rows(&payload, QIODevice::WriteOnly);
        // The count is written as qint32 to match the type readCache reads.
        rows << qint32(m_entries.size());
        for (const Entry &e : m_entries)
            rows << e.table << e.caption << e.column;
    }
    // QSaveFile replaces the file only on commit, so a failed write leaves the previous cache
    // intact.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    QDataStream out(&file);
    out << Magic << FormatVersion << payload << qChecksum(payload);
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QStringList Vocabulary::captions(const QString &table) const
{
    QStringList result;
    for (const Entry &e : m_entries) {
        if (e.table.compare(table, Qt::CaseInsensitive) == 0)
            result << e.caption;
    }
    return result;
}

QString Vocabulary::column(const QString &table, const QString &caption) const
{
    // When entries repeat, the first in row order wins.
    for (const Entry &e : m_entries) {
        if (e.table.compare(table, Qt::CaseInsensitive) == 0 && e.caption == caption)
            return e.column;
    }
    return {};
}
