/*
 * Finds user names that differ only in the case of A-Z and renames them. fold lowers only ASCII
 * capitals. renamesFor sorts the names by code point, marks every folded name as taken, then keeps
 * the first name of each folded group and gives the others a free numbered suffix.
 * renameCaseDuplicates reads the names, computes the renames and applies them one by one with a
 * prepared UPDATE.
 */
#include "usernamecase.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace UserNameCase {

QString fold(const QString &name)
{
    QString folded = name;
    for (QChar &c : folded) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return folded;
}

namespace {

// Code-point order: UTF-16 order puts the characters above U+FFFF before
// U+E000..U+FFFF, the engines' byte order does not.
bool codePointLess(const QString &a, const QString &b)
{
    // The compare works on UCS-4 code points, so characters above U+FFFF sort after
    // U+E000..U+FFFF.
    const QList<uint> ua = a.toUcs4(), ub = b.toUcs4();
    return std::lexicographical_compare(ua.begin(), ua.end(), ub.begin(), ub.end());
}

} // namespace

QList<Rename> renamesFor(const QStringList &names)
{
    QStringList sorted = names;
    // Sorting first makes the kept name independent of the order the database returned the names
    // in.
    std::sort(sorted.begin(), sorted.end(), codePointLess);
    QSet<QString> taken; // folded
    for (const QString &name : sorted)
        taken.insert(fold(name));
    QSet<QString> kept;
    QList<Rename> renames;
    for (const QString &name : sorted) {
        const QString folded = fold(name);
        if (!kept.contains(folded)) {
            kept.insert(folded);
            continue;
        }
        QString candidate;
        // For example, "Admin", "admin" and "admin_2" sort with "Admin" first, and the taken set
        // is {admin, admin_2}. "admin" is a duplicate: the candidate "admin_2" is taken, so it
        // becomes "admin_3".
        for (int n = 2;; ++n) {
            candidate = name + u'_' + QString::number(n);
            if (!taken.contains(fold(candidate)))
                break;
        }
        // Marking the candidate as taken stops a later member of the same group from getting the
        // same suffix.
        taken.insert(fold(candidate));
        renames.append({name, candidate});
    }
    return renames;
}

bool renameCaseDuplicates(QSqlDatabase db, QString *error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT 用户名 FROM 用户 WHERE 用户名 IS NOT NULL"_s)) {
        *error = q.lastError().text();
        return false;
    }
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    // The SELECT is finished before the updates run on the same connection.
    q.finish();
    const QList<Rename> renames = renamesFor(names);
    if (renames.isEmpty())
        return true;
    QSqlQuery update(db);
    if (!update.prepare(u"UPDATE 用户 SET 用户名 = ? WHERE 用户名 = ?"_s)) {
        *error = update.lastError().text();
        return false;
    }
    for (const Rename &r : renames) {
        update.addBindValue(r.to);
        update.addBindValue(r.from);
        // Returns at the first failure. Renames executed before it are not undone here.
        if (!update.exec()) {
            *error = update.lastError().text();
            return false;
        }
        // The administrator hears of it; the user finds the new name in the login list.
        qWarning("user \"%s\" renamed to \"%s\": another user has that name in another letter "
                 "case",
                 qPrintable(r.from), qPrintable(r.to));
    }
    return true;
}

} // namespace UserNameCase
