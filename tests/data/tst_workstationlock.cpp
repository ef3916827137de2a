#include "data/workstationlock.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

// The mark every program leaves on an embedded database, and the sole hold
// restore and compaction need.
class TestWorkstationLock : public QObject
{
    Q_OBJECT

private slots:
    void sharedByManyExclusiveBySoleHolder();
    void exclusiveHoldKeepsNewcomersWaiting();
};

void TestWorkstationLock::sharedByManyExclusiveBySoleHolder()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(u"ZAVO.db"_s);
    WorkstationLock mine, other;
    QString error;
    QVERIFY(mine.lockShared(db, 0, &error));
    QVERIFY(other.lockShared(db, 0, &error));
    // Two locks in one process are two users: the other one refuses it.
    QVERIFY(!mine.lockExclusive(&error));
    QVERIFY(error.contains(u"工作站"_s));
    QVERIFY(!mine.isExclusive() && mine.isHeld());
    other.release();
    QVERIFY(mine.lockExclusive(&error));
    mine.unlockExclusive();
    QVERIFY(other.lockShared(db, 0, &error)); // shared again
}

void TestWorkstationLock::exclusiveHoldKeepsNewcomersWaiting()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(u"ZAVO.db"_s);
    WorkstationLock holder, newcomer;
    QString error;
    QVERIFY(holder.lockShared(db, 0, &error));
    QVERIFY(holder.lockExclusive(&error));
    QElapsedTimer waited;
    waited.start();
    QVERIFY(!newcomer.lockShared(db, 300, &error));
    QVERIFY(waited.elapsed() >= 300);
    QVERIFY(!error.isEmpty());
    QVERIFY(!newcomer.isHeld());
    holder.release();
    QVERIFY(newcomer.lockShared(db, 0, &error));
}

QTEST_GUILESS_MAIN(TestWorkstationLock)
#include "tst_workstationlock.moc"
