#include "schemaupgrades.h"

#include "data/schema.h"

using namespace Qt::StringLiterals;

namespace SchemaUpgrades {

QStringList reminderIndexes(SqlEngine engine)
{
    const QString birthday =
        engine == SqlEngine::PostgreSQL
            ? u"CREATE INDEX ix_LinkMan_birthday ON LinkMan "
              "((extract(month from Birthday) * 100 + extract(day from Birthday)))"_s
            : u"CREATE INDEX ix_LinkMan_birthday ON LinkMan (substr(Birthday, 6, 5))"_s;
    return {birthday,
            u"CREATE INDEX ix_ClientVisit_Personnel_Dates ON ClientVisit (Personnel, Dates)"_s};
}

QStringList toVersion4(SqlEngine engine)
{
    // The indexes in the cursors' order on the server, and the folded ones
    // for links and lookups by name; new databases get them from the schema.
    return Schema::upgradeStatements(4, engine);
}

QStringList toVersion5(SqlEngine engine)
{
    // The case-blind unique index takes the place of the exact one.
    return QStringList{u"DROP INDEX IF EXISTS ix_用户_用户名"_s} +
           Schema::upgradeStatements(5, engine);
}

QStringList toVersion6(SqlEngine engine)
{
    return Schema::upgradeStatements(6, engine);
}

QStringList phoneSearch(SqlEngine engine)
{
    QStringList statements;
    struct Phones
    {
        QString table, key;
        QStringList columns;
    };
    const QList<Phones> tables{
        {u"LinkMan"_s, u"Num"_s, {u"OfficeTEL"_s, u"MobileTEL"_s, u"HomeTEL"_s, u"FAX"_s}},
        {u"ClientData"_s, u"Num"_s, {u"TEL"_s, u"FAX"_s}}};
    for (const Phones &t : tables) {
        for (const QString &c : t.columns)
            // Only the numbers there are: a column mostly empty would
            // otherwise look to the planner like one value held by all.
            statements << u"CREATE INDEX ix_%1_%2_exact ON %1 (%2) WHERE %2 IS NOT NULL"_s.arg(
                t.table, c);
        if (engine == SqlEngine::PostgreSQL) {
            // One index over the columns joined by a character no number holds.
            statements << u"CREATE INDEX ix_%1_phones_trgm ON %1 USING gin ((%2) gin_trgm_ops)"_s
                              .arg(t.table, Schema::phoneText(t.table, engine));
            continue;
        }
        const QString fts = t.table + u"_phones"_s;
        const QString cols = t.columns.join(u", "_s);
        QStringList fresh, old;
        for (const QString &c : t.columns) {
            fresh << u"new."_s + c;
            old << u"old."_s + c;
        }
        statements
            << u"CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='%4', "
               "tokenize='trigram')"_s.arg(fts, cols, t.table, t.key)
            << u"INSERT INTO %1(%1) VALUES ('rebuild')"_s.arg(fts)
            << u"CREATE TRIGGER %1_ai AFTER INSERT ON %2 BEGIN INSERT INTO %1(rowid, %3) "
               "VALUES (new.%4, %5); END"_s.arg(fts, t.table, cols, t.key, fresh.join(u", "_s))
            << u"CREATE TRIGGER %1_ad AFTER DELETE ON %2 BEGIN INSERT INTO %1(%1, rowid, %3) "
               "VALUES ('delete', old.%4, %5); END"_s.arg(fts, t.table, cols, t.key,
                                                          old.join(u", "_s))
            << u"CREATE TRIGGER %1_au AFTER UPDATE ON %2 BEGIN "
               "INSERT INTO %1(%1, rowid, %3) VALUES ('delete', old.%4, %5); "
               "INSERT INTO %1(rowid, %3) VALUES (new.%4, %6); END"_s.arg(
                   fts, t.table, cols, t.key, old.join(u", "_s), fresh.join(u", "_s));
    }
    if (engine == SqlEngine::PostgreSQL)
        statements.prepend(u"CREATE EXTENSION IF NOT EXISTS pg_trgm"_s);
    statements << u"ANALYZE LinkMan"_s << u"ANALYZE ClientData"_s;
    return statements;
}

QStringList toVersion7(SqlEngine engine)
{
    QStringList statements;
    if (engine == SqlEngine::PostgreSQL)
        statements << u"SET LOCAL statement_timeout = 0"_s; // millions of contacts
    return statements << phoneSearch(engine);
}

QStringList toVersion8(SqlEngine engine)
{
    return QStringList{Schema::addColumnStatement(u"ClientVisit"_s, u"CallID"_s, engine)} +
           Schema::upgradeStatements(8, engine);
}

QStringList toVersion9(SqlEngine engine)
{
    return Schema::upgradeStatements(9, engine);
}

QStringList toVersion10(SqlEngine engine)
{
    // The calendar's index holds the finish too, and replaces this one.
    return QStringList{u"DROP INDEX IF EXISTS ix_tb_Client_rc_UserName_Start"_s} +
           Schema::upgradeStatements(10, engine);
}

} // namespace SchemaUpgrades
