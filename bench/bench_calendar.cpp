// bench-calendar: times the work scheduler's calendar on the database of a
// working folder. A user of its own gets 50,000 entries over ten years,
// 5,000 of them recurring series (daily up to 30 times, weekly on one to
// three days until a day within a year, monthly and yearly without end);
// then a week, several weeks in rows and a year are read, laid out and
// drawn as the calendar shows them, each at many places of the ten years.
// Medians, one "name value" line each: week_view_ms, month_view_ms,
// year_view_ms. The user's entries are deleted again.
//
//   bench-calendar FOLDER

#include "benchfolder.h"
#include "figures.h"

#include "data/dm1.h"
#include "data/sqlengine.h"
#include "data/transaction.h"
#include "scheduling/calendarstore.h"
#include "scheduling/calendarview.h"
#include "scheduling/recurrence.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int Entries = 50000;
constexpr int Series = 5000;
constexpr int Runs = 25;
const QDate FirstDay(2021, 1, 1);
constexpr int Days = 3652; // ten years

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values[values.size() / 2];
}

bool removeEntries(TDM1 &dm, const QString &pattern)
{
    QSqlQuery q = dm.ADOQuery1();
    q.prepare(u"DELETE FROM tb_Client_rc WHERE UserName LIKE ?"_s);
    q.addBindValue(pattern);
    if (!q.exec()) {
        std::fprintf(stderr, "the entries were not deleted: %s\n",
                     qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

// What earlier runs left behind when they were stopped; a run still going
// keeps its entries.
bool removeLeftovers(TDM1 &dm, const QString &prefix)
{
    QSqlQuery q = dm.ADOQuery1();
    q.prepare(u"SELECT DISTINCT UserName FROM tb_Client_rc WHERE UserName LIKE ?"_s);
    q.addBindValue(prefix + u"%"_s);
    if (!q.exec())
        return false;
    QStringList gone;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!QFileInfo::exists(u"/proc/"_s + name.mid(prefix.size())))
            gone << name;
    }
    return std::all_of(gone.begin(), gone.end(),
                       [&](const QString &name) { return removeEntries(dm, name); });
}

CalendarEvent makeEntry(QRandomGenerator &random, int n)
{
    CalendarEvent e;
    e.caption = u"日程 %1"_s.arg(n);
    const QDate day = FirstDay.addDays(random.bounded(Days));
    e.start = QDateTime(day, QTime(7 + random.bounded(12), 15 * random.bounded(4)));
    e.finish = e.start.addSecs(60 * (30 + 15 * random.bounded(12)));
    e.labelColor = random.bounded(4) == 0 ? 8689404 : -1;
    if (n % 20 == 0) {
        e.options = CalendarEvent::AllDay;
        e.start = day.startOfDay();
        e.finish = day.addDays(1 + random.bounded(3)).startOfDay();
    }
    if (n >= Series)
        return e;
    Recurrence::Pattern p;
    switch (n % 4) {
    case 0:
        p.frequency = Recurrence::Daily;
        p.count = 2 + random.bounded(29);
        break;
    case 1:
        p.frequency = Recurrence::Weekly;
        for (int days = 1 + random.bounded(3); p.weekDays.size() < days;) {
            const int d = 1 + random.bounded(7);
            if (!p.weekDays.contains(d))
                p.weekDays << d;
        }
        p.until = e.start.date().addDays(7 + random.bounded(358));
        break;
    case 2:
        p.frequency = Recurrence::Monthly;
        break;
    default:
        p.frequency = Recurrence::Yearly;
    }
    e.type = CalendarEvent::Series;
    e.recurrenceInfo = Recurrence::fromPattern(p).toInfo();
    return e;
}

bool addEntries(TDM1 &dm, const QString &user)
{
    QRandomGenerator random(20261213);
    Transaction transaction(dm.database().connection());
    QSqlQuery q = dm.ADOQuery1();
    q.prepare(u"INSERT INTO tb_Client_rc (Rc_Type, UserName, Type, Caption, Start, Finish, "
              "ActualStart, ActualFinish, Options, LabelColor, State, RecurrenceInfo) VALUES "
              "(NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, 2, ?)"_s);
    for (int n = 0; n < Entries; ++n) {
        const CalendarEvent e = makeEntry(random, n);
        const QDateTime end = CalendarStore::spanEnd(e);
        q.addBindValue(user);
        q.addBindValue(e.type);
        q.addBindValue(e.caption);
        q.addBindValue(toDbValue(e.start));
        q.addBindValue(toDbValue(e.finish));
        q.addBindValue(toDbValue(e.start));
        q.addBindValue(end.isValid() ? toDbValue(end) : QVariant(QMetaType(QMetaType::QString)));
        q.addBindValue(e.options);
        q.addBindValue(e.labelColor < 0 ? QVariant(QMetaType(QMetaType::Int)) : e.labelColor);
        q.addBindValue(e.recurrenceInfo.isEmpty() ? QVariant(QMetaType(QMetaType::QString))
                                                  : QVariant(e.recurrenceInfo));
        if (!q.exec()) {
            std::fprintf(stderr, "an entry was not stored: %s\n", qPrintable(q.lastError().text()));
            return false;
        }
    }
    if (!transaction.commit())
        return false;
    QSqlQuery analyze = dm.ADOQuery1();
    analyze.exec(u"ANALYZE tb_Client_rc"_s);
    return true;
}

// Shows the view's days around each place in turn and draws them.
double timeView(CalendarView &view, CalendarView::Mode mode, int stepDays)
{
    view.setMode(mode);
    QImage canvas(view.size(), QImage::Format_ARGB32_Premultiplied);
    QList<double> times;
    for (int run = 0; run < Runs; ++run) {
        const QDate day = FirstDay.addDays(180 + (run * stepDays) % (Days - 360));
        QElapsedTimer timer;
        timer.start();
        view.selectDays(day, day);
        QPainter painter(&canvas);
        view.render(&painter);
        painter.end();
        times << double(timer.nsecsElapsed()) / 1e6;
    }
    return median(times);
}

} // namespace

int main(int argc, char *argv[])
{
    prepareBenchmark();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    if (!readFolderArgument(app, parser, "bench-calendar FOLDER"))
        return 2;
    const std::unique_ptr<TDM1> module = openDataModule(parser.positionalArguments().first());
    if (!module)
        return 1;
    TDM1 &dm = *module;
    const QString prefix = u"bench-calendar-"_s;
    const QString user = prefix + QString::number(QCoreApplication::applicationPid());
    dm.setCurrentUserName(user);
    if (!removeLeftovers(dm, prefix) || !addEntries(dm, user))
        return 1;

    CalendarStore store(dm);
    CalendarView view;
    view.setStore(&store);
    view.setMondayFirst(true);
    view.resize(1000, 700);
    view.show();
    QObject::connect(&view, &CalendarView::loadFailed, [](const QString &error) {
        std::fprintf(stderr, "the calendar did not read: %s\n", qPrintable(error));
    });
    printFigure("week_view_ms", timeView(view, CalendarView::Mode::Week, 137));
    printFigure("month_view_ms", timeView(view, CalendarView::Mode::MultiWeek, 137));
    printFigure("year_view_ms", timeView(view, CalendarView::Mode::Year, 137));
    return removeEntries(dm, user) ? 0 : 1;
}
