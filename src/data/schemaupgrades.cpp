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

} // namespace SchemaUpgrades
