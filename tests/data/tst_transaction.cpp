/*
 * Checks the Transaction guard on the test connection. Committed writes stay, and a guard that
 * leaves scope uncommitted rolls back. A guard opened while another is active reports itself
 * nested, and its rollback undoes only its own part. Cursors that a guard touched, or that posted
 * or removed rows under it, are read again when it rolls back. On the server a failed statement
 * makes the commit fail. On the file database the default lock shuts out a second connection's
 * writes. The helpers go through the same db() connection as the guards, so they see rows not yet
 * committed.
 */
#include "common/databasetest.h"
#include "common/sqlhelpers.h"
#include "common/testdatabase.h"
#include "data/sharedcursor.h"
#include "data/transaction.h"

#include <QSqlQuery>
#include <QTest>

using namespace Qt::StringLiterals;

class TestTransaction : public DatabaseTest
{
    Q_OBJECT

private slots:
    void commitKeepsScopeEndRollsBack();
    void nestedRollbackUndoesTheInnerPartOnly();
    void outerRollbackUndoesCommittedInnerParts();
    void cursorsThatWroteAreReadAgainAfterRollback();
    void failedStatementMakesTheCommitFail();
    void immediateLockKeepsOtherWritersOut();

private:
    // Returns execSql's result, so a failing insert gives false; the tests use a 51-character name
    // as the insert expected to fail.
    bool addClient(const QString &name);
    QStringList clients();
    std::unique_ptr<SharedCursor> clientCursor();
};

bool TestTransaction::addClient(const QString &name)
{
    return execSql(db(), u"insert into ClientData (CoName) values (?)"_s, {name});
}

// Queries on db(), the guard's own connection, so rows of an uncommitted guard are included;
// ordered by Num, which the comparisons below rely on.
QStringList TestTransaction::clients()
{
    QStringList names;
    QSqlQuery q(db());
    q.exec(u"select CoName from ClientData order by Num"_s);
    while (q.next())
        names << q.value(0).toString();
    return names;
}

// Opened before it is returned, so rowCount() reflects the table at the time of the call.
std::unique_ptr<SharedCursor> TestTransaction::clientCursor()
{
    auto c = cursor(u"select * from ClientData"_s);
    c->open();
    return c;
}

// The first guard commits, the second is dropped uncommitted, and the third shows that neither
// left the connection inside a transaction.
void TestTransaction::commitKeepsScopeEndRollsBack()
{
    {
        Transaction t(db());
        QVERIFY2(t.isActive(), qPrintable(t.lastError()));
        QVERIFY(!t.isNested());
        QVERIFY(addClient(u"甲"_s));
        QVERIFY2(t.commit(), qPrintable(t.lastError()));
        QVERIFY(!t.isActive());
    }
    {
        Transaction t(db());
        QVERIFY(addClient(u"乙"_s));
        // The uncommitted row is visible because clients() reads through the guard's connection.
        QCOMPARE(clients(), (QStringList{u"甲"_s, u"乙"_s}));
    }
    // Leaving the second block without commit() rolled 乙 back.
    QCOMPARE(clients(), QStringList{u"甲"_s});
    // The connection is free for the next one.
    Transaction again(db());
    QVERIFY2(again.isActive(), qPrintable(again.lastError()));
    QVERIFY(!again.isNested());
}

void TestTransaction::nestedRollbackUndoesTheInnerPartOnly()
{
    Transaction outer(db());
    QVERIFY(addClient(u"甲"_s));
    {
        Transaction inner(db());
        QVERIFY2(inner.isActive(), qPrintable(inner.lastError()));
        QVERIFY(inner.isNested());
        QVERIFY(addClient(u"乙"_s));
        // A failing statement spoils the server's transaction; going back to
        // the savepoint mends it.
        QVERIFY(!addClient(QString(51, u'长')));
    }
    // The inner guard went out of scope uncommitted and went back to its savepoint, so the outer
    // transaction can still take writes.
    QVERIFY(addClient(u"丙"_s));
    QVERIFY2(outer.commit(), qPrintable(outer.lastError()));
    // 乙 was undone by the inner rollback; 甲 and 丙 were committed with the outer guard.
    QCOMPARE(clients(), (QStringList{u"甲"_s, u"丙"_s}));
}

