// bench-startup: opens the data module on the database of a working folder
// and prints how long that took, how soon the first page of the visit list
// is there, and the memory the process holds afterwards.
//
//   bench-startup FOLDER

#include "data/dm1.h"
#include "data/reminderqueries.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

using namespace Qt::StringLiterals;

static long residentMegabytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong() / 1024;
    }
    return -1;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench-startup FOLDER\n");
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    TDM1 dm(QString::fromLocal8Bit(argv[1]));
    // Creation ends with today's birthdays, as the main window asks for them.
    int birthdays = 0;
    QObject::connect(&dm, &TDM1::birthdaysRequested, &dm, [&] {
        QList<ReminderQueries::BirthdayContact> contacts;
        ReminderQueries::contactsWithBirthday(dm, QDate::currentDate(), &contacts);
        birthdays = int(contacts.size());
    });
    if (!dm.DataModuleCreate()) {
        std::fprintf(stderr, "the data module did not open: %s\n", qPrintable(dm.connectError()));
        return 1;
    }
    const qint64 openMs = timer.elapsed();

    // The visit list as its window shows it: read again, first hundred rows.
    timer.restart();
    SharedCursor *visits = dm.ADODataSet10;
    visits->close();
    visits->open();
    int seen = 0;
    for (int row = 0; row < 100 && row < visits->rowCount(); ++row)
        seen += visits->index(row, 1).data().isValid() ? 1 : 0;
    const qint64 firstPageMs = timer.elapsed();
    if (seen < 100)
        std::fprintf(stderr, "warning: only %d visit rows\n", seen);

    std::fprintf(stderr, "birthdays today: %d\n", birthdays);
    std::printf("dm1_open_ms %lld\n", openMs);
    std::printf("first_page_ms %lld\n", firstPageMs);
    std::printf("rss_mb %ld\n", residentMegabytes());
    return 0;
}
