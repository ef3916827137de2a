#pragma once

#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>

class SharedCursor;

// All or nothing for what runs on one connection while the guard lives: it
// begins a transaction, commit() keeps the work, and leaving the scope
// without commit() rolls it back. A guard made while another is active on
// the same connection works on a savepoint, so a cascade can call another
// and roll back its own part only.
//
// Cursors that may show rows written inside are touched; after a rollback
// they are read again, so no window keeps showing rows that were never
// stored.
class Transaction
{
public:
    enum class Lock {
        Deferred,
        // SQLite takes the write lock at once, so that what is read inside
        // cannot change before it is written, and a writer waiting for
        // another is not turned away half-way; a server needs no such hint.
        Immediate,
    };

    explicit Transaction(QSqlDatabase db, Lock lock = Lock::Immediate);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    // Begun, and neither committed nor rolled back yet.
    bool isActive() const { return m_active; }
    bool isNested() const { return !m_savepoint.isEmpty(); }
    // Why beginning or committing failed.
    QString lastError() const { return m_error; }

    void touch(SharedCursor *cursor);
    // A cursor wrote through the connection: the guard active on it, if
    // any, reads it again should it roll back.
    static void touchActive(const QString &connectionName, SharedCursor *cursor);

    // False when the database refused; the work is then rolled back.
    bool commit();
    void rollback();

private:
    bool exec(const QString &sql);
    void finish();
    void refreshTouched();

    QSqlDatabase m_db;
    QString m_savepoint; // empty for the outermost guard
    bool m_active = false;
    QString m_error;
    QList<QPointer<SharedCursor>> m_touched;
};
