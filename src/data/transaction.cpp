#include "transaction.h"

#include "data/sharedcursor.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The guards active on each connection, outermost first. A connection is
// used by one thread only, so each thread keeps its own list.
QList<Transaction *> &activeOn(const QString &connection)
{
    thread_local QHash<QString, QList<Transaction *>> active;
    return active[connection];
}

} // namespace

Transaction::Transaction(QSqlDatabase db, Lock lock)
    : m_db(db)
{
    QList<Transaction *> &stack = activeOn(db.connectionName());
    bool ok = false;
    if (!stack.isEmpty()) {
        m_savepoint = u"tavrel_sp%1"_s.arg(stack.size());
        ok = exec(u"SAVEPOINT "_s + m_savepoint);
    } else if (lock == Lock::Immediate && db.driverName() == u"QSQLITE"_s) {
        ok = exec(u"BEGIN IMMEDIATE"_s);
    } else {
        ok = m_db.transaction();
        if (!ok)
            m_error = m_db.lastError().text();
    }
    if (ok) {
        m_active = true;
        stack.append(this);
    }
}

Transaction::~Transaction()
{
    rollback();
}

bool Transaction::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (q.exec(sql))
        return true;
    if (m_error.isEmpty())
        m_error = q.lastError().text();
    return false;
}

void Transaction::touch(SharedCursor *cursor)
{
    if (cursor && !m_touched.contains(cursor))
        m_touched.append(cursor);
}

void Transaction::touchActive(const QString &connectionName, SharedCursor *cursor)
{
    const QList<Transaction *> &stack = activeOn(connectionName);
    if (!stack.isEmpty())
        stack.last()->touch(cursor);
}

bool Transaction::commit()
{
    if (!m_active) {
        m_error = u"the transaction is not active"_s;
        return false;
    }
    QList<Transaction *> &stack = activeOn(m_db.connectionName());
    if (stack.last() != this) {
        m_error = u"a nested transaction is still active"_s;
        return false;
    }
    bool ok = false;
    if (isNested()) {
        ok = exec(u"RELEASE SAVEPOINT "_s + m_savepoint);
    } else {
        ok = m_db.commit();
        if (!ok)
            m_error = m_db.lastError().text();
    }
    if (!ok) {
        if (!isNested() && m_db.driverName() == u"QPSQL"_s) {
            // The server has ended the transaction with the failed COMMIT.
            finish();
            refreshTouched();
        } else {
            rollback();
        }
        return false;
    }
    // The outer transaction may still roll back what this one wrote.
    Transaction *outer = stack.size() > 1 ? stack[stack.size() - 2] : nullptr;
    finish();
    if (outer) {
        for (const QPointer<SharedCursor> &cursor : std::as_const(m_touched))
            outer->touch(cursor);
    }
    m_touched.clear();
    return true;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    QList<Transaction *> &stack = activeOn(m_db.connectionName());
    // Guards opened inside this one end with it; their cursors are read
    // again once this one has rolled back too.
    while (!stack.isEmpty() && stack.last() != this) {
        Transaction *inner = stack.last();
        for (const QPointer<SharedCursor> &cursor : std::exchange(inner->m_touched, {}))
            touch(cursor);
        inner->rollback();
    }
    if (isNested()) {
        // A savepoint survives ROLLBACK TO; releasing it leaves the outer
        // transaction as it was before this guard began.
        exec(u"ROLLBACK TO SAVEPOINT "_s + m_savepoint);
        exec(u"RELEASE SAVEPOINT "_s + m_savepoint);
    } else if (!m_db.rollback()) {
        qWarning("rollback failed: %s", qPrintable(m_db.lastError().text()));
    }
    finish();
    refreshTouched();
}

void Transaction::finish()
{
    m_active = false;
    QList<Transaction *> &stack = activeOn(m_db.connectionName());
    stack.removeOne(this);
}

void Transaction::refreshTouched()
{
    const QList<QPointer<SharedCursor>> touched = std::exchange(m_touched, {});
    for (const QPointer<SharedCursor> &cursor : touched) {
        if (cursor && cursor->isOpen())
            cursor->refresh();
    }
}
