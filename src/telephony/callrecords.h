#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class TDM1;

// The call log: one visit row per telephone call, written through
// statements of its own so that no list or editor loses its place or its
// pending change. A call the telephone server named is logged once however
// many desktops see it: its id is unique among the records.
namespace CallRecords {

inline const QString CallIn = QStringLiteral("客户来电");
inline const QString CallOut = QStringLiteral("电话联系客户");

struct Record
{
    QDateTime time; // Dates and Times, to the second
    QString clientName;
    QString contactName; // Principal
    QString relationMode;
    QString number; // PhoneNum, as received or dialled
    QString personnel;
    QString callId;   // empty for a call without one (the call test)
    QVariant minutes; // PhoneTime; null until the call has ended
};

struct Stored
{
    QVariant key;   // Num of the record that holds the call
    QDateTime time; // its Dates
};

enum class Outcome {
    Written,         // this desktop wrote the record
    LoggedElsewhere, // another desktop had written it already
    Failed,
};

// Writes the record unless its call has one already; *stored then names
// the record that holds the call, whoever wrote it.
Outcome add(TDM1 &dm, const Record &record, Stored *stored, QString *error);

// Writes the length of a call into its record, unless the record has one
// already (another desktop saw the hang-up first, or a user wrote one).
bool finish(TDM1 &dm, const QVariant &key, int minutes, QString *error);

// The whole minutes from start to end, plus one: 30 s gives 1, 60 s 2,
// 130 s 3. Never less than 1.
int durationMinutes(const QDateTime &start, const QDateTime &end);

} // namespace CallRecords
