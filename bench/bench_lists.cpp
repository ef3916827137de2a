// bench-lists: times what a user does every day in the two largest lists,
// the visit list and the contact list, through the data module's own
// cursors on the database of a working folder, and in the client list
// window: opening it, focusing one client, and deleting and renaming a
// client with everything that links to it. Each figure is the median of
// several runs, in milliseconds, one "name value" line each.
//
//   bench-lists FOLDER

#include "customers/clientfocus.h"
#include "customers/clientlistform.h"
#include "customers/clientrecords.h"
#include "data/backgroundqueries.h"
#include "data/dm1.h"
#include "data/transaction.h"
#include "widgets/datagrid.h"
#include "widgets/listwindow.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

constexpr int Runs = 5;
constexpr int PageRows = 100;

struct ListCase
{
    QString prefix;
    SharedCursor *cursor;
    SortKey locateOrder;    // the order in which a key near the end is located
    QString indexedSort;    // a column an index serves
    QString frequentPart;   // two characters found in at least 1 % of remarks
    QString absentPart;     // three characters found in none
    QStringList sumColumns; // summed in the footer
    QString groupColumn;    // a column to group the list by
    // Fills a new row with what its editor would.
    std::function<void(SharedCursor &, int run)> fillNewRow;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void print(const QString &name, double ms)
{
    std::printf("%s %.1f\n", qPrintable(name), ms);
    std::fflush(stdout);
}

void warnUnless(bool ok, const ListCase &c, const char *what)
{
    if (!ok)
        std::fprintf(stderr, "warning: %s %s failed: %s\n", qPrintable(c.prefix), what,
                     qPrintable(c.cursor->lastError()));
}

// Reads the first rows as a grid shows them.
int readPage(SharedCursor &cursor, int from)
{
    int seen = 0;
    for (int row = from; row < from + PageRows && row < cursor.rowCount(); ++row)
        seen += cursor.index(row, 0).data().isValid() ? 1 : 0;
    return seen;
}

void reset(SharedCursor &cursor)
{
    cursor.setFilter({});
    cursor.setSort({});
}

void measureEdits(const ListCase &c)
{
    SharedCursor &cursor = *c.cursor;
    reset(cursor);
    QList<double> editStart, post, appendPost;
    QList<QPair<QVariant, QVariant>> touched; // key, remark before
    QVariantList added;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        cursor.requery();
        warnUnless(cursor.last() && cursor.setCurrentRow(cursor.currentRow() - 10 - run), c,
                   "moving near the end");
        touched.append({cursor.keyValue(), cursor.value(u"Remark"_s)});
        timer.start();
        warnUnless(cursor.edit(), c, "edit");
        editStart << elapsedMs(timer);
        cursor.setValue(u"Remark"_s, u"bench-lists 改 %1"_s.arg(run));
        timer.start();
        warnUnless(cursor.post(), c, "post");
        post << elapsedMs(timer);
    }
    for (int run = 0; run < Runs; ++run) {
        timer.start();
        warnUnless(cursor.append(), c, "append");
        c.fillNewRow(cursor, run);
        warnUnless(cursor.post(), c, "post of a new row");
        appendPost << elapsedMs(timer);
        added << cursor.keyValue();
    }
    print(c.prefix + u"edit_start_ms"_s, median(editStart));
    print(c.prefix + u"post_ms"_s, median(post));
    print(c.prefix + u"append_post_ms"_s, median(appendPost));

    // Leave the data as it was.
    for (const QVariant &key : std::as_const(added))
        warnUnless(cursor.locateKey(key) && cursor.remove(), c, "removing a new row");
    for (const auto &[key, remark] : std::as_const(touched)) {
        warnUnless(cursor.locateKey(key) && cursor.setValue(u"Remark"_s, remark) && cursor.post(),
                   c, "restoring a remark");
    }
}

