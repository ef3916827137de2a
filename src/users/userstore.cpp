#include "userstore.h"

#include "base/clock.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "users/passwords.h"
#include "users/permission.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace UserStore {

namespace {

using Column::Users::Name;
using Column::Users::Password;
using Column::Users::Type;

int countUsers(TDM1 &dm, const QString &column, const QString &value, bool *ok)
{
    QSqlQuery q = dm.ADOQuery1();
    q.setForwardOnly(true);
    // column is one of our own constants; the value is bound.
    *ok = q.prepare(u"SELECT count(*) FROM 用户 WHERE %1 = :v"_s.arg(column));
    q.bindValue(u":v"_s, value);
    *ok = *ok && q.exec() && q.next();
    return *ok ? q.value(0).toInt() : 0;
}

} // namespace

bool nameFits(const QString &name)
{
    // The columns count characters, not UTF-16 units.
    return name.toUcs4().size() <= MaxNameLength;
}

bool hasUsers(TDM1 &dm)
{
    QSqlQuery q = dm.ADOQuery1();
    return q.exec(u"SELECT count(*) FROM 用户"_s) && q.next() && q.value(0).toInt() > 0;
}

bool createAdministrator(TDM1 &dm, const QString &name, const QString &password, QString *error)
{
    if (!nameFits(name)) {
        *error = u"用户名不能超过 %1 个字符！"_s.arg(MaxNameLength);
        return false;
    }
    SharedCursor &users = *dm.ADODataSet11;
    if (!users.isOpen() && !users.open()) {
        *error = users.lastError();
        return false;
    }
    if (!users.append()) {
        *error = users.lastError();
        return false;
    }
    users.setValue(Name, name);
    users.setValue(Password, Passwords::hash(password));
    users.setValue(Type, AdministratorType);
    for (const Permission &permission : permissions())
        users.setValue(permission.column, true);
    if (!users.post()) {
        *error = users.lastError();
        users.cancel();
        return false;
    }
    return true;
}

void SetUserPower(SharedCursor &users, UserPermissions *p)
{
    for (const Permission &permission : permissions()) {
        if (users.columnIndex(permission.column) < 0)
            return;
        p->*permission.flag = users.value(permission.column).toBool();
    }
}

bool TestAdministrators(TDM1 &dm)
{
    bool ok = false;
    const int administrators = countUsers(dm, Type, AdministratorType, &ok);
    return ok && administrators <= 1 &&
           dm.ADODataSet11->value(Type).toString() == AdministratorType;
}

bool isNameTaken(TDM1 &dm, const QString &name, const QString &ownName, bool *ok)
{
    const SqlEngine engine = dm.database().engine();
    const QString folded = Schema::foldedText(Name, engine);
    QString sql = u"SELECT count(*) FROM 用户 WHERE %1 = %2"_s.arg(
        folded, Schema::foldedText(u":name"_s, engine));
    // Names are unique ignoring case, so the row being edited is the one
    // whose name folds to the name it began with.
    if (!ownName.isEmpty())
        sql += u" AND %1 <> %2"_s.arg(folded, Schema::foldedText(u":own"_s, engine));
    QSqlQuery q = dm.ADOQuery1();
    q.setForwardOnly(true);
    bool done = q.prepare(sql);
    q.bindValue(u":name"_s, name);
    if (!ownName.isEmpty())
        q.bindValue(u":own"_s, ownName);
    done = done && q.exec() && q.next();
    if (ok)
        *ok = done;
    return done && q.value(0).toInt() > 0;
}

bool checkPassword(SharedCursor &users, const QString &typed)
{
    const QString stored = users.value(Password).toString();
    if (!Passwords::verify(stored, typed))
        return false;
    if (!Passwords::isHash(stored))
        setPassword(users, typed); // a password from before hashing: hash it now
    return true;
}

bool setPassword(SharedCursor &users, const QString &password)
{
    const QString hashed = Passwords::hash(password);
    if (hashed.isEmpty() || !users.edit() || !users.setValue(Password, hashed))
        return false;
    if (users.post())
        return true;
    users.cancel();
    return false;
}

bool UserLanding(TDM1 &dm, UserSession *session, QString *error)
{
    SharedCursor &log = *dm.LogData;
    session->LoginTime = Clock::now();
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // A name the log cannot hold would fail at the database; say so instead.
    if (!nameFits(session->CurrentUser))
        return fail(u"用户名“%1”超过 %2 个字符，登录日志无法记录。"_s.arg(session->CurrentUser)
                        .arg(MaxNameLength));
    if (!log.isOpen() && !log.open())
        return fail(log.lastError());
    if (!log.append())
        return fail(log.lastError());
    log.setValue(Column::LoginLog::LoadDate, Clock::now());
    log.setValue(Column::LoginLog::UserName, session->CurrentUser);
    session->LoginTime = Clock::now();
    if (!log.post()) {
        const QString why = log.lastError();
        log.cancel();
        return fail(why);
    }
    session->LoginDegree = log.value(Column::LoginLog::Degree);
    log.requery();
    return true;
}

void UserExitDate(TDM1 &dm, const UserSession &session)
{
    if (!nameFits(session.CurrentUser))
        return; // the log cannot hold the name, as the login said
    SharedCursor &log = *dm.LogData;
    if (!log.isOpen() && !log.open())
        return;
    const bool found = !session.LoginDegree.isNull() &&
                       log.locate(Column::LoginLog::Degree, session.LoginDegree) && log.edit();
    if (!found) {
        // The login's row is gone (deleted in the log window): write a whole one.
        if (!log.append())
            return;
        log.setValue(Column::LoginLog::LoadDate, session.LoginTime);
        log.setValue(Column::LoginLog::UserName, session.CurrentUser);
    }
    log.setValue(Column::LoginLog::OutDate, Clock::now());
    if (!log.post())
        log.cancel();
}

} // namespace UserStore
