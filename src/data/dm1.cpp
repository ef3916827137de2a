/*
 * A data module owning one Database and the named SharedCursors the windows work through. The
 * constructor gives the Database a connection name unique to this object, creates each cursor with
 * its statement and master links, and then attaches hooks. These hooks refresh the row before an
 * edit, report failed saves, requery dependent cursors, stamp the user and rebuild the city list.
 * DataModuleCreate connects, creating the embedded database on a first start, opens the cursors in
 * order and loads the vocabulary cache and category lists. Opendata repeats this after closeData
 * to reconnect. whenWritable and endReplacing hold writes back while a replacement runs.
 */
#include "dm1.h"

#include "base/desktopshell.h"
#include "base/messagebox.h"
#include "data/columns.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlRecord>
#include <QUrl>

using namespace Qt::StringLiterals;

// Global pointer to the module. The destructor clears it only when it points to that module.
TDM1 *DM1 = nullptr;
// Set when openConnection fails; nothing here resets it.
bool DbConnectFailed = false;

// The connection name carries this object's address in hex, so two modules never share a
// QSqlDatabase connection name.
TDM1::TDM1(const QString &workingFolder, QObject *parent)
    : QObject(parent)
    , m_workingFolder(workingFolder)
    , m_database(std::make_unique<Database>(u"tavrel-%1"_s.arg(quintptr(this), 0, 16)))
{
    setObjectName(u"DM1"_s);
    createCursors();
    attachBehaviours();
}

TDM1::~TDM1()
{
    DataModuleDestroy();
    if (DM1 == this)
        DM1 = nullptr;
}

// Cursors are QObject children of the module and are bound to the connection by name only, so they
// still work after the Database reopens under that name. m_cursors keeps creation order for the
// loops in attachBehaviours.
SharedCursor *TDM1::addCursor(const QString &name, const QString &statement)
{
    auto *cursor = new SharedCursor(name, this);
    cursor->setConnection(m_database->connectionName());
    cursor->setStatement(statement);
    m_cursors.append(cursor);
    return cursor;
}

// Master pairs follow the tables, for example LinkMan's ClientName beside ClientData's CoName, and
// ZoneInfo_Cs's Z_Sfid beside ZoneInfo_Sf's ID. ADODataSet3 gets its master only after ADOTable1
// exists.
void TDM1::createCursors()
{
    const QString clientName = u"ClientName"_s;
    ADODataSet1 = addCursor(u"ADODataSet1"_s, u"select * from ClientData"_s);
    ADODataSet2 = addCursor(u"ADODataSet2"_s, u"select * from LinkMan"_s);
    ADODataSet2->setMaster(ADODataSet1, {{clientName, u"CoName"_s}});
    ADODataSet3 = addCursor(u"ADODataSet3"_s, u"select * from ZoneInfo_Cs"_s);
    ADODataSet4 = addCursor(u"ADODataSet4"_s, u"select * from ClientVisit"_s);
    ADODataSet4->setMaster(ADODataSet1, {{clientName, u"CoName"_s}});
    ADODataSet5 = addCursor(u"ADODataSet5"_s, u"select * from ProductInfo"_s);
    ADODataSet6 = addCursor(u"ADODataSet6"_s, u"select * from ProductSell"_s);
    ADODataSet6->setMaster(ADODataSet1, {{clientName, u"CoName"_s}});
    ADODataSet7 = addCursor(u"ADODataSet7"_s, u"select * from SellDetail"_s);
    ADODataSet7->setMaster(ADODataSet6,
                           {{u"OrderFormID"_s, u"OrderFormID"_s}, {clientName, clientName}});
    ADODataSet8 = addCursor(u"ADODataSet8"_s, u"select * from tb_client_rc where Rc_Type=1"_s);
    ADODataSet8->setMaster(ADODataSet1, {{clientName, u"CoName"_s}});
    ADODataSet9 = addCursor(u"ADODataSet9"_s, u"select * from ClientVisit"_s);
    ADODataSet10 = addCursor(u"ADODataSet10"_s, u"select * from ClientVisit"_s);
    ADODataSet11 = addCursor(u"ADODataSet11"_s, u"select * from 用户"_s);
    ADOTable1 = addCursor(u"ADOTable1"_s, u"select * from ZoneInfo_Sf"_s);
    ADODataSet3->setMaster(ADOTable1, {{u"Z_Sfid"_s, u"ID"_s}});
    LinkManList = addCursor(u"LinkManList"_s, u"select * from LinkMan"_s);
    SellList = addCursor(u"SellList"_s, u"select * from ProductSell"_s);
    Ado_DsRc = addCursor(u"Ado_DsRc"_s, u"select * from tb_client_rc where Rc_Type=1"_s);
    Ado_DsRc1 = addCursor(u"Ado_DsRc1"_s, u"select * from tb_client_rc"_s);
    LogData = addCursor(u"LogData"_s, u"select * from Log"_s);
    ADOSort = addCursor(u"ADOSort"_s, u"select * from Sort"_s);

    // A null Number, UnitPrice or Agio counts as 0 before money() computes the row's Money.
    ADODataSet7->addCalculatedColumn(
        Column::SellDetail::Money, [](const SharedCursor &c, const SharedCursor::Row &row) {
            auto number = [&](const QString &column) {
                const QVariant v = row.value(c.columnIndex(column));
                return v.isNull() ? 0.0 : v.toDouble();
            };
            using namespace Column::SellDetail;
            return QVariant(money(number(Number), number(UnitPrice), number(Agio)));
        });
}

