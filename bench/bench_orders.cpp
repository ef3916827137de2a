// bench-orders: times the sales work on the database of a working folder:
// a new order number with every order stored (autonumber_ms), the product
// sales statistic over all products and order lines (stat_product_sell_ms),
// a search of the visits on two conditions up to its first page
// (search_ms), and with --seats N --orders M, N processes storing M orders each on one
// day at once through the order editor's save, then how many were saved and
// whether any number was given twice. Medians of several runs, one
// "name value" line each. The orders made are deleted again.
//
//   bench-orders FOLDER [--seats N --orders M]

#include "data/columns.h"
#include "data/dm1.h"
#include "figures.h"
#include "sales/salesrecords.h"
#include "search/searchquery.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int NumberRuns = 21;
constexpr int StatisticRuns = 3;
constexpr int SearchRuns = 5;
constexpr int PageRows = 100;
// A day no real order has: the orders made here are told by it.
const QDate BenchDay(2090, 1, 1);

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

double elapsedMs(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

QString dayPattern(const QDate &day)
{
    return u"XS"_s + day.toString(u"yyyyMMdd"_s) + u"%"_s;
}

bool deleteBenchOrders(TDM1 &dm, const QDate &day)
{
    QSqlQuery q = dm.ADOQuery1();
    q.prepare(u"DELETE FROM ProductSell WHERE OrderFormID LIKE ?"_s);
    q.addBindValue(dayPattern(day));
    return q.exec();
}

// One order as the client list makes it and the order editor saves it.
bool saveOneOrder(TDM1 &dm, const QString &client, const QDate &day, QString *error)
{
    QString number;
    if (SalesRecords::createOrder(dm, client, day, &number, error) !=
        SalesRecords::NewOrder::Created)
        return false;
    SharedCursor *orders = dm.ADODataSet6;
    if (!orders->requery() || !orders->locate(Column::ProductSell::OrderFormID, number) ||
        !orders->edit() || !orders->setValue(Column::ProductSell::SellDate, day.startOfDay()) ||
        !orders->setValue(Column::ProductSell::Operator, dm.currentUserName()) || !orders->post()) {
        *error = orders->lastError();
        return false;
    }
    return true;
}

int seat(TDM1 &dm, int orders)
{
    const QString client = dm.ADODataSet1->value(u"CoName"_s).toString();
    int saved = 0;
    for (int i = 0; i < orders; ++i) {
        QString error;
        if (saveOneOrder(dm, client, BenchDay, &error))
            ++saved;
        else
            std::fprintf(stderr, "seat: order not saved: %s\n", qPrintable(error));
    }
    std::printf("%d\n", saved);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(u"folder"_s, u"The working folder holding Connect.udl."_s);
    const QCommandLineOption seats(u"seats"_s, u"Workstations storing orders at once."_s, u"N"_s);
    const QCommandLineOption orders(u"orders"_s, u"Orders each stores."_s, u"M"_s, u"400"_s);
    const QCommandLineOption worker(u"seat"_s, u"Run as one workstation."_s);
    parser.addOptions({seats, orders, worker});
    parser.addHelpOption();
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "usage: bench-orders FOLDER [--seats N --orders M]\n");
        return 2;
    }
    const QString folder = parser.positionalArguments().first();
    TDM1 dm(folder);
    dm.setCurrentUserName(u"bench"_s);
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dm.connectError()));
        return 1;
    }
    DM1 = &dm;
    if (parser.isSet(worker))
        return seat(dm, parser.value(orders).toInt());

    const QString client = dm.ADODataSet1->value(u"CoName"_s).toString();
    QString error;
    deleteBenchOrders(dm, BenchDay);

    QList<double> numbers;
    for (int run = 0; run < NumberRuns; ++run) {
        QString number;
        QElapsedTimer timer;
        timer.start();
        const auto made = SalesRecords::createOrder(dm, client, BenchDay, &number, &error);
        numbers << elapsedMs(timer);
        if (made != SalesRecords::NewOrder::Created)
            std::fprintf(stderr, "warning: no order made: %s\n", qPrintable(error));
    }
    printFigure("autonumber_ms", median(numbers));
    deleteBenchOrders(dm, BenchDay);

    QList<double> statistics;
    for (int run = 0; run < StatisticRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (!SalesRecords::StatProductSell(dm, &error))
            std::fprintf(stderr, "warning: statistic failed: %s\n", qPrintable(error));
        statistics << elapsedMs(timer);
    }
    printFigure("stat_product_sell_ms", median(statistics));

    // The visits whose subject holds a word of one in seven, by one member
    // of the staff: the search window's module 1.
    const SearchQuery search(1, SearchQuery::Join::And,
                             {{u"主题"_s, SearchQuery::Like, u"报价"_s},
                              {u"我方人员"_s, SearchQuery::Equal, u"李娜"_s}});
    QList<double> searches;
    for (int run = 0; run < SearchRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (search.run(dm, &error) != SearchQuery::Outcome::Found)
            std::fprintf(stderr, "warning: the search found nothing: %s\n", qPrintable(error));
        SharedCursor *visits = dm.ADODataSet10;
        for (int row = 0; row < PageRows && visits->ensureKnown(row); ++row)
            visits->valueAt(row, u"Motif"_s);
        searches << elapsedMs(timer);
    }
    printFigure("search_ms", median(searches));

    if (parser.isSet(seats)) {
        const int n = parser.value(seats).toInt();
        QList<QProcess *> workers;
        for (int i = 0; i < n; ++i) {
            auto *p = new QProcess(&app);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {folder, u"--seat"_s, u"--orders"_s, parser.value(orders)});
            workers << p;
        }
        for (QProcess *p : std::as_const(workers))
            p->waitForFinished(-1);
        QSqlQuery q = dm.ADOQuery1();
        q.prepare(u"SELECT count(*), count(DISTINCT OrderFormID) FROM ProductSell "
                  "WHERE OrderFormID LIKE ?"_s);
        q.addBindValue(dayPattern(BenchDay));
        if (!q.exec() || !q.next()) {
            std::fprintf(stderr, "the orders could not be counted\n");
            return 1;
        }
        std::printf("orders_saved %d\n", q.value(0).toInt());
        std::printf("duplicate_order_numbers %d\n", q.value(0).toInt() - q.value(1).toInt());
        deleteBenchOrders(dm, BenchDay);
    }
    return 0;
}
