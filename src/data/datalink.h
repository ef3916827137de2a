#pragma once

#include <QByteArray>
#include <QString>

// The connection description kept in "Connect.udl": an "[oledb]" line and
// a connection string, e.g.
//   Provider=SQLite;Data Source=ZAVO.db
//   Provider=PostgreSQL;Data Source=host:5432;Initial Catalog=zavo;User ID=clerk
struct DataLink
{
    enum class Provider { Unknown, SQLite, PostgreSQL };

    Provider provider = Provider::Unknown;
    QString providerName; // as written in the file
    QString dataSource;   // SQLite: file; PostgreSQL: host[:port]
    QString catalog;
    QString userId;
    QString password; // empty: libpq's own .pgpass and PG* variables apply

    static constexpr auto FileName = "Connect.udl";

    // Parses the file content (UTF-16LE with BOM, or UTF-8). On failure
    // returns false and says why in *error.
    static bool parse(const QByteArray &content, DataLink *link, QString *error);
    static bool readFile(const QString &path, DataLink *link, QString *error);

    // The file content written the way the desktop writes data links:
    // UTF-16LE with BOM and CRLF line ends.
    QByteArray toFileContent() const;
    // Writes the file; a file holding a password is readable by its owner only.
    bool writeFile(const QString &path, QString *error) const;

    QString connectionString() const;
    QString host() const;
    int port() const; // 0 when the link names none

    static DataLink defaultLink(); // the embedded database "ZAVO.db"
};