void TestTransaction::outerRollbackUndoesCommittedInnerParts()
{
    QVERIFY(addClient(u"甲"_s));
    auto cursor = clientCursor();
    QCOMPARE(cursor->rowCount(), 1);
    {
        Transaction outer(db());
        {
            Transaction inner(db());
            // Links the cursor to the inner guard, so the cursor is read again when the work it
            // saw is rolled back.
            inner.touch(cursor.get());
            QVERIFY(cursor->append());
            cursor->setValue(u"CoName"_s, u"乙"_s);
            QVERIFY2(cursor->post(), qPrintable(cursor->lastError()));
            QVERIFY2(inner.commit(), qPrintable(inner.lastError()));
        }
        // The inner commit only closed the nested part, and the cursor still shows its posted row.
        QCOMPARE(cursor->rowCount(), 2);
        QCOMPARE(cursor->value(u"CoName"_s).toString(), u"乙"_s);
    }
    // The cursor the inner part touched shows only what is stored.
    QCOMPARE(clients(), QStringList{u"甲"_s});
    // The outer guard rolled back without commit, discarding 乙 even though the inner guard
    // committed it, and the touched cursor was read again.
    QCOMPARE(cursor->rowCount(), 1);
    QCOMPARE(cursor->value(u"CoName"_s).toString(), u"甲"_s);

    // The same for a guard of its own whose inner part is rolled back.
    {
        Transaction outer(db());
        {
            Transaction inner(db());
            inner.touch(cursor.get());
            QVERIFY(cursor->append());
            cursor->setValue(u"CoName"_s, u"丙"_s);
            QVERIFY(cursor->post());
            QCOMPARE(cursor->rowCount(), 2);
        }
        // The inner rollback read the cursor again at once, 2 rows down to 1, before the outer
        // guard commits.
        QCOMPARE(cursor->rowCount(), 1);
        QVERIFY(outer.commit());
    }
    QCOMPARE(clients(), QStringList{u"甲"_s});

    // An outer guard rolled back first takes the inner one with it, and
    // the cursors the inner one touched show what is stored in the end.
    {
        Transaction outer(db());
        QVERIFY(cursor->append());
        cursor->setValue(u"CoName"_s, u"丁"_s);
        QVERIFY(cursor->post());
        Transaction inner(db());
        inner.touch(cursor.get());
        // Rolling the outer guard back while the inner one is still in scope ends both.
        outer.rollback();
        QVERIFY(!inner.isActive());
        QCOMPARE(cursor->rowCount(), 1);
    }
    QCOMPARE(clients(), QStringList{u"甲"_s});
}

// No touch() needed: a cursor that saved or deleted inside the guard is
// read again when the guard rolls back.
void TestTransaction::cursorsThatWroteAreReadAgainAfterRollback()
{
    QVERIFY(addClient(u"甲"_s));
    auto cursor = clientCursor();
    {
        Transaction t(db());
        QVERIFY(cursor->append());
        cursor->setValue(u"CoName"_s, u"乙"_s);
        QVERIFY(cursor->post());
        // first() lands on 甲 here, so removing it leaves only the newly posted 乙.
        QVERIFY(cursor->first());
        QVERIFY(cursor->remove());
        QCOMPARE(cursor->rowCount(), 1);
        QCOMPARE(cursor->value(u"CoName"_s).toString(), u"乙"_s);
    }
    // Without any touch() the guard's rollback read the cursor again: 甲 is back and 乙 is gone.
    QCOMPARE(cursor->rowCount(), 1);
    QCOMPARE(cursor->value(u"CoName"_s).toString(), u"甲"_s);
}

void TestTransaction::failedStatementMakesTheCommitFail()
{
    // Runs only on the server database.
    if (!TestDatabase::isPostgres())
        QSKIP("a failed statement leaves the file database's transaction usable");
    auto cursor = clientCursor();
    Transaction t(db());
    t.touch(cursor.get());
    QVERIFY(cursor->append());
    cursor->setValue(u"CoName"_s, u"甲"_s);
    QVERIFY(cursor->post());
    // On the server this failure spoils the whole transaction, including the row posted before it.
    QVERIFY(!addClient(QString(51, u'长')));
    QVERIFY(!t.commit());
    QVERIFY(!t.isActive());
    QVERIFY(!t.lastError().isEmpty());
    QCOMPARE(clients(), QStringList());
    // The failed commit rolled back, and the cursor was read again down to the empty table.
    QCOMPARE(cursor->rowCount(), 0);
}

// Runs only on the file database.
void TestTransaction::immediateLockKeepsOtherWritersOut()
{
    if (TestDatabase::isPostgres())
        QSKIP("the server has no write lock of the whole database");
    // A second connection to the same file. A busy timeout of 0 makes a locked write fail at once
    // instead of waiting.
    QSqlDatabase other = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"other"_s);
    other.setDatabaseName(database().filePath());
    other.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
    QVERIFY(other.open());
    {
        // A deferred guard takes no write lock until it writes, so the other connection's insert
        // still succeeds.
        Transaction deferred(db(), Transaction::Lock::Deferred);
        QVERIFY(execSql(other, u"insert into Sort (Sorts) values ('x')"_s));
    }
    {
        Transaction immediate(db()); // the default for a writer
        QVERIFY2(immediate.isActive(), qPrintable(immediate.lastError()));
        QSqlQuery q(other);
        // The immediate lock taken when the guard opens makes this insert fail.
        QVERIFY(!q.exec(u"insert into Sort (Sorts) values ('y')"_s));
    }
    // Once the guard is gone, the lock is released and the other connection can write again.
    QVERIFY(execSql(other, u"insert into Sort (Sorts) values ('z')"_s));
    other.close();
    // The handle is emptied before removeDatabase, because Qt warns when a connection is removed
    // while a QSqlDatabase still refers to it.
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"other"_s);
}

QTEST_GUILESS_MAIN(TestTransaction)
#include "tst_transaction.moc"
