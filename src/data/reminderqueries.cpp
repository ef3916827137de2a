/*
 * Runs the reminder reads through the data module. It matches birthdays on month and day, reopens
 * two shared cursors on the user's lists for a day, and works out a week's bounds. Each cursor is
 * closed before its statement and parameters change, then opened again.
 */
#include "reminderqueries.h"

#include "data/dm1.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ReminderQueries {

bool contactsWithBirthday(TDM1 &dm, const QDate &day, QList<BirthdayContact> *contacts)
{
    contacts->clear();
    QSqlQuery q = dm.ADOQuery1();
    q.setForwardOnly(true);
    // The same expressions as the birthday indexes, so that they are used.
    if (dm.database().engine() == SqlEngine::PostgreSQL) {
        q.prepare(u"SELECT Num, LinkManID FROM LinkMan WHERE "
                  "(extract(month from Birthday) * 100 + extract(day from Birthday)) = :md"_s);
        q.bindValue(u":md"_s, day.month() * 100 + day.day());
    } else {
        q.prepare(u"SELECT Num, LinkManID FROM LinkMan WHERE substr(Birthday, 6, 5) = :md"_s);
        q.bindValue(u":md"_s, day.toString(u"MM-dd"_s));
    }
    if (!q.exec())
        return false;
    while (q.next())
        contacts->append({q.value(0).toInt(), q.value(1).toString()});
    return true;
}

bool openTodaysLists(TDM1 &dm, const QString &user, const QDate &day)
{
    SharedCursor *calls = dm.ADODataSet9;
    calls->close();
    calls->setStatement(
        u"select * from ClientVisit where Personnel = :user and Dates between :st and :et"_s);
    calls->clearParameters();
    calls->setParameter(u"user"_s, user);
    calls->setParameter(u"st"_s, day.startOfDay());
    calls->setParameter(u"et"_s, QDateTime(day, QTime(23, 59, 59)));
    calls->setSort({{u"Dates"_s, Qt::DescendingOrder}});
    // The result is kept rather than returned at once, so the appointments cursor is reopened even
    // when this one fails.
    bool ok = calls->open();

    SharedCursor *appointments = dm.Ado_DsRc1;
    appointments->close();
    appointments->setStatement(u"select * from tb_client_rc where UserName = :user"_s);
    appointments->clearParameters();
    appointments->setParameter(u"user"_s, user);
    return appointments->open() && ok;
}

DateRange weekRange(const QDate &day, bool mondayFirst)
{
    // Qt numbers Monday 1 … Sunday 7.
    const int d = mondayFirst ? day.dayOfWeek() : day.dayOfWeek() % 7 + 1;
    const QDate first = day.addDays(1 - d);
    const QDate last = day.addDays(7 - d);
    return {first.startOfDay(), QDateTime(last, QTime(23, 59, 59))};
}

} // namespace ReminderQueries
