#include "calleridentity.h"

#include "data/cursorsql.h"
#include "data/dm1.h"
#include "data/schema.h"
#include "telephony/phonenumbers.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace CallerIdentity {

namespace {

struct Phones
{
    QString table;
    QStringList columns;
    QString selected; // what a match gives back
};

const Phones &contactPhones()
{
    static const Phones p{u"LinkMan"_s,
                          {u"OfficeTEL"_s, u"MobileTEL"_s, u"HomeTEL"_s, u"FAX"_s},
                          u"Num, LinkManID, ClientName"_s};
    return p;
}

const Phones &clientPhones()
{
    static const Phones p{u"ClientData"_s, {u"TEL"_s, u"FAX"_s}, u"Num, NULL, CoName"_s};
    return p;
}

// The trigram index needs three characters to go on.
constexpr int ShortestIndexed = 3;

// A LIKE pattern finding the number literally, anywhere.
QString containing(const QString &number)
{
    QString text = number;
    text.replace(u"\\"_s, u"\\\\"_s).replace(u"%"_s, u"\\%"_s).replace(u"_"_s, u"\\_"_s);
    return u"%"_s + text + u"%"_s;
}

// Every third trigram of a number, and its last one: what a row holding
// the number holds for certain.
QStringList spacedTrigrams(const QString &number)
{
    QStringList grams;
    for (qsizetype at = 0; at + ShortestIndexed <= number.size(); at += ShortestIndexed)
        grams << number.mid(at, ShortestIndexed);
    if (number.size() > ShortestIndexed && number.size() % ShortestIndexed)
        grams << number.right(ShortestIndexed);
    return grams;
}

QStringList each(const QStringList &columns, const QString &form)
{
    QStringList parts;
    for (const QString &c : columns)
        parts << form.arg(c);
    return parts;
}

// The statement that looks for the number in a table: its branches
// cheapest first, the first row found answers (any row holding the number
// will do). One statement, so one round trip to the server.
BoundSql lookFor(const Phones &t, const QString &number, Search search, SqlEngine engine)
{
    const bool pg = engine == SqlEngine::PostgreSQL;
    const QString head = u"SELECT %1 FROM %2 "_s.arg(t.selected, t.table);
    const QString pattern = containing(number);
    BoundSql sql{{}, {{u":p"_s, pattern}}};
    const QString anyColumnHolds = each(t.columns, u"%1 LIKE :p ESCAPE '\\'"_s).join(u" OR "_s);
    if (search == Search::Scan) {
        // The plain rule, every row read. A "%" or "_" sent as part of a
        // number is a character like any other, never a wildcard.
        sql.text = head + u"WHERE "_s + anyColumnHolds;
        return sql;
    }
    // A number stored as it is received: one exact index a column.
    QStringList branches = each(t.columns, head + u"WHERE %1 = :n"_s);
    sql.values.insert(u":n"_s, number);
    // Rows holding every third trigram of the number are few, and the
    // pattern then keeps those that hold the number itself: a third of the
    // trigrams' lists is read, which costs about half as much as all.
    const QStringList grams = spacedTrigrams(number);
    if (pg) {
        // One trigram index over the columns joined; ILIKE ignores case as
        // SQLite's LIKE does. The whole pattern is checked on the rows found,
        // outside the index (which would read every trigram of it again);
        // under three characters there is no trigram, the index answers alone.
        const QString text = Schema::phoneText(t.table, engine);
        QString where;
        for (qsizetype i = 0; i < grams.size(); ++i) {
            where += u"(%1) ILIKE :g%2 AND "_s.arg(text).arg(i);
            sql.values.insert(u":g%1"_s.arg(i), containing(grams[i]));
        }
        where += (grams.isEmpty() ? u"(%1) ILIKE :p"_s : u"((%1) || '') ILIKE :p"_s).arg(text);
        branches << head + u"WHERE "_s + where;
    } else if (grams.isEmpty()) {
        branches << head + u"WHERE "_s + anyColumnHolds;
    } else {
        QStringList phrases;
        for (const QString &g : grams)
            phrases << u"\""_s + QString(g).replace(u"\""_s, u"\"\""_s) + u"\""_s;
        sql.values.insert(u":q"_s, phrases.join(u" AND "_s));
        branches << u"SELECT %1 FROM %2_phones f JOIN %2 t ON t.Num = f.rowid "
                    "WHERE %2_phones MATCH :q AND ("_s.arg(
                        QString(t.selected).replace(u"Num"_s, u"t.Num"_s), t.table) +
                        each(t.columns, u"t.%1 LIKE :p ESCAPE '\\'"_s).join(u" OR "_s) + u")"_s;
    }
    sql.text = branches.join(u" UNION ALL "_s) + u" LIMIT 1"_s;
    return sql;
}

// The first row of the first statement that finds one: its three values.
// The statements are kept prepared: every call runs them.
bool find(TDM1 &dm, const QList<BoundSql> &statements, QStringList *row, bool *ok)
{
    for (const BoundSql &sql : statements) {
        QString error;
        QSqlQuery *q = dm.preparedQuery(sql.text, &error);
        if (!q || !execPrepared(*q, sql, &error)) {
            qWarning("caller identification: %s", qPrintable(error));
            dm.forgetPreparedQuery(sql.text); // prepared again next time
            *ok = false;
            return false;
        }
        const bool found = q->next();
        if (found)
            *row = {q->value(0).toString(), q->value(1).toString(), q->value(2).toString()};
        q->finish();
        if (found)
            return true;
    }
    return false;
}

bool ensureUnknownClient(TDM1 &dm)
{
    const SqlEngine engine = dm.database().engine();
    const QString same = u"%1 = %2"_s.arg(Schema::foldedText(u"CoName"_s, engine),
                                          Schema::foldedText(u":same"_s, engine));
    QStringList row;
    bool ok = true;
    if (find(dm,
             {{u"SELECT Num, NULL, NULL FROM ClientData WHERE "_s + same + u" LIMIT 1"_s,
               {{u":same"_s, UnknownClient}}}},
             &row, &ok))
        return true;
    if (!ok)
        return false;
    // Made once: a second desktop finds the row the first one made.
    QSqlQuery q = dm.ADO_bb();
    QString error;
    ok = execBound(q,
                   {u"INSERT INTO ClientData (CoName) SELECT :name WHERE NOT EXISTS "
                    "(SELECT 1 FROM ClientData WHERE "_s +
                        same + u")"_s,
                    {{u":name"_s, UnknownClient}, {u":same"_s, UnknownClient}}},
                   &error);
    if (!ok)
        qWarning("caller identification: %s", qPrintable(error));
    return ok;
}

} // namespace

