#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class TDM1;

// The reads behind the main window's reminders: today's birthdays, the
// logged-in user's lists of today and the date range of "this week".
namespace ReminderQueries {

struct BirthdayContact
{
    int num;
    QString name; // LinkManID
};

// Contacts born on this month and day of any year, in the database's order.
// False on a database error; contacts holds what was read until then.
bool contactsWithBirthday(TDM1 &dm, const QDate &day, QList<BirthdayContact> *contacts);

// Narrows ADODataSet9 to the user's calls and visits of the day, newest
// first, and Ado_DsRc1 to the user's appointments; opens both.
bool openTodaysLists(TDM1 &dm, const QString &user, const QDate &day);

struct DateRange
{
    QDateTime start; // 00:00:00 of the first day
    QDateTime end;   // 23:59:59 of the last day
};
// The week holding day; weeks start on Sunday, or on Monday when mondayFirst.
DateRange weekRange(const QDate &day, bool mondayFirst);

} // namespace ReminderQueries
