#pragma once

#include "data/database.h"
#include "data/datalink.h"

#include <QTemporaryDir>

// A fresh database for one test, on the backend named by TAVREL_TEST_BACKEND
// ("sqlite", the default, or "postgres"). PostgreSQL tests read the server
// from TAVREL_TEST_PG ("host=...;port=...;user=...;password=...") and each
// get a database of their own, dropped again at the end.
class TestDatabase
{
public:
    TestDatabase();
    ~TestDatabase();

    static bool isPostgres();
    // Why this backend cannot run here; empty when it can.
    static QString unavailableReason();

    // The working folder, holding a Connect.udl for this test's database.
    QString folder() const { return m_dir.path(); }
    const DataLink &link() const { return m_link; }
    QString udlPath() const;

    // Opens (and creates) the database on a connection of its own.
    bool open(Database *database, QString *error = nullptr);
    // Creates the database with its schema and closes it again.
    bool create();
    // A connection of its own, without the program's schema work: for
    // databases the program has to find as they are. The caller removes it
    // with QSqlDatabase::removeDatabase(name).
    QSqlDatabase openPlain(const QString &name, QString *error = nullptr) const;
    // Runs statements on such a connection.
    bool execPlain(const QStringList &statements, QString *error = nullptr);
    // Runs an SQL script the same way: statements end with ";" at the end of
    // a line, lines starting with "--" are comments.
    bool loadScript(const QString &path, QString *error = nullptr);
    // The SQLite file of the test; empty on PostgreSQL.
    QString filePath() const;
    // A link to a server that does not answer.
    static DataLink unreachableLink();

private:
    QTemporaryDir m_dir;
    DataLink m_link;
    QString m_pgDatabase;
};
