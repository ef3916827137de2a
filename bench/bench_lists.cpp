// bench-lists: times what a user does every day in the two largest lists,
// the visit list and the contact list, through the data module's own
// cursors on the database of a working folder. Each figure is the median
// of several runs, in milliseconds, one "name value" line each.
//
//   bench-lists FOLDER

#include "data/backgroundqueries.h"
#include "data/dm1.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>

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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
    return 0;
}
