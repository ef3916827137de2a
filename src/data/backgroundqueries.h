#pragma once

#include "data/cursorsql.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>

class QThread;

// Statements that may take long (sums over millions of rows) run on a
// thread of their own, on a connection of their own cloned from the
// window's connection, so the window stays responsive. The answer comes
// back on the thread that asked, through the receiver's slot.
class BackgroundQueries : public QObject
{
    Q_OBJECT

public:
    using Rows = QList<QVariantList>;
    using Done = std::function<void(const Rows &rows, const QString &error)>;

    static BackgroundQueries *instance();
    ~BackgroundQueries() override;

    // Runs sql on a clone of the named connection; done runs on the asking
    // thread unless receiver is gone by then.
    void run(const QString &connectionName, const BoundSql &sql, QObject *receiver, Done done);
    // Closes the clone of a connection that is about to close; waits for
    // a statement running on it.
    static void release(const QString &connectionName);
    // Waits until every statement asked for so far has answered (tests).
    static void waitForIdle();

private:
    BackgroundQueries();
    class Worker;
    QThread *m_thread;
    Worker *m_worker;
};
