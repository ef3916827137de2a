#pragma once

#include <QString>

// The mark every Tavrel leaves on an embedded database while it has it
// open: a shared lock on a file beside the database. Restore and compaction
// replace the database file, so they need the lock for themselves; they get
// it only when no other program has the database open, and while they hold
// it no other program can open it. The lock lives on its own file because
// the database file is replaced under it, and it is an open-file lock, so
// two connections of one process count as two users.
class WorkstationLock
{
public:
    WorkstationLock() = default;
    ~WorkstationLock();
    WorkstationLock(const WorkstationLock &) = delete;
    WorkstationLock &operator=(const WorkstationLock &) = delete;

    // The lock file of a database file.
    static QString lockPath(const QString &databasePath);

    // Takes the shared lock, waiting up to waitMs while a restore or a
    // compaction holds the database.
    bool lockShared(const QString &databasePath, int waitMs, QString *error);
    // Turns the shared lock into the exclusive one when nobody else holds
    // the database; otherwise keeps the shared lock and says why.
    bool lockExclusive(QString *error);
    // Back from exclusive to shared.
    void unlockExclusive();
    void release();
    bool isHeld() const { return m_fd >= 0; }
    bool isExclusive() const { return m_exclusive; }

    // Waiting time for opening a database under maintenance.
    static constexpr int OpenWaitMs = 60 * 1000;

private:
    int m_fd = -1;
    bool m_exclusive = false;
};
