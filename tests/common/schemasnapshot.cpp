#include "schemasnapshot.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::StringLiterals;

namespace {

// Appends one line per result row, its columns joined by blanks.
bool addRows(QSqlDatabase db, const QString &sql, const QString &prefix, QStringList *lines,
             const QVariantList &values = {})
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qWarning("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
        return false;
    }
    const int columns = q.record().count();
    while (q.next()) {
        QStringList parts{prefix};
        for (int i = 0; i < columns; ++i)
            parts << (q.isNull(i) ? u"null"_s : q.value(i).toString());
        lines->append(parts.join(u' ').toLower());
    }
    return true;
}

QStringList names(QSqlDatabase db, const QString &sql, const QVariantList &values = {})
{
    QStringList lines;
    addRows(db, sql, QString(), &lines, values);
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

QStringList sqliteSnapshot(QSqlDatabase db)
{
    QStringList lines;
    const QStringList tables = names(db, u"SELECT name FROM sqlite_master WHERE type = 'table' "
                                         "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s);
    for (const QString &table : tables) {
        lines << u"table "_s + table;
        addRows(db,
                u"SELECT ? || '.' || name, type, \"notnull\", dflt_value, pk "
                "FROM pragma_table_info(?)"_s,
                u"column"_s, &lines, {table, table});
        // Expression columns of an index have no name: they show as "null".
        addRows(db,
                u"SELECT l.name, 'on', ?, 'unique', l.\"unique\", "
                "(SELECT group_concat(coalesce(x.name, 'expr'), ',') FROM "
                "(SELECT name FROM pragma_index_info(l.name) ORDER BY seqno) x) "
                "FROM pragma_index_list(?) l WHERE l.origin = 'c'"_s,
                u"index"_s, &lines, {table, table});
    }
    addRows(db,
            u"SELECT type, name, tbl_name FROM sqlite_master "
            "WHERE type IN ('view', 'trigger')"_s,
            u"object"_s, &lines);
    return lines;
}

QStringList postgresSnapshot(QSqlDatabase db)
{
    QStringList lines;
    addRows(db,
            u"SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')"_s,
            u"table"_s, &lines);
    addRows(db,
            u"SELECT c.relname || '.' || a.attname, format_type(a.atttypid, a.atttypmod), "
            "a.attnotnull, pg_get_expr(d.adbin, d.adrelid), a.attidentity "
            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "LEFT JOIN pg_attrdef d ON d.adrelid = c.oid AND d.adnum = a.attnum "
            "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p')"_s,
            u"column"_s, &lines);
    // The server prints index definitions in one normal form.
    addRows(db, u"SELECT indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema()"_s,
            u"index"_s, &lines);
    addRows(db,
            u"SELECT 'view', c.relname FROM pg_class c JOIN pg_namespace n "
            "ON n.oid = c.relnamespace WHERE n.nspname = current_schema() "
            "AND c.relkind IN ('v', 'm')"_s,
            u"object"_s, &lines);
    addRows(db,
            u"SELECT 'trigger', t.tgname, c.relname FROM pg_trigger t "
            "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = current_schema() AND NOT t.tgisinternal"_s,
            u"object"_s, &lines);
    // Functions an extension brought are the extension's, listed by its name.
    addRows(db,
            u"SELECT 'function', p.proname || '(' || pg_get_function_identity_arguments(p.oid) "
            "|| ')' FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
            "WHERE n.nspname = current_schema() AND NOT EXISTS (SELECT 1 FROM pg_depend d "
            "WHERE d.objid = p.oid AND d.deptype = 'e')"_s,
            u"object"_s, &lines);
    addRows(db, u"SELECT 'extension', extname FROM pg_extension"_s, u"object"_s, &lines);
    return lines;
}

} // namespace

QStringList schemaSnapshot(QSqlDatabase db)
{
    QStringList lines = db.driverName() == u"QPSQL"_s ? postgresSnapshot(db) : sqliteSnapshot(db);
    lines.sort();
    return lines;
}

QString schemaDifference(const QStringList &expected, const QStringList &actual)
{
    QStringList report;
    for (const QString &line : expected) {
        if (!actual.contains(line))
            report << u"missing: "_s + line;
    }
    for (const QString &line : actual) {
        if (!expected.contains(line))
            report << u"unexpected: "_s + line;
    }
    return report.join(u'\n');
}