// The first loop gives every cursor a plain refresh, and the three assignments after it replace
// that for ADODataSet1, ADODataSet5 and ADODataSet11 with versions that also record the old key
// values. In the reverse order those records would be lost.
void TDM1::attachBehaviours()
{
    // Every edit starts from the stored values of the row.
    for (SharedCursor *cursor : std::as_const(m_cursors))
        cursor->beforeEdit = [](SharedCursor &c) { c.refreshRow(); };
    ADODataSet1->beforeEdit = [this](SharedCursor &c) {
        c.refreshRow();
        OldClientID = c.value(u"ID"_s).toString();
        OldCoName = c.value(u"CoName"_s).toString();
    };
    ADODataSet5->beforeEdit = [this](SharedCursor &c) {
        c.refreshRow();
        OldProductID = c.value(u"ID"_s).toString();
        OldProductName = c.value(u"ProductName"_s).toString();
    };
    ADODataSet11->beforeEdit = [this](SharedCursor &c) {
        c.refreshRow();
        OldUserName = c.value(Column::Users::Name).toString();
    };

    // Save errors are reported by one handler, except on the plain lists.
    const QList<SharedCursor *> unreported{LinkManList, SellList, LogData, ADOSort};
    for (SharedCursor *cursor : std::as_const(m_cursors)) {
        if (unreported.contains(cursor))
            continue;
        // After the message, Abort is returned. ADOTable1PostError has already cancelled the edit
        // and reread the row.
        cursor->onPostError = [this](SharedCursor &c, const QString &error) {
            ADOTable1PostError(c, error);
            return SharedCursor::ErrorAction::Abort;
        };
    }

    // A value a bound field could not hand over is said at once, in the
    // words of a failed save; the pending row stays as typed.
    for (SharedCursor *cursor : std::as_const(m_cursors)) {
        connect(cursor, &SharedCursor::valueRefused, this,
                [](const QString &, const QString &message) {
                    MessageBoxes::show(MessageRequest{
                        u"错误"_s, postErrorText(message), MessageIcon::Warning, {MbOk}, false});
                });
    }

    // A closed cursor is left closed rather than opened as a side effect of another cursor's
    // change.
    auto requeryIfOpen = [](SharedCursor *c) {
        if (c->isOpen())
            c->requery();
    };
    // ADODataSet9 reads the same ClientVisit table, so it is reread after each save or delete on
    // ADODataSet4.
    connect(ADODataSet4, &SharedCursor::afterPost, this, [=, this] { requeryIfOpen(ADODataSet9); });
    connect(ADODataSet4, &SharedCursor::afterDelete, this,
            [=, this] { requeryIfOpen(ADODataSet9); });
    // Ado_DsRc1 holds every tb_client_rc row. After a delete there, the two cursors limited to
    // Rc_Type=1 are reread.
    connect(Ado_DsRc1, &SharedCursor::afterDelete, this, [=, this] {
        requeryIfOpen(Ado_DsRc);
        requeryIfOpen(ADODataSet8);
    });
    auto stampUser = [this](SharedCursor &c) { c.setValue(u"UserName"_s, m_currentUser); };
    ADODataSet8->afterInsertHook = stampUser;
    Ado_DsRc1->afterInsertHook = stampUser;

    connect(ADOTable1, &SharedCursor::afterScroll, this, &TDM1::UpdateAreaList);
    connect(ADOTable1, &SharedCursor::afterPost, this, &TDM1::UpdateAreaList);
}

