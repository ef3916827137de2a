#include "schema.h"

using namespace Qt::StringLiterals;

namespace {

ColumnDef id(const QString &name)
{
    return {name, ColumnType::Identity};
}
ColumnDef vc(const QString &name, int width)
{
    return {name, ColumnType::Varchar, width};
}
ColumnDef tx(const QString &name)
{
    return {name, ColumnType::Text};
}
ColumnDef in(const QString &name, const QString &def = {})
{
    return {name, ColumnType::Integer, 0, def};
}
ColumnDef bit(const QString &name)
{
    return {name, ColumnType::Bit, 0, u"0"_s};
}
ColumnDef dt(const QString &name)
{
    return {name, ColumnType::DateTime};
}
ColumnDef money(const QString &name)
{
    return {name, ColumnType::Money};
}

QList<TableDef> defineTables()
{
    return {
        {u"ClientData"_s,
         {id(u"Num"_s), vc(u"ID"_s, 50), vc(u"CoName"_s, 50), vc(u"ClientTier"_s, 50),
          vc(u"Address"_s, 255), in(u"Postalcode"_s), vc(u"Area"_s, 50), vc(u"Region"_s, 50),
          vc(u"TEL"_s, 50), vc(u"FAX"_s, 50), vc(u"ClientTypes"_s, 50), vc(u"EMail"_s, 100),
          vc(u"WEBs"_s, 200), vc(u"Remark"_s, 200)},
         u"Num"_s,
         // The client list reads in (ID, CoName) order.
         {{{u"ID"_s, u"CoName"_s, u"Num"_s}},
          {{u"CoName"_s}},
          {{u"CoName"_s}, false, true, 4},
          {{u"ID"_s}, false, true, 4}}},
        {u"LinkMan"_s,
         {id(u"Num"_s), vc(u"ClientName"_s, 50), vc(u"LinkManID"_s, 50), bit(u"MostlyLinkMan"_s),
          vc(u"Duty"_s, 50), vc(u"Branch"_s, 50), vc(u"Email"_s, 200), vc(u"HomeAddress"_s, 200),
          vc(u"OfficeTEL"_s, 50), vc(u"MobileTEL"_s, 50), vc(u"HomeTEL"_s, 50), vc(u"FAX"_s, 50),
          dt(u"Birthday"_s), vc(u"Remark"_s, 200)},
         u"Num"_s,
         {{{u"ClientName"_s}}, {{u"LinkManID"_s}}, {{u"ClientName"_s}, false, true, 4}}},
        {u"ClientVisit"_s,
         {id(u"Num"_s), dt(u"Dates"_s), dt(u"Times"_s), vc(u"Motif"_s, 200),
          vc(u"ClientName"_s, 50), vc(u"RelationMode"_s, 50),
          vc(u"Personnel"_s, Schema::UserNameWidth), vc(u"Principal"_s, 50), vc(u"PhoneNum"_s, 50),
          in(u"PhoneTime"_s), vc(u"Remark"_s, 200), vc(u"CallID"_s, Schema::CallIdWidth)},
         u"Num"_s,
         {{{u"ClientName"_s}},
          {{u"Dates"_s}},
          {{u"ClientName"_s}, false, true, 4},
          {{u"CallID"_s}, true, false, 8},
          // Searches by the member of staff; its figures tell the planners
          // how many visits one person has.
          {{u"Personnel"_s}, false, true, 9}}},
        {u"ProductInfo"_s,
         {id(u"Num"_s), vc(u"ID"_s, 50), vc(u"ProductName"_s, 90), vc(u"Spec"_s, 180),
          vc(u"Unit"_s, 20), money(u"Price"_s), money(u"CostPrice"_s), in(u"SellNumber"_s, u"0"_s),
          vc(u"Remark"_s, 200)},
         u"Num"_s,
         {{{u"ID"_s}},
          {{u"ProductName"_s}},
          {{u"ID"_s}, false, true, 4},
          {{u"ProductName"_s}, false, true, 4}}},
        {u"ProductSell"_s,
         {id(u"Num"_s), vc(u"OrderFormID"_s, 50), vc(u"ClientName"_s, 50), dt(u"SellDate"_s),
          vc(u"Operator"_s, 50), vc(u"Remark"_s, 200)},
         u"Num"_s,
         {{{u"OrderFormID"_s}, true},
          {{u"ClientName"_s}},
          {{u"SellDate"_s}},
          {{u"ClientName"_s}, false, true, 4}}},
        {u"SellDetail"_s,
         {id(u"Num"_s), vc(u"OrderFormID"_s, 50), vc(u"ClientName"_s, 200), vc(u"ID"_s, 50),
          vc(u"ProductName"_s, 90), vc(u"Spec"_s, 180), vc(u"Unit"_s, 20), money(u"UnitPrice"_s),
          in(u"Number"_s), money(u"Agio"_s)},
         u"Num"_s,
         {{{u"OrderFormID"_s, u"ClientName"_s}},
          {{u"ClientName"_s}},
          {{u"ProductName"_s}},
          {{u"OrderFormID"_s}, false, true, 4},
          // A client's lines by its name, for the client's delete and rename.
          {{u"ClientName"_s}, false, true, 6},
          // The sold quantities by product name, read from the index alone.
          {{u"ProductName"_s, u"Number"_s}, false, true, 9}}},
        {u"tb_Client_rc"_s,
         {id(u"NUM"_s),
          in(u"Rc_Type"_s, u"1"_s),
          tx(u"ClientName"_s),
          tx(u"LinkManName"_s),
          tx(u"LinkType"_s),
          tx(u"UserName"_s),
          tx(u"Caption"_s),
          tx(u"Location"_s),
          tx(u"Message"_s),
          dt(u"Start"_s),
          dt(u"Finish"_s),
          in(u"Type"_s, u"0"_s),
          in(u"Options"_s, u"0"_s),
          in(u"ParentID"_s),
          in(u"RecurrenceIndex"_s),
          tx(u"RecurrenceInfo"_s),
          dt(u"ReminderDate"_s),
          in(u"ReminderMinutes"_s),
          in(u"ResourceID"_s),
          in(u"State"_s),
          in(u"LabelColor"_s),
          dt(u"ActualStart"_s),
          dt(u"ActualFinish"_s),
          tx(u"SyncIDField"_s)},
         u"NUM"_s,
         {{{u"ClientName"_s}},
          {{u"Start"_s}},
          {{u"ClientName"_s}, false, true, 4},
          // A calendar range of one user read from the index alone, and the
          // recurring series by the span of their occurrences.
          {{u"UserName"_s, u"Start"_s, u"Finish"_s}, false, false, 10},
          {{u"UserName"_s, u"Type"_s, u"ActualStart"_s, u"ActualFinish"_s}, false, false, 10}}},
        {u"Sort"_s,
         {id(u"Num"_s), vc(u"Sorts"_s, 50), vc(u"Items"_s, 100)},
         u"Num"_s,
         {{{u"Sorts"_s}}, {{u"Sorts"_s}, false, true, 4}}},
        {u"ZoneInfo_Sf"_s, {id(u"ID"_s), tx(u"SfName"_s)}, u"ID"_s, {}},
        {u"ZoneInfo_Cs"_s,
         {id(u"Num"_s), in(u"Z_Sfid"_s), tx(u"Z_csmc"_s), tx(u"Z_dhqh"_s), tx(u"Z_yb"_s)},
         u"Num"_s,
         {{{u"Z_Sfid"_s}}, {{u"Z_dhqh"_s}}}},
        {u"PhoneArea"_s,
         {id(u"Num"_s), tx(u"AreaNum"_s), tx(u"Area"_s), tx(u"PhoneType"_s)},
         u"Num"_s,
         {{{u"AreaNum"_s}}}},
        {u"用户"_s,
         {tx(u"用户名"_s), tx(u"密码"_s), tx(u"用户类型"_s), bit(u"权限管理"_s), bit(u"修改密码"_s),
          bit(u"打印报表"_s), bit(u"导出数据"_s), bit(u"备份还原"_s), bit(u"查看日志"_s)},
         u"用户名"_s,
         // Names are unique whatever the case of their Latin letters.
         {{{u"用户名"_s}, true, true, 5}}},
        {u"Log"_s,
         {id(u"Degree"_s),
          {u"UserName"_s, ColumnType::FixedChar, Schema::UserNameWidth},
          dt(u"LoadDate"_s),
          dt(u"OutDate"_s)},
         u"Degree"_s,
         {}},
        {u"Transforms"_s,
         {id(u"Num"_s), tx(u"Tables"_s), tx(u"TransformFields"_s), tx(u"Fields"_s)},
         u"Num"_s,
         {{{u"Tables"_s}}}},
    };
}

QString columnSql(const ColumnDef &c, SqlEngine engine)
{
    const bool pg = engine == SqlEngine::PostgreSQL;
    QString sql = c.name + u' ';
    switch (c.type) {
    case ColumnType::Identity:
        return sql + (pg ? u"integer generated by default as identity primary key"_s
                         : u"INTEGER PRIMARY KEY AUTOINCREMENT"_s);
    case ColumnType::Integer:
        sql += pg ? u"integer"_s : u"INTEGER"_s;
        break;
    case ColumnType::Varchar:
        // SQLite does not enforce a declared width; the check makes an
        // over-long text fail there as it does on the server.
        sql += pg ? u"varchar(%1)"_s.arg(c.width)
                  : u"VARCHAR(%1) CHECK (length(%2) <= %1)"_s.arg(c.width).arg(c.name);
        break;
    case ColumnType::Text:
        sql += pg ? u"text"_s : u"TEXT"_s;
        break;
    case ColumnType::FixedChar:
        sql += pg ? u"char(%1)"_s.arg(c.width)
                  : u"CHAR(%1) CHECK (length(%2) <= %1)"_s.arg(c.width).arg(c.name);
        break;
    case ColumnType::Bit:
        sql += pg ? u"boolean"_s : u"BIT"_s;
        break;
    case ColumnType::DateTime:
        sql += pg ? u"timestamp(3)"_s : u"DATETIME"_s;
        break;
    case ColumnType::Money:
        sql += pg ? u"numeric(18,2)"_s : u"DECIMAL(18,2)"_s;
        break;
    }
    if (!c.defaultValue.isEmpty()) {
        QString def = c.defaultValue;
        if (pg && c.type == ColumnType::Bit)
            def = def == u"0"_s ? u"false"_s : u"true"_s;
        sql += u" DEFAULT "_s + def;
    }
    return sql;
}

} // namespace

