#pragma once

#include "data/columns.h"
#include "users/usersession.h"

#include <QList>

// The six permissions of a user: the column that holds each and the flag
// of the logged-in user it becomes, in the order the login copies them.
struct Permission
{
    QString column;
    bool UserPermissions::*flag;
};

inline const QList<Permission> &permissions()
{
    static const QList<Permission> all{
        {Column::Users::PowerManage, &UserPermissions::powerManage},
        {Column::Users::ChangePassword, &UserPermissions::changePassword},
        {Column::Users::PrintReports, &UserPermissions::printReports},
        {Column::Users::ExportData, &UserPermissions::exportData},
        {Column::Users::BackupRestore, &UserPermissions::backupRestore},
        {Column::Users::ViewLog, &UserPermissions::viewLog},
    };
    return all;
}