// A linear search by name that returns the first match, or nullptr when none matches.
SharedCursor *TDM1::cursor(const QString &name) const
{
    for (SharedCursor *c : m_cursors) {
        if (c->name() == name)
            return c;
    }
    return nullptr;
}

// Each call returns a new query on the connection that is open at that moment.
QSqlQuery TDM1::ADOQuery1() const
{
    return QSqlQuery(m_database->connection());
}

QSqlQuery TDM1::ADO_bb() const
{
    return QSqlQuery(m_database->connection());
}

// Prepared queries are cached by their exact text. A failed prepare is not cached, so the next
// call tries again. The pointer stays valid until closeCursors clears the cache.
QSqlQuery *TDM1::preparedQuery(const QString &text, QString *error)
{
    if (const auto found = m_prepared.find(text); found != m_prepared.end())
        return found->second.get();
    auto query = std::make_unique<QSqlQuery>(m_database->connection());
    query->setForwardOnly(true);
    if (!query->prepare(text)) {
        *error = query->lastError().text();
        return nullptr;
    }
    return m_prepared.emplace(text, std::move(query)).first->second.get();
}

// Without a link file this is a first start: the default link is used, the database is created if
// missing, and the link is written only after the open succeeds. An existing file that is
// byte-for-byte the default link's content still allows creation, and any other content forbids
// it. On failure the user is told, the link file is opened on the desktop and DbConnectFailed is
// set.
bool TDM1::openConnection()
{
    const QString path =
        QDir(m_workingFolder).absoluteFilePath(QString::fromLatin1(DataLink::FileName));
    DataLink link = DataLink::defaultLink();
    // The embedded database is created only for the data link a first start
    // writes; any other link names a database that must exist already.
    Database::Create create = Database::Create::IfMissing;
    const bool firstStart = !QFileInfo::exists(path);
    bool ok = true;
    if (!firstStart) {
        QFile file(path);
        QByteArray content;
        if (file.open(QIODevice::ReadOnly)) {
            content = file.readAll();
            ok = DataLink::parse(content, &link, &m_connectError);
        } else {
            ok = false;
            m_connectError = u"%1: %2"_s.arg(path, file.errorString());
        }
        // The default link without its database is a first start that did
        // not finish (earlier versions wrote the link first): start it again.
        if (content != DataLink::defaultLink().toFileContent())
            create = Database::Create::Never;
    }
    if (ok)
        ok = m_database->open(link, m_workingFolder, create, &m_connectError);
    // The link is written last, so that it never names a database that is
    // not complete.
    if (ok && firstStart) {
        ok = link.writeFile(path, &m_connectError);
        // Without its link file on disk, the connection is closed again so nothing stays open that
        // a later start could not find.
        if (!ok)
            m_database->close();
    }
    if (ok)
        return true;
    qWarning("database connection failed: %s", qPrintable(m_connectError));
    ShowMsgBox(u"请先正确设置数据库连接！"_s, 0);
    DesktopShell::open(QUrl::fromLocalFile(path));
    DbConnectFailed = true;
    return false;
}