void measureLocate(const ListCase &c)
{
    SharedCursor &cursor = *c.cursor;
    reset(cursor);
    cursor.setSort({c.locateOrder});
    warnUnless(cursor.last() && cursor.setCurrentRow(cursor.currentRow() - 50), c,
               "finding a key near the end");
    const QVariant key = cursor.keyValue();
    const int place = cursor.currentRow();
    QList<double> locate;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        cursor.requery(); // nothing read beyond the first block
        timer.start();
        const bool found = cursor.locateKey(key);
        locate << elapsedMs(timer);
        warnUnless(found && cursor.currentRow() == place, c, "locate");
    }
    print(c.prefix + u"locate_ms"_s, median(locate));
}

void measureLastPage(const ListCase &c)
{
    SharedCursor &cursor = *c.cursor;
    reset(cursor);
    QList<double> lastPage;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        cursor.requery();
        timer.start();
        const bool ok = cursor.last();
        const int seen = readPage(cursor, cursor.rowCount() - PageRows);
        lastPage << elapsedMs(timer);
        warnUnless(ok && seen == PageRows, c, "reading the last page");
    }
    print(c.prefix + u"last_page_ms"_s, median(lastPage));
}

// Times a change of the cursor's order or filter up to its first page.
void measureChange(const ListCase &c, const QString &name,
                   const std::function<bool(SharedCursor &)> &change, int expectedRows)
{
    SharedCursor &cursor = *c.cursor;
    QList<double> times;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        reset(cursor);
        timer.start();
        const bool ok = change(cursor);
        const int seen = readPage(cursor, 0);
        times << elapsedMs(timer);
        warnUnless(ok && seen == expectedRows, c, qPrintable(name));
    }
    print(c.prefix + name, median(times));
}

// Times a statement over every row of the list on the background
// connection, as the footer and the grouping ask it: ui_ms is what the
// asking thread spends, ms the time until the answer is back.
void measureBackground(const ListCase &c, const QString &name,
                       const std::function<BoundSql(SharedCursor &)> &statement)
{
    SharedCursor &cursor = *c.cursor;
    reset(cursor);
    QList<double> asking, answered;
    QElapsedTimer timer;
    for (int run = 0; run < Runs; ++run) {
        QEventLoop loop;
        bool ok = false;
        timer.start();
        BackgroundQueries::instance()->run(
            cursor.connection().connectionName(), statement(cursor), &loop,
            [&](const BackgroundQueries::Rows &rows, const QString &error) {
                ok = error.isEmpty() && !rows.isEmpty();
                loop.quit();
            });
        asking << elapsedMs(timer);
        loop.exec();
        answered << elapsedMs(timer);
        warnUnless(ok, c, qPrintable(name));
    }
    print(c.prefix + name + u"_ui_ms"_s, median(asking));
    print(c.prefix + name + u"_ms"_s, median(answered));
}

void measure(const ListCase &c)
{
    measureEdits(c);
    measureLocate(c);
    measureLastPage(c);
    measureChange(
        c, u"sort_indexed_ms"_s,
        [&](SharedCursor &cursor) { return cursor.setSort({{c.indexedSort}}); }, PageRows);
    measureChange(
        c, u"sort_unindexed_ms"_s,
        [](SharedCursor &cursor) { return cursor.setSort({{u"Remark"_s}}); }, PageRows);
    measureChange(
        c, u"filter_like_first_page_ms"_s,
        [&](SharedCursor &cursor) {
            return cursor.setFilter(
                {{u"Remark"_s, FilterOp::Like, u"%"_s + c.frequentPart + u"%"_s}});
        },
        PageRows);
    measureChange(
        c, u"filter_like_absent_ms"_s,
        [&](SharedCursor &cursor) {
            return cursor.setFilter(
                {{u"Remark"_s, FilterOp::Like, u"%"_s + c.absentPart + u"%"_s}});
        },
        0);
    measureBackground(c, u"footer_count_sum"_s,
                      [&](SharedCursor &cursor) { return cursor.summaryStatement(c.sumColumns); });
    measureBackground(c, u"groups"_s, [&](SharedCursor &cursor) {
        return cursor.groupStatement(c.groupColumn, Qt::AscendingOrder);
    });
    reset(*c.cursor);
}

