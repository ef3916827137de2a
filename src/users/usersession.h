#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// The six permission flags of a user, in the order they are copied at login.
struct UserPermissions
{
    bool powerManage = false;    // 权限管理
    bool changePassword = false; // 修改密码
    bool printReports = false;   // 打印报表
    bool exportData = false;     // 导出数据
    bool backupRestore = false;  // 备份还原
    bool viewLog = false;        // 查看日志
};

// Who is logged in, from a successful login to the end of the run.
struct UserSession
{
    bool LoggedIn = false;
    QString CurrentUser;
    bool CompactMode = false;
    UserPermissions permissions;

    // For the logout stamp.
    QDateTime LoginTime;
    QVariant LoginDegree;
};

// The session of the logged-in user, for windows that show or hide what a
// permission governs (the export entries of the list windows).
namespace ActiveSession {
void set(const UserSession *session);
const UserSession *get();
// True when the logged-in user holds 导出数据.
bool mayExport();
} // namespace ActiveSession