bool hasDigit(const QString &number)
{
    for (const QChar c : number) {
        if (c.isDigit())
            return true;
    }
    return false;
}

bool IdentifyCaller(TDM1 &dm, const QString &number, Caller *caller, Search search)
{
    *caller = Caller();
    const SqlEngine engine = dm.database().engine();
    bool ok = true;
    QStringList row;
    // The number as received; then, if that finds no one, as dialled
    // inside China ("+8613800138000" as "13800138000").
    QStringList forms;
    if (hasDigit(number))
        forms << number;
    if (const QString national = PhoneNumbers::nationalForm(number); !national.isEmpty())
        forms << national;
    for (const QString &form : std::as_const(forms)) {
        if (find(dm, {lookFor(contactPhones(), form, search, engine)}, &row, &ok)) {
            caller->contactKey = row[0];
            caller->contactName = row[1];
            caller->clientName = row[2];
            return true;
        }
        if (ok && find(dm, {lookFor(clientPhones(), form, search, engine)}, &row, &ok)) {
            caller->clientName = row[2];
            return true;
        }
        if (!ok)
            return false;
    }
    if (!ensureUnknownClient(dm))
        return false;
    caller->clientName = UnknownClient;
    return true;
}

QString LookupPhoneRegion(TDM1 &dm, const QString &number)
{
    if (number.trimmed().isEmpty() || !hasDigit(number))
        return UnknownRegion;
    QStringList row;
    bool ok = true;
    if (number.startsWith(u'0')) {
        // The three-character code before the four-character one.
        const QString sql =
            u"SELECT s.SfName, c.Z_csmc, length(c.Z_dhqh) AS w FROM ZoneInfo_Cs c "
            "JOIN ZoneInfo_Sf s ON c.Z_Sfid = s.ID WHERE c.Z_dhqh IN (:three, :four) "
            "ORDER BY w LIMIT 1"_s;
        if (find(dm, {{sql, {{u":three"_s, number.left(3)}, {u":four"_s, number.left(4)}}}}, &row,
                 &ok))
            return u"固定电话："_s + row[0] + u' ' + row[1];
    } else if (
        find(dm,
             {{u"SELECT Area, PhoneType, NULL FROM PhoneArea WHERE AreaNum = :prefix LIMIT 1"_s,
               {{u":prefix"_s, number.left(7)}}}},
             &row, &ok)) {
        return u"移动电话："_s + row[0] + u' ' + row[1];
    }
    // The tables a user keeps know nothing of it: what the phone number
    // library knows, if anything.
    const QString geocoded = PhoneNumbers::geocodedRegion(number);
    return geocoded.isEmpty() ? UnknownRegion : geocoded;
}

} // namespace CallerIdentity
