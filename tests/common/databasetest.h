#pragma once

#include "common/testdatabase.h"
#include "data/database.h"
#include "data/sharedcursor.h"

#include <QObject>

#include <memory>

// The frame of a test on the database: skipped where its engine cannot run
// here, a fresh database on a connection of its own for every test
// function, and cursors and statements over it. A test that fills its
// database defines its own init() and calls openDatabase() first.
class DatabaseTest : public QObject
{
    Q_OBJECT

protected:
    bool openDatabase();
    void closeDatabase();
    QSqlDatabase db() const { return m_database->connection(); }
    Database &database() { return *m_database; }
    TestDatabase &testDatabase() { return *m_test; }
    // A cursor over the statement on the test's connection, not yet open.
    std::unique_ptr<SharedCursor> cursor(const QString &statement) const;
    bool exec(const QString &sql, const QVariantList &values = {}) const;

private slots:
    void initTestCase();
    void init();
    void cleanup() { closeDatabase(); }

private:
    std::unique_ptr<TestDatabase> m_test;
    std::unique_ptr<Database> m_database;
};
