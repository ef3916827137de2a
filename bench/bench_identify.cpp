// bench-identify FOLDER: how long naming a caller takes on the database of
// FOLDER (IdentifyCaller and LookupPhoneRegion together), for numbers that
// are stored and numbers that are not, beside the plain unindexed rule.

#include "data/dm1.h"
#include "percentile.h"
#include "telephony/calleridentity.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Numbers exactly as stored in random contacts' mobile and office columns
// and clients' telephone column.
QStringList storedNumbers(TDM1 &dm, int count)
{
    QRandomGenerator random(20261213);
    auto maxNum = [&](const QString &table) {
        QSqlQuery q = dm.ADOQuery1();
        q.exec(u"SELECT max(Num) FROM "_s + table);
        return q.next() ? q.value(0).toInt() : 0;
    };
    const int contacts = maxNum(u"LinkMan"_s), clients = maxNum(u"ClientData"_s);
    QStringList numbers;
    for (int tries = 0; numbers.size() < count && tries < count * 20; ++tries) {
        const int pick = int(random.bounded(3));
        const bool client = pick == 2;
        const QString column = client ? u"TEL"_s : (pick == 0 ? u"MobileTEL"_s : u"OfficeTEL"_s);
        QSqlQuery q = dm.ADOQuery1();
        q.prepare(u"SELECT %1 FROM %2 WHERE Num = ?"_s.arg(column, client ? u"ClientData"_s
                                                                          : u"LinkMan"_s));
        q.addBindValue(int(random.bounded(1, (client ? clients : contacts) + 1)));
        if (q.exec() && q.next() && CallerIdentity::hasDigit(q.value(0).toString()))
            numbers << q.value(0).toString();
    }
    return numbers;
}

// Random mobile and fixed-line numbers, none of them stored anywhere.
QStringList unknownNumbers(int count)
{
    QRandomGenerator random(1213);
    QStringList numbers;
    for (int i = 0; i < count; ++i) {
        if (i % 2)
            numbers << u"19%1"_s.arg(random.bounded(100000000, 999999999));
        else
            numbers
                << u"0%1%2"_s.arg(random.bounded(310, 999)).arg(random.bounded(1000000, 9999999));
    }
    return numbers;
}

QList<double> timings(TDM1 &dm, const QStringList &numbers, CallerIdentity::Search search)
{
    QList<double> us;
    for (const QString &number : numbers) {
        QElapsedTimer t;
        t.start();
        CallerIdentity::Caller caller;
        CallerIdentity::IdentifyCaller(dm, number, &caller, search);
        CallerIdentity::LookupPhoneRegion(dm, number);
        us << double(t.nsecsElapsed()) / 1000.0;
    }
    return us;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-identify FOLDER\n");
        return 2;
    }
    TDM1 dm(QString::fromLocal8Bit(argv[1]));
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dm.connectError()));
        return 1;
    }
    const QStringList hits = storedNumbers(dm, 1000);
    const QStringList misses = unknownNumbers(1000);
    timings(dm, hits.mid(0, 50), CallerIdentity::Search::Indexed); // the caches warm
    const QList<double> hit = timings(dm, hits, CallerIdentity::Search::Indexed);
    const QList<double> miss = timings(dm, misses, CallerIdentity::Search::Indexed);
    // The plain rule reads every row: a few numbers tell its speed.
    const QList<double> scan =
        timings(dm, hits.mid(0, 5) + misses.mid(0, 5), CallerIdentity::Search::Scan);
    std::printf("identify_hit_median_us %.0f\n", percentile(hit, 0.5));
    std::printf("identify_hit_p99_us %.0f\n", percentile(hit, 0.99));
    std::printf("identify_miss_median_us %.0f\n", percentile(miss, 0.5));
    std::printf("identify_miss_p99_us %.0f\n", percentile(miss, 0.99));
    std::printf("like_scan_median_us %.0f\n", percentile(scan, 0.5));
    return 0;
}