// Counts the paint events of the widgets it watches.
class PaintWatch : public QObject
{
public:
    void watch(QWidget *widget) { widget->installEventFilter(this); }
    void reset() { m_painted.clear(); }
    // Turns the event loop until every watched widget painted since reset().
    bool wait(const QList<QWidget *> &widgets)
    {
        QElapsedTimer limit;
        limit.start();
        auto done = [&] {
            for (QWidget *w : widgets) {
                if (!m_painted.contains(w))
                    return false;
            }
            return true;
        };
        while (!done() && limit.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        return done();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_painted.insert(watched);
        return false;
    }

private:
    QSet<QObject *> m_painted;
};

void warnUnless(bool ok, const char *what, const QString &detail = {})
{
    if (!ok)
        std::fprintf(stderr, "warning: %s failed %s\n", what, qPrintable(detail));
}

QWidget *gridViewport(ListWindow *list)
{
    return list->dataGrid()->grid()->viewport();
}

// A contact at about the given place of the contact table: its key, its
// client and its name.
struct Contact
{
    QString num, client, name;
};

Contact contactNear(TDM1 &dm, qint64 num)
{
    QSqlQuery q = dm.ADOQuery1();
    q.prepare(u"SELECT Num, ClientName, LinkManID FROM LinkMan WHERE Num >= ? ORDER BY Num"_s);
    q.addBindValue(num);
    if (!q.exec() || !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
}

// The client list window as the main window opens it (the data module's
// cursors open as start-up left them) until the first page of the clients
// and of the current client's contacts is painted; then the focus on one
// client from a call, with the window shown.
void measureClientWindow(TDM1 &dm)
{
    QList<double> open, focus;
    QElapsedTimer timer;
    PaintWatch paints;
    for (int run = 0; run < Runs; ++run) {
        paints.reset();
        timer.start();
        auto *form = new TClientListForm;
        paints.watch(gridViewport(form->clients));
        paints.watch(gridViewport(form->contacts));
        form->resize(1000, 700);
        form->show();
        const bool painted =
            paints.wait({gridViewport(form->clients), gridViewport(form->contacts)});
        open << elapsedMs(timer);
        warnUnless(painted && form->clients->dataGrid()->grid()->model()->rowCount() >= PageRows,
                   "painting the client list");
        delete form;
        QCoreApplication::processEvents();
    }
    print(u"client_list_open_ms"_s, median(open));

    TClientListForm form;
    paints.watch(gridViewport(form.clients));
    form.resize(1000, 700);
    form.show();
    paints.wait({gridViewport(form.clients)});
    const qint64 contacts = dm.LinkManList->totalCount();
    for (int run = 0; run < Runs; ++run) {
        const Contact c = contactNear(dm, contacts / (Runs + 1) * (run + 1));
        paints.reset();
        timer.start();
        form.FocusClientRecord(c.client, c.num, c.name, true, QString());
        const bool painted = paints.wait({gridViewport(form.clients)});
        focus << elapsedMs(timer);
        warnUnless(painted && dm.ADODataSet1->rowCount() == 1 &&
                       dm.ADODataSet2->value(u"Num"_s).toString() == c.num,
                   "focusing a client", c.client);
    }
    print(u"focus_client_ms"_s, median(focus));
    warnUnless(ClientFocus::showAllClients(dm), "showing all clients again");
}

// Adds a client with 50 contacts and 500 visits, in one transaction.
bool addClientWithRows(TDM1 &dm, const QString &id, const QString &name)
{
    Transaction transaction(dm.database().connection());
    QSqlQuery q = dm.ADOQuery1();
    bool ok = q.prepare(u"INSERT INTO ClientData (ID, CoName) VALUES (?, ?)"_s);
    q.addBindValue(id);
    q.addBindValue(name);
    ok = ok && q.exec();
    ok = ok && q.prepare(u"INSERT INTO LinkMan (ClientName, LinkManID, Duty) VALUES (?, ?, ?)"_s);
    for (int i = 0; ok && i < 50; ++i) {
        q.addBindValue(name);
        q.addBindValue(u"联系人%1"_s.arg(i));
        q.addBindValue(u"经理"_s);
        ok = q.exec();
    }
    ok = ok && q.prepare(u"INSERT INTO ClientVisit (ClientName, Dates, Motif, Remark) "
                         "VALUES (?, ?, ?, ?)"_s);
    const QDateTime first(QDate(2020, 1, 1), QTime(9, 0));
    for (int i = 0; ok && i < 500; ++i) {
        q.addBindValue(name);
        q.addBindValue(toDbValue(first.addSecs(i * 3600LL * 7)));
        q.addBindValue(u"回访"_s);
        q.addBindValue(u"bench-lists 删除"_s);
        ok = q.exec();
    }
    if (!ok)
        std::fprintf(stderr, "warning: adding %s: %s\n", qPrintable(name),
                     qPrintable(q.lastError().text()));
    return ok && transaction.commit();
}

// A client with rows in all five tables that link to a client by name:
// the client of one of the first orders, each looked up by its indexes.
QString clientWithAllRows(TDM1 &dm)
{
    QList<QPair<QVariant, QVariant>> orders; // read whole: one statement at a time on a server
    {
        QSqlQuery q = dm.ADOQuery1();
        q.setForwardOnly(true);
        if (!q.exec(u"SELECT OrderFormID, ClientName FROM ProductSell ORDER BY Num LIMIT 100"_s))
            return {};
        while (q.next())
            orders.append({q.value(0), q.value(1)});
    }
    QSqlQuery check = dm.ADOQuery1();
    check.prepare(u"SELECT 1 FROM ClientData c WHERE c.CoName = :c "
                  "AND EXISTS (SELECT 1 FROM SellDetail d WHERE d.OrderFormID = :o "
                  "AND d.ClientName = :c) "
                  "AND EXISTS (SELECT 1 FROM tb_Client_rc r WHERE r.ClientName = :c) "
                  "AND EXISTS (SELECT 1 FROM LinkMan l WHERE l.ClientName = :c) "
                  "AND EXISTS (SELECT 1 FROM ClientVisit v WHERE v.ClientName = :c)"_s);
    for (const auto &[order, client] : std::as_const(orders)) {
        check.bindValue(u":o"_s, order);
        check.bindValue(u":c"_s, client);
        if (check.exec() && check.next())
            return client.toString();
    }
    return {};
}

// Removes what is left of a client the bench made, should its delete fail.
void removeClient(TDM1 &dm, const QString &name)
{
    QString error;
    for (const QString &table : ClientRecords::linkedTables())
        ClientRecords::ClearData(dm, table, u"ClientName"_s, name, &error);
    ClientRecords::ClearData(dm, u"ClientData"_s, u"CoName"_s, name, &error);
}

// Makes the client of that name current in the whole client list; false
// (and nothing current that could be mistaken for it) when it is not there.
bool locateClient(TDM1 &dm, const QString &name)
{
    SharedCursor &clients = *dm.ADODataSet1;
    return clients.locate(u"CoName"_s, name) && clients.value(u"CoName"_s).toString() == name;
}

bool renameClient(TDM1 &dm, const QString &from, const QString &to, QString *error)
{
    SharedCursor &clients = *dm.ADODataSet1;
    if (!locateClient(dm, from) || !clients.edit() || !clients.setValue(u"CoName"_s, to)) {
        *error = clients.lastError();
        return false;
    }
    return ClientRecords::renameAndSave(dm, dm.OldCoName, to, error);
}

// The delete of a client with 50 contacts and 500 visits, each made for
// its run beforehand, and the rename of a client with rows in every linked
// table (renamed back after each run), from the whole client list.
void measureClientCascades(TDM1 &dm)
{
    SharedCursor &clients = *dm.ADODataSet1;
    QList<double> removal, rename;
    QElapsedTimer timer;
    const QString tag = QString::number(QCoreApplication::applicationPid());
    for (int run = 0; run < Runs; ++run) {
        const QString name = u"bench-lists 删除 %1-%2"_s.arg(tag).arg(run);
        // The list read again shows the new client, as the refresh button does.
        if (!addClientWithRows(dm, u"CZ%1-%2"_s.arg(tag).arg(run), name) || !clients.requery() ||
            !locateClient(dm, name)) {
            warnUnless(false, "preparing a client to delete", clients.lastError());
            removeClient(dm, name);
            continue;
        }
        QString error;
        timer.start();
        const bool deleted = ClientRecords::deleteCurrentClient(dm, &error);
        removal << elapsedMs(timer);
        warnUnless(deleted, "deleting a client", error);
        if (!deleted)
            removeClient(dm, name);
    }
    print(u"client_delete_ms"_s, median(removal));

    const QString name = clientWithAllRows(dm);
    warnUnless(!name.isEmpty(), "finding a client with rows in every table");
    for (int run = 0; run < Runs && !name.isEmpty(); ++run) {
        const QString renamed = name + u" 改"_s;
        if (!locateClient(dm, name) || !clients.edit() || !clients.setValue(u"CoName"_s, renamed)) {
            warnUnless(false, "beginning a rename", clients.lastError());
            break;
        }
        QString error;
        timer.start();
        const bool done = ClientRecords::renameAndSave(dm, dm.OldCoName, renamed, &error);
        rename << elapsedMs(timer);
        warnUnless(done, "renaming a client", error);
        warnUnless(!done || renameClient(dm, renamed, name, &error), "renaming a client back",
                   error);
    }
    print(u"rename_cascade_ms"_s, median(rename));
}

} // namespace

int main(int argc, char *argv[])
{
    // The client list window is shown off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-lists FOLDER\n");
        return 2;
    }
    TDM1 dm(QString::fromLocal8Bit(argv[1]));
    dm.setCurrentUserName(u"bench"_s);
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dm.connectError()));
        return 1;
    }
    DM1 = &dm;
    const QString client = dm.ADODataSet1->value(u"CoName"_s).toString();

    const ListCase visits{u"visits_"_s,
                          dm.ADODataSet10,
                          {u"Dates"_s, Qt::DescendingOrder},
                          u"Dates"_s,
                          u"报价"_s,
                          u"zqx"_s,
                          {u"PhoneTime"_s},
                          u"Personnel"_s,
                          [&](SharedCursor &c, int run) {
                              c.setValue(u"Dates"_s, QDateTime::currentDateTime());
                              c.setValue(u"ClientName"_s, client);
                              c.setValue(u"Motif"_s, u"回访"_s);
                              c.setValue(u"Remark"_s, u"bench-lists 新 %1"_s.arg(run));
                          }};
    const ListCase contacts{u"contacts_"_s,
                            dm.LinkManList,
                            {u"LinkManID"_s, Qt::AscendingOrder},
                            u"LinkManID"_s,
                            u"采购"_s,
                            u"zqx"_s,
                            {},
                            u"Duty"_s,
                            [&](SharedCursor &c, int run) {
                                c.setValue(u"ClientName"_s, client);
                                c.setValue(u"LinkManID"_s, u"测试%1"_s.arg(run));
                            }};
    measure(visits);
    measure(contacts);
    measureClientWindow(dm);
    measureClientCascades(dm);
    return 0;
}
