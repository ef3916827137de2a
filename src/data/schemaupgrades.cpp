#include "schemaupgrades.h"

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
    Q_UNUSED(engine);
    // Nothing yet: the indexes and functions of version 4 come here, and the
    // same objects into Schema::createStatements() for new databases.
    return {};
}

} // namespace SchemaUpgrades
