#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The search vocabulary (table Transforms): which caption stands for which
// column of a table. It is read from the database once and kept in the cache
// file "ZAV.pfADTG" of the working folder; while that file exists the table
// is not read again.
class Vocabulary
{
public:
    struct Entry
    {
        QString table;
        QString caption;
        QString column;
    };

    static constexpr auto CacheFileName = "ZAV.pfADTG";

    enum class Source { Cache, Database };
    // Loads from the cache file, or from the database when the file is
    // missing or damaged (and then writes the file).
    bool load(const QString &cachePath, QSqlDatabase db, QString *error);
    Source source() const { return m_source; }

    bool readDatabase(QSqlDatabase db, QString *error);
    bool readCache(const QString &path);
    bool writeCache(const QString &path, QString *error) const;

    const QList<Entry> &entries() const { return m_entries; }
    // Captions offered for a table, in row order.
    QStringList captions(const QString &table) const;
    // The column a caption stands for; empty when there is none.
    QString column(const QString &table, const QString &caption) const;

private:
    QList<Entry> m_entries;
    Source m_source = Source::Database;
};
