#pragma once

#include "users/usersession.h"

#include <QString>

class SharedCursor;
class TDM1;

// What the login, the permission window and the password dialog do with the
// users table and the login log, apart from their windows.
namespace UserStore {

inline const QString AdministratorType = QStringLiteral("系统管理员");

bool hasUsers(TDM1 &dm);
// Creates the first system administrator with every permission.
bool createAdministrator(TDM1 &dm, const QString &name, const QString &password, QString *error);

// Copies the six flags of the users cursor's current row, in their order;
// the flags not read keep their previous values.
void SetUserPower(SharedCursor &users, UserPermissions *permissions);
// True when the current users row is the only system administrator.
bool TestAdministrators(TDM1 &dm);
// Whether name may be saved for the users cursor's pending row.
bool isDuplicateName(TDM1 &dm, const QString &name);

// Checks a password against the located users row; a password stored from
// before hashing is replaced by its hash on success.
bool checkPassword(SharedCursor &users, const QString &typed);
// Stores a new password for the users cursor's current row.
bool setPassword(SharedCursor &users, const QString &password);

// The login's row of the login log.
void UserLanding(TDM1 &dm, UserSession *session);
// The logout stamp at the end of a session.
void UserExitDate(TDM1 &dm, const UserSession &session);

} // namespace UserStore
