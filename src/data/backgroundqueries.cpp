#include "backgroundqueries.h"

#include <QCoreApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
BackgroundQueries *theInstance = nullptr;
}

// Lives on the background thread and owns the cloned connections.
class BackgroundQueries::Worker : public QObject
{
public:
    void execute(const QString &source, const BoundSql &sql, Rows *rows, QString *error)
    {
        QSqlDatabase db = clone(source, error);
        if (!db.isOpen())
            return;
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!execBound(query, sql, error))
            return;
        while (query.next()) {
            QVariantList row;
            for (int i = 0; i < query.record().count(); ++i)
                row << query.value(i);
            rows->append(row);
        }
    }

    void release(const QString &source)
    {
        const QString name = m_clones.take(source);
        if (name.isEmpty())
            return;
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    void releaseAll()
    {
        const QStringList sources = m_clones.keys();
        for (const QString &source : sources)
            release(source);
    }

private:
    QSqlDatabase clone(const QString &source, QString *error)
    {
        QString name = m_clones.value(source);
        if (name.isEmpty()) {
            name = u"tavrel-background-"_s + source;
            // Cloning by name is safe from another thread than the source's.
            QSqlDatabase::cloneDatabase(source, name);
            m_clones.insert(source, name);
        }
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (!db.isOpen() && !db.open())
            *error = db.lastError().text();
        return db;
    }

    QHash<QString, QString> m_clones; // source connection -> clone
};

BackgroundQueries::BackgroundQueries()
    : m_thread(new QThread)
    , m_worker(new Worker)
{
    m_thread->setObjectName(u"tavrel-background-queries"_s);
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

BackgroundQueries::~BackgroundQueries()
{
    QMetaObject::invokeMethod(
        m_worker, [w = m_worker] { w->releaseAll(); }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
    delete m_thread;
    theInstance = nullptr;
}

BackgroundQueries *BackgroundQueries::instance()
{
    if (!theInstance) {
        theInstance = new BackgroundQueries;
        // Ended before the application object, which the connections need.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete theInstance; });
        theInstance->setParent(qApp);
    }
    return theInstance;
}

void BackgroundQueries::run(const QString &connectionName, const BoundSql &sql, QObject *receiver,
                            Done done)
{
    QPointer<QObject> target = receiver;
    QMetaObject::invokeMethod(m_worker, [this, connectionName, sql, target, done] {
        Rows rows;
        QString error;
        m_worker->execute(connectionName, sql, &rows, &error);
        if (!target)
            return;
        QMetaObject::invokeMethod(target, [target, done, rows, error] {
            if (target)
                done(rows, error);
        });
    });
}

void BackgroundQueries::release(const QString &connectionName)
{
    if (!theInstance)
        return;
    Worker *w = theInstance->m_worker;
    QMetaObject::invokeMethod(
        w, [w, connectionName] { w->release(connectionName); }, Qt::BlockingQueuedConnection);
}

void BackgroundQueries::waitForIdle()
{
    if (!theInstance)
        return;
    QMetaObject::invokeMethod(
        theInstance->m_worker, [] {}, Qt::BlockingQueuedConnection);
}
