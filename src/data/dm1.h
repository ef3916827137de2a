#pragma once

#include "data/database.h"
#include "data/sharedcursor.h"
#include "data/vocabulary.h"

#include <QObject>
#include <QSqlQuery>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

// The data module: the one connection, every shared cursor the windows bind
// to, the work queries, the remembered keys and the behaviours attached to
// the cursors. Created once at start-up; DataModuleCreate() opens it all.
class TDM1 : public QObject
{
    Q_OBJECT

public:
    // workingFolder holds "Connect.udl" and the vocabulary cache.
    explicit TDM1(const QString &workingFolder, QObject *parent = nullptr);
    ~TDM1() override;

    // The start-up steps. False when the connection failed (DbConnectFailed
    // is then set) or a later step stopped with an error.
    bool DataModuleCreate();
    void DataModuleDestroy();

    // Closes the shared cursors, keeping their statements, and the
    // connection: the database is about to be replaced.
    void closeData();
    void closeCursors();
    // Reconnects from "Connect.udl" and reopens the shared cursors with the
    // statements they had; then dataReopened() lets the windows reopen
    // what they narrowed for the user. On failure says so: the program
    // must be restarted.
    bool Opendata();
    // Why the last Opendata() failed.
    QString openError() const { return m_openError; }

    // While the database is being replaced (a restore, a compaction) nothing
    // may be written to it: work that writes is held and runs, in the order
    // it came, once the database is back.
    bool isReplacing() const { return m_replacing; }
    void beginReplacing() { m_replacing = true; }
    void endReplacing();
    // Runs write now, or holds it while the database is being replaced.
    void whenWritable(std::function<void()> write);

    Database &database() { return *m_database; }
    QString workingFolder() const { return m_workingFolder; }
    QString connectError() const { return m_connectError; }
    // The embedded file database can be compacted; a server database cannot.
    bool isFileDatabase() const { return m_database->engine() == SqlEngine::SQLite; }

    // Work queries: fresh statements on the data module's connection.
    QSqlQuery ADOQuery1() const;
    QSqlQuery ADO_bb() const;
    // A statement prepared once and kept for reuse, for the lookups every
    // telephone call runs: the server then parses and plans it once. Null,
    // with the reason, when it cannot be prepared. Gone when the module closes.
    QSqlQuery *preparedQuery(const QString &text, QString *error);
    void forgetPreparedQuery(const QString &text) { m_prepared.erase(text); }

    // The shared cursors, by the names the windows use.
    SharedCursor *ADODataSet1, *ADODataSet2, *ADODataSet3, *ADODataSet4, *ADODataSet5, *ADODataSet6,
        *ADODataSet7, *ADODataSet8, *ADODataSet9, *ADODataSet10, *ADODataSet11;
    SharedCursor *ADOTable1, *LinkManList, *SellList, *Ado_DsRc, *Ado_DsRc1, *LogData, *ADOSort;
    Vocabulary TransformTable;
    QList<SharedCursor *> cursors() const { return m_cursors; }
    SharedCursor *cursor(const QString &name) const;

    // Remembered key values, overwritten whenever an edit of their row begins.
    QString OldClientID, OldCoName, OldProductID, OldProductName, OldUserName;

    // City names of the current province, for the client editor's city box.
    QStringList CityList;

    void setCurrentUserName(const QString &name) { m_currentUser = name; }
    QString currentUserName() const { return m_currentUser; }

    // Fills target with the two fixed contact modes, then the entries of a
    // category list. Errors stop the filling silently.
    void AddClientTypeList(const QString &column, const QString &listName, QStringList *target);
    // Reloads the five category boxes of the editors.
    void LoadSortData();
    // The list behind a category box: "客户类型", "职务设置", "部门设置", "联系方式".
    QStringList categoryList(const QString &listName) const
    {
        return m_categoryLists.value(listName);
    }
    // An entry just stored in a category list.
    void addCategoryItem(const QString &listName, const QString &item)
    {
        m_categoryLists[listName].append(item);
    }
    void UpdateAreaList();
    // Positions the client cursor and a client-detail cursor on the row that
    // is current in a flat list cursor; false when either is not found.
    bool GoToDataSet(SharedCursor *source, SharedCursor *target);

    // Reads the shared lists again, in the refresh button's order; stops at
    // the first error and says where in *error.
    bool refreshAll(QString *error);

    static int ShowMsgBox(const QString &text, int kind);
    // The report of a failed save through a cursor whose errors are reported.
    static QString postErrorText(const QString &databaseError);

signals:
    void cityListChanged(const QStringList &cities);
    void categoryListsChanged();
    // Asks the main window for today's birthdays.
    void birthdaysRequested();
    // The connection was rebuilt (a restore, a compaction).
    void dataReopened();

private:
    bool openConnection();
    void createCursors();
    SharedCursor *addCursor(const QString &name, const QString &statement);
    void attachBehaviours();
    void ADOTable1PostError(SharedCursor &cursor, const QString &error);
    void showStartupError(const QString &error);

    QString m_workingFolder;
    std::unique_ptr<Database> m_database;
    QList<SharedCursor *> m_cursors;
    QHash<QString, QStringList> m_categoryLists;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_prepared;
    QString m_currentUser;
    QString m_connectError;
    QString m_openError;
    bool m_replacing = false;
    QList<std::function<void()>> m_held;
};

// The one data module of the running program, and whether its connection
// failed at start-up.
extern TDM1 *DM1;
extern bool DbConnectFailed;