// Sort orders are set before the cursors open. ADODataSet9 and Ado_DsRc1 are not opened here. The
// first cursor that fails stops start-up with its error, and so does a failed load of the
// vocabulary cache. birthdaysRequested is emitted only after everything has loaded.
bool TDM1::DataModuleCreate()
{
    CityList.clear();
    if (!openConnection())
        return false;

    const QList<SharedCursor *> startup{ADODataSet1,  ADODataSet2, ADODataSet3, ADODataSet4,
                                        ADODataSet5,  ADODataSet6, ADODataSet7, ADODataSet8,
                                        ADODataSet10, ADOTable1,   LinkManList, SellList,
                                        ADODataSet11, Ado_DsRc,    LogData,     ADOSort};
    ADODataSet1->setSort({{u"ID"_s}, {u"CoName"_s}});
    LogData->setSort({{Column::LoginLog::Degree}});
    for (SharedCursor *c : startup) {
        if (!c->open()) {
            showStartupError(c->lastError());
            return false;
        }
    }
    QString error;
    const QString cachePath =
        QDir(m_workingFolder).absoluteFilePath(QString::fromLatin1(Vocabulary::CacheFileName));
    if (!TransformTable.load(cachePath, m_database->connection(), &error)) {
        showStartupError(error);
        return false;
    }
    LoadSortData();
    emit birthdaysRequested();
    return true;
}

void TDM1::DataModuleDestroy()
{
    CityList.clear();
    closeData();
}

void TDM1::closeCursors()
{
    for (SharedCursor *c : std::as_const(m_cursors))
        c->close();
    m_prepared.clear(); // before their connection goes
}

void TDM1::closeData()
{
    closeCursors();
    m_database->close();
}

// Reconnects from scratch. The link file is read again, the database must already exist, and the
// cursors open in order until the first failure. m_openError holds that failure, or stays empty on
// success. The user is asked to restart when reconnecting fails.
bool TDM1::Opendata()
{
    closeData();
    const QList<SharedCursor *> order{ADODataSet1, ADODataSet2,  ADODataSet3, ADODataSet4,
                                      ADODataSet5, ADODataSet6,  ADODataSet7, ADODataSet8,
                                      Ado_DsRc,    ADODataSet10, ADOTable1,   LinkManList,
                                      SellList,    ADODataSet11, LogData,     ADOSort};
    DataLink link;
    QString error;
    const QString path =
        QDir(m_workingFolder).absoluteFilePath(QString::fromLatin1(DataLink::FileName));
    bool ok = DataLink::readFile(path, &link, &error) &&
              m_database->open(link, m_workingFolder, Database::Create::Never, &error);
    ADODataSet1->setSort({{u"ID"_s}, {u"CoName"_s}});
    LogData->setSort({{Column::LoginLog::Degree}});
    for (qsizetype i = 0; ok && i < order.size(); ++i) {
        ok = order[i]->open();
        if (!ok)
            error = order[i]->lastError();
    }
    m_openError = error;
    if (!ok) {
        qWarning("reconnecting failed: %s", qPrintable(error));
        MessageBoxes::show(u"错误"_s, u"数据库打开出现意外失败，请重新启动应用程序。"_s,
                           MessageIcon::Critical);
        return false;
    }
    LoadSortData();
    emit dataReopened();
    return true;
}

// Held writes run in the order they were queued. The loop checks m_replacing again before each
// one, because a held write may begin a new replacement, and the rest then stays queued.
void TDM1::endReplacing()
{
    m_replacing = false;
    // Held work may be held again should a new replacement begin meanwhile.
    while (!m_held.isEmpty() && !m_replacing)
        m_held.takeFirst()();
}

// Runs write at once, or queues it until endReplacing while a replacement is in progress.
void TDM1::whenWritable(std::function<void()> write)
{
    if (m_replacing)
        m_held.append(std::move(write));
    else
        write();
}

void TDM1::showStartupError(const QString &error)
{
    MessageBoxes::show(u"Tavrel"_s, error, MessageIcon::Critical);
}

// The two fixed entries are always added, even when the query fails. column is placed into the SQL
// text, so only the two known column names are accepted, while listName is bound as a parameter.
void TDM1::AddClientTypeList(const QString &column, const QString &listName, QStringList *target)
{
    target->clear();
    *target << u"电话联系客户"_s << u"客户来电"_s;
    // Only the two columns of the category table may be named.
    if (column.compare(u"Sorts"_s, Qt::CaseInsensitive) != 0 &&
        column.compare(u"Items"_s, Qt::CaseInsensitive) != 0)
        return;
    QSqlQuery q = ADOQuery1();
    q.setForwardOnly(true);
    if (!q.prepare(u"Select * from Sort where %1 = :name"_s.arg(column)))
        return;
    q.bindValue(u":name"_s, listName);
    if (!q.exec())
        return;
    const int items = q.record().indexOf(u"Items"_s);
    while (q.next())
        *target << q.value(items).toString();
}

