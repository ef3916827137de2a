#pragma once

#include <QString>

class TDM1;

// Who is calling and from where: a telephone number turned into the client,
// contact and region the call handling shows and stores. Contacts are tried
// before clients; a number found nowhere is booked to the client "未知客户",
// made once when first needed. A number is found wherever it stands inside a
// stored telephone column, through indexes rather than by reading the tables.
namespace CallerIdentity {

inline const QString UnknownClient = QStringLiteral("未知客户");
inline const QString UnknownRegion = QStringLiteral("未知");

struct Caller
{
    QString clientName;
    QString contactKey = QStringLiteral("0"); // the contact's Num as text
    QString contactName;
};

enum class Search {
    Indexed, // exact indexes first, then the substring index
    Scan,    // the plain LIKE over every row, for comparison
};

// False when the database failed; *caller then holds what was found so far.
bool IdentifyCaller(TDM1 &dm, const QString &number, Caller *caller,
                    Search search = Search::Indexed);
// "固定电话：省 市", "移动电话：地区 类型" or "未知".
QString LookupPhoneRegion(TDM1 &dm, const QString &number);

// A number without a digit (empty, "-", "anonymous") names no one.
bool hasDigit(const QString &number);

} // namespace CallerIdentity
