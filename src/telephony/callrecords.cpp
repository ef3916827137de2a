#include "callrecords.h"

#include "data/columns.h"
#include "data/cursorsql.h"
#include "data/dm1.h"
#include "data/schema.h"
#include "data/tablewriter.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace CallRecords {

namespace {

using namespace Column;

// The record that holds the call of this id, if any.
bool findCall(TDM1 &dm, const QString &callId, Stored *stored, bool *found, QString *error)
{
    QSqlQuery query(dm.database().connection());
    // The server's unique index keeps the cursors' code-point order.
    const QString column =
        dm.database().engine() == SqlEngine::PostgreSQL ? u"CallID COLLATE \"C\""_s : u"CallID"_s;
    const BoundSql sql{u"SELECT Num, Dates FROM ClientVisit WHERE %1 = :id"_s.arg(column),
                       {{u":id"_s, callId}}};
    if (!execBound(query, sql, error))
        return false;
    *found = query.next();
    if (*found)
        *stored = {query.value(0), query.value(1).toDateTime()};
    return true;
}

// Text as the column holds it: cut to its width, and empty text rather
// than NULL, as a user's own empty entry is stored.
QString fitted(const QString &text, const QString &column)
{
    const TableDef *table = Schema::table(ClientVisit::Table);
    const ColumnDef *c = table ? table->column(column) : nullptr;
    if (text.isEmpty())
        return u""_s;
    return c && c->width > 0 ? text.left(c->width) : text;
}

} // namespace

Outcome add(TDM1 &dm, const Record &record, Stored *stored, QString *error)
{
    bool found = false;
    const bool named = !record.callId.isEmpty();
    if (named && !findCall(dm, record.callId, stored, &found, error))
        return Outcome::Failed;
    if (found)
        return Outcome::LoggedElsewhere;

    QDateTime time = record.time;
    time.setTime(QTime(time.time().hour(), time.time().minute(), time.time().second()));
    const QList<ColumnValue> values{
        {ClientVisit::Dates, time},
        {ClientVisit::Times, time},
        {ClientVisit::ClientName, fitted(record.clientName, ClientVisit::ClientName)},
        {ClientVisit::Principal, fitted(record.contactName, ClientVisit::Principal)},
        {ClientVisit::RelationMode, record.relationMode},
        {ClientVisit::Remark, fitted({}, ClientVisit::Remark)},
        {ClientVisit::Personnel, fitted(record.personnel, ClientVisit::Personnel)},
        {ClientVisit::Motif, fitted({}, ClientVisit::Motif)},
        {ClientVisit::PhoneNum, fitted(record.number, ClientVisit::PhoneNum)},
        {ClientVisit::PhoneTime, record.minutes},
        {ClientVisit::CallID, named ? QVariant(record.callId) : QVariant()},
    };
    TableWriter writer(dm.database().connection(), ClientVisit::Table, ClientVisit::Num);
    QVariant key;
    if (writer.insert(values, &key, error)) {
        *stored = {key, time};
        return Outcome::Written;
    }
    // Another desktop may have written the call between the look and the
    // write: its unique id turned this one away.
    QString again;
    if (named && findCall(dm, record.callId, stored, &found, &again) && found)
        return Outcome::LoggedElsewhere;
    return Outcome::Failed;
}

bool finish(TDM1 &dm, const QVariant &key, int minutes, QString *error)
{
    QSqlQuery query(dm.database().connection());
    const BoundSql sql{
        u"UPDATE ClientVisit SET PhoneTime = :minutes WHERE Num = :key AND PhoneTime IS NULL"_s,
        {{u":minutes"_s, minutes}, {u":key"_s, key}}};
    return execBound(query, sql, error);
}

int durationMinutes(const QDateTime &start, const QDateTime &end)
{
    return int(qMax<qint64>(0, start.secsTo(end)) / 60) + 1;
}

} // namespace CallRecords