// Each of the four lists is stored under its own name, and a single signal is emitted after all
// four are loaded.
void TDM1::LoadSortData()
{
    for (const QString &list : {u"客户类型"_s, u"职务设置"_s, u"部门设置"_s, u"联系方式"_s}) {
        QStringList items;
        AddClientTypeList(u"Sorts"_s, list, &items);
        m_categoryLists.insert(list, items);
    }
    emit categoryListsChanged();
}

// ADOTable1 is opened if needed. A null province ID, or a failed query, leaves CityList empty, and
// cityListChanged is emitted in every case.
void TDM1::UpdateAreaList()
{
    CityList.clear();
    if (!ADOTable1->isOpen())
        ADOTable1->open();
    const QVariant province = ADOTable1->value(u"ID"_s);
    if (!province.isNull()) {
        QSqlQuery q = ADOQuery1();
        q.setForwardOnly(true);
        if (q.prepare(u"Select * from ZoneInfo_Cs where Z_Sfid=:PM"_s)) {
            q.bindValue(u":PM"_s, province.toInt());
            if (q.exec()) {
                const int city = q.record().indexOf(u"Z_csmc"_s);
                while (q.next())
                    CityList << q.value(city).toString();
            }
        }
    }
    emit cityListChanged(CityList);
}

// When the client is not found and ADODataSet1's statement has conditions, the statement is reset
// to all clients and the search runs again. With no conditions the client is absent, so the result
// is false. The record with the same Num is then located in target.
bool TDM1::GoToDataSet(SharedCursor *source, SharedCursor *target)
{
    const QVariant client = source->value(u"ClientName"_s);
    const QVariant num = source->value(u"Num"_s);
    if (!ADODataSet1->locate(u"CoName"_s, client)) {
        // The client list was narrowed to another client: show them all again.
        if (ADODataSet1->statementConditions().isEmpty())
            return false;
        ADODataSet1->close();
        ADODataSet1->setStatement(u"select * from ClientData"_s);
        if (!ADODataSet1->open() || !ADODataSet1->locate(u"CoName"_s, client))
            return false;
    }
    return target->locate(u"Num"_s, num);
}

// Closed cursors are skipped, and the first failed requery stops the loop with that cursor's
// error. ADODataSet9 and ADOSort are not refreshed here.
bool TDM1::refreshAll(QString *error)
{
    // Today's calls are not among them: they follow the day's own changes.
    const QList<SharedCursor *> order{ADODataSet1, ADODataSet2, ADODataSet3,  ADODataSet4,
                                      ADODataSet5, ADODataSet6, ADODataSet7,  ADODataSet8,
                                      Ado_DsRc,    Ado_DsRc1,   ADODataSet10, ADOTable1,
                                      LinkManList, SellList,    ADODataSet11, LogData};
    for (SharedCursor *c : order) {
        if (c->isOpen() && !c->requery()) {
            *error = c->lastError();
            return false;
        }
    }
    return true;
}

int TDM1::ShowMsgBox(const QString &text, int kind)
{
    return ::ShowMsgBox(text, kind);
}

// The message is a heading line, 41 dashes, two carriage returns and then the database's own text.
QString TDM1::postErrorText(const QString &databaseError)
{
    return u"您在对数据进行保存操作时，发生了如下错误：\r\n"_s + QString(41, u'-') + u"\r\r"_s +
           databaseError;
}

// Shared by every reporting cursor, not only ADOTable1. The pending edit is cancelled, and the row
// is then reread so it shows the stored values.
void TDM1::ADOTable1PostError(SharedCursor &cursor, const QString &error)
{
    MessageRequest box{u"错误"_s, postErrorText(error), MessageIcon::Warning, {MbOk}, false};
    MessageBoxes::show(box);
    cursor.cancel();
    cursor.refreshRow();
}
