#pragma once

#include "data/schema.h"
#include "users/usersession.h"

#include <QString>

class SharedCursor;
class TDM1;

// What the login, the permission window and the password dialog do with the
// users table and the login log, apart from their windows.
namespace UserStore {

inline const QString AdministratorType = QStringLiteral("系统管理员");

// The longest user name the login log and a user's records hold, in
// characters. Longer names are refused where a name is made.
inline constexpr int MaxNameLength = Schema::UserNameWidth;
bool nameFits(const QString &name);

bool hasUsers(TDM1 &dm);
// Creates the first system administrator with every permission; a name
// longer than MaxNameLength is refused.
bool createAdministrator(TDM1 &dm, const QString &name, const QString &password, QString *error);

// Copies the six flags of the users cursor's current row, in their order;
// the flags not read keep their previous values.
void SetUserPower(SharedCursor &users, UserPermissions *permissions);
// True when the current users row is the only system administrator.
bool TestAdministrators(TDM1 &dm);
// Whether another user already has name, ignoring the case of Latin
// letters. ownName is the name the edited row had when its edit began
// (OldUserName), so that the row itself does not count; empty for a new row,
// where any user with the name counts. A database error sets *ok false and
// answers false.
bool isNameTaken(TDM1 &dm, const QString &name, const QString &ownName, bool *ok = nullptr);

// Checks a password against the located users row; a password stored from
// before hashing is replaced by its hash on success.
bool checkPassword(SharedCursor &users, const QString &typed);
// Stores a new password for the users cursor's current row.
bool setPassword(SharedCursor &users, const QString &password);

// The login's row of the login log. False, saying why in *error, when the
// row could not be written: a name too long for the log, a database error.
bool UserLanding(TDM1 &dm, UserSession *session, QString *error = nullptr);
// The logout stamp at the end of a session.
void UserExitDate(TDM1 &dm, const UserSession &session);

} // namespace UserStore
