#include "databasetest.h"

#include "common/sqlhelpers.h"

#include <QTest>

using namespace Qt::StringLiterals;

void DatabaseTest::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void DatabaseTest::init()
{
    QVERIFY(openDatabase());
}

bool DatabaseTest::openDatabase()
{
    m_test = std::make_unique<TestDatabase>();
    m_database = std::make_unique<Database>();
    return m_test->open(m_database.get());
}

void DatabaseTest::closeDatabase()
{
    m_database.reset();
    m_test.reset();
}

std::unique_ptr<SharedCursor> DatabaseTest::cursor(const QString &statement) const
{
    auto c = std::make_unique<SharedCursor>(u"test"_s);
    c->setConnection(m_database->connectionName());
    c->setStatement(statement);
    return c;
}

bool DatabaseTest::exec(const QString &sql, const QVariantList &values) const
{
    return execSql(m_database->connection(), sql, values);
}