const ColumnDef *TableDef::column(const QString &name) const
{
    for (const ColumnDef &c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const QList<TableDef> &Schema::tables()
{
    static const QList<TableDef> all = defineTables();
    return all;
}

const TableDef *Schema::table(const QString &name)
{
    for (const TableDef &t : tables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString Schema::canonicalColumn(const QString &table, const QString &column)
{
    if (const TableDef *t = Schema::table(table)) {
        if (const ColumnDef *c = t->column(column))
            return c->name;
    }
    return column;
}

QString Schema::phoneText(const QString &table, SqlEngine)
{
    const QStringList columns =
        table.compare(u"LinkMan"_s, Qt::CaseInsensitive) == 0
            ? QStringList{u"OfficeTEL"_s, u"MobileTEL"_s, u"HomeTEL"_s, u"FAX"_s}
            : QStringList{u"TEL"_s, u"FAX"_s};
    QStringList parts;
    for (const QString &c : columns)
        parts << u"coalesce(%1, '')"_s.arg(c);
    // A tab: no number as received holds one, so no match spans two columns.
    return parts.join(u" || E'\\t' || "_s);
}

QString Schema::foldedText(const QString &expression, SqlEngine engine)
{
    // Under the "C" collation the server's lower() folds A-Z alone, byte by
    // byte, as SQLite's does.
    if (engine == SqlEngine::PostgreSQL)
        return u"lower((%1) COLLATE \"C\")"_s.arg(expression);
    return u"lower(%1)"_s.arg(expression);
}

QString Schema::indexName(const TableDef &t, const IndexDef &index)
{
    return u"ix_%1_%2%3"_s.arg(t.name, index.columns.join(u'_'),
                               index.folded ? u"_folded"_s : QString());
}

QString Schema::createIndexStatement(const TableDef &t, const IndexDef &index, SqlEngine engine)
{
    const bool pg = engine == SqlEngine::PostgreSQL;
    QStringList columns;
    for (const QString &name : index.columns) {
        const ColumnDef *c = t.column(name);
        const bool text = c && (c->type == ColumnType::Varchar || c->type == ColumnType::Text ||
                                c->type == ColumnType::FixedChar);
        if (index.folded && text)
            columns << foldedText(name, engine);
        else if (pg)
            // The cursors' order: code points, NULL first; SQLite's own
            // index order is that already.
            columns << name + (text ? u" COLLATE \"C\""_s : QString()) + u" NULLS FIRST"_s;
        else
            columns << name;
    }
    // Ties are ordered by the key, which SQLite's indexes hold anyway. The
    // key is never NULL and keeps the primary key's own ordering.
    if (pg && !index.unique && !index.folded && !index.columns.contains(t.key))
        columns << t.key;
    return u"CREATE %1INDEX %2 ON %3 (%4)"_s.arg(index.unique ? u"UNIQUE "_s : QString(),
                                                 indexName(t, index), t.name,
                                                 columns.join(u", "_s));
}

QStringList Schema::createStatements(const TableDef &t, SqlEngine engine)
{
    QStringList columns;
    for (const ColumnDef &c : t.columns)
        columns << columnSql(c, engine);
    QStringList statements{u"CREATE TABLE %1 (%2)"_s.arg(t.name, columns.join(u", "_s))};
    for (const IndexDef &index : t.indexes)
        statements << createIndexStatement(t, index, engine);
    return statements;
}

QString Schema::addColumnStatement(const QString &table, const QString &column, SqlEngine engine)
{
    const TableDef *t = Schema::table(table);
    const ColumnDef *c = t ? t->column(column) : nullptr;
    Q_ASSERT(c);
    return c ? u"ALTER TABLE %1 ADD COLUMN %2"_s.arg(t->name, columnSql(*c, engine)) : QString();
}

QStringList Schema::upgradeStatements(int version, SqlEngine engine)
{
    QStringList statements;
    const bool pg = engine == SqlEngine::PostgreSQL;
    if (pg)
        statements << u"SET LOCAL statement_timeout = 0"_s; // indexes over millions of rows
    for (const TableDef &t : tables()) {
        bool indexed = false;
        for (const IndexDef &index : t.indexes) {
            // Version 4 put the server's indexes in the cursors' order.
            const bool rebuilt = pg && version == 4 && index.since < 4 && !index.folded;
            if (rebuilt)
                statements << u"DROP INDEX IF EXISTS "_s + indexName(t, index);
            if (rebuilt || index.since == version) {
                statements << createIndexStatement(t, index, engine);
                indexed = true;
            }
        }
        // Without figures for a new expression index the planners would
        // rather walk the whole table in key order.
        if (indexed)
            statements << u"ANALYZE "_s + t.name;
    }
    if (version == 4)
        statements << rowCountStatements(engine);
    return statements;
}

QStringList Schema::createStatements(SqlEngine engine)
{
    QStringList statements;
    for (const TableDef &t : tables())
        statements << createStatements(t, engine);
    return statements << rowCountStatements(engine);
}

const QStringList &Schema::countedTables()
{
    static const QStringList tables{u"ClientData"_s,   u"LinkMan"_s,     u"ClientVisit"_s,
                                    u"ProductInfo"_s,  u"ProductSell"_s, u"SellDetail"_s,
                                    u"tb_Client_rc"_s, u"Log"_s};
    return tables;
}

QStringList Schema::rowCountStatements(SqlEngine engine)
{
    // Counting millions of rows takes the server a good part of a second;
    // the lists as they open ask for it often (the last page, a row near
    // the end). Its triggers note what each statement added or took away,
    // in the same transaction as the rows, as rows of their own: no lock
    // is shared between writers. SQLite counts its own quickly enough.
    if (engine != SqlEngine::PostgreSQL)
        return {};
    QStringList statements{
        u"CREATE TABLE RowCountDeltas (TableName varchar(50) NOT NULL, Delta bigint NOT NULL)"_s,
        u"CREATE INDEX ix_RowCountDeltas_TableName ON RowCountDeltas (TableName)"_s,
        // The search path is fixed, so that a restore, which empties it,
        // still finds the table.
        u"CREATE FUNCTION tavrel_count_rows() RETURNS trigger LANGUAGE plpgsql "
        "SET search_path FROM CURRENT AS $$\n"
        "DECLARE\n"
        "    n bigint;\n"
        "BEGIN\n"
        "    IF TG_OP = 'TRUNCATE' THEN\n"
        // A note that takes the sum back to nought: folding keeps the sum,
        // so a fold running meanwhile cannot bring the old figure back.
        "        INSERT INTO RowCountDeltas (TableName, Delta)\n"
        "            SELECT TG_TABLE_NAME, -coalesce(sum(Delta), 0) FROM RowCountDeltas\n"
        "            WHERE TableName = TG_TABLE_NAME;\n"
        "        RETURN NULL;\n"
        "    END IF;\n"
        "    SELECT count(*) INTO n FROM changed;\n"
        "    IF n > 0 THEN\n"
        "        INSERT INTO RowCountDeltas (TableName, Delta)\n"
        "            VALUES (TG_TABLE_NAME, CASE WHEN TG_OP = 'INSERT' THEN n ELSE -n END);\n"
        "    END IF;\n"
        "    RETURN NULL;\n"
        "END $$"_s};
    for (const QString &table : countedTables()) {
        const QString name = table.toLower(); // as the server spells it
        statements
            << u"CREATE TRIGGER tr_%1_count_insert AFTER INSERT ON %1 REFERENCING NEW "
               "TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION tavrel_count_rows()"_s.arg(
                   name)
            << u"CREATE TRIGGER tr_%1_count_delete AFTER DELETE ON %1 REFERENCING OLD "
               "TABLE AS changed FOR EACH STATEMENT EXECUTE FUNCTION tavrel_count_rows()"_s.arg(
                   name)
            << u"CREATE TRIGGER tr_%1_count_truncate AFTER TRUNCATE ON %1 FOR EACH "
               "STATEMENT EXECUTE FUNCTION tavrel_count_rows()"_s.arg(name)
            << u"INSERT INTO RowCountDeltas (TableName, Delta) SELECT '%1', count(*) FROM %1"_s.arg(
                   name);
    }
    return statements;
}

QStringList Schema::rowCountCompaction(SqlEngine engine)
{
    if (engine != SqlEngine::PostgreSQL)
        return {};
    // The notes of each table summed into one; writers meanwhile only add
    // notes of their own, which this leaves alone.
    QStringList statements;
    for (const QString &table : countedTables()) {
        statements << u"WITH gone AS (DELETE FROM RowCountDeltas WHERE TableName = '%1' "
                      "RETURNING Delta) INSERT INTO RowCountDeltas (TableName, Delta) "
                      "SELECT '%1', coalesce(sum(Delta), 0) FROM gone"_s.arg(table.toLower());
    }
    return statements;
}
