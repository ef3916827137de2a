#pragma once

#include "database.h"
#include "datalink.h"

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
    // A link to a server that does not answer.
    static DataLink unreachableLink();

private:
    QTemporaryDir m_dir;
    DataLink m_link;
    QString m_pgDatabase;
};
