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

} // namespace SchemaUpgrades
