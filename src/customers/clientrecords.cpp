#include "clientrecords.h"

#include "data/columns.h"
#include "data/cursorsql.h"
#include "data/dm1.h"
#include "data/schema.h"
#include "data/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace ClientRecords {

namespace {

QString folded(TDM1 &dm, const QString &expression)
{
    return Schema::foldedText(expression, dm.database().engine());
}

bool run(TDM1 &dm, const BoundSql &sql, QString *error)
{
    QSqlQuery q = dm.ADOQuery1();
    q.setForwardOnly(true);
    return execBound(q, sql, error);
}

int count(TDM1 &dm, const BoundSql &sql, bool *ok)
{
    QSqlQuery q = dm.ADOQuery1();
    q.setForwardOnly(true);
    QString error;
    *ok = execBound(q, sql, &error) && q.next();
    return *ok ? q.value(0).toInt() : 0;
}

// The statements over the linked tables, then the client cursor's own write
// of its current row, in one transaction; then the cursors showing client
// rows are read again.
bool cascade(TDM1 &dm, const QList<BoundSql> &statements, bool (SharedCursor::*writeClient)(),
             QString *error)
{
    SharedCursor &clients = *dm.ADODataSet1;
    // A refused write reads the client row again inside the transaction,
    // and its details follow it there: should it roll back, every cursor
    // that may have read the cascade's rows is read again, the client first.
    const QList<SharedCursor *> readers{dm.ADODataSet2,  dm.ADODataSet4, dm.ADODataSet6,
                                        dm.ADODataSet8,  dm.ADODataSet7, dm.LinkManList,
                                        dm.ADODataSet10, dm.ADODataSet9, dm.SellList,
                                        dm.Ado_DsRc,     dm.Ado_DsRc1};
    {
        Transaction transaction(dm.database().connection());
        if (!transaction.isActive()) {
            *error = transaction.lastError();
            return false;
        }
        transaction.touch(&clients);
        for (SharedCursor *c : readers)
            transaction.touch(c);
        for (const BoundSql &sql : statements) {
            if (!run(dm, sql, error))
                return false;
        }
        if (!(clients.*writeClient)()) {
            *error = clients.lastError();
            return false;
        }
        if (!transaction.commit()) {
            *error = transaction.lastError();
            return false;
        }
    }
    for (SharedCursor *c : readers) {
        if (c->isOpen())
            c->requery();
    }
    return true;
}

} // namespace

const QStringList &linkedTables()
{
    using namespace Column;
    static const QStringList tables{ProductSell::Table, SellDetail::Table, LinkMan::Table,
                                    ClientVisit::Table, Appointment::Table};
    return tables;
}

bool ClearData(TDM1 &dm, const QString &table, const QString &column, const QVariant &value,
               QString *error)
{
    const TableDef *def = Schema::table(table);
    const ColumnDef *col = def ? def->column(column) : nullptr;
    if (!col) {
        *error = u"unknown column \"%1.%2\""_s.arg(table, column);
        return false;
    }
    const bool text = CursorSql::isTextType(col->type);
    const QString where = text ? u"%1 = %2"_s.arg(folded(dm, col->name), folded(dm, u":v"_s))
                               : u"%1 = :v"_s.arg(col->name);
    return run(dm, {u"DELETE FROM %1 WHERE %2"_s.arg(def->name, where), {{u":v"_s, value}}}, error);
}

bool deleteCurrentClient(TDM1 &dm, QString *error)
{
    using namespace Column;
    SharedCursor &clients = *dm.ADODataSet1;
    if (clients.isEmpty() || clients.currentRow() < 0) {
        *error = u"no client is current"_s;
        return false;
    }
    const QString name = clients.value(ClientData::CoName).toString();
    QList<BoundSql> statements;
    for (const QString &table : {LinkMan::Table, ClientVisit::Table, ProductSell::Table,
                                 Appointment::Table, SellDetail::Table}) {
        statements << BoundSql{u"DELETE FROM %1 WHERE %2 = %3"_s.arg(
                                   table, folded(dm, u"ClientName"_s), folded(dm, u":name"_s)),
                               {{u":name"_s, name}}};
    }
    return cascade(dm, statements, &SharedCursor::remove, error);
}

bool renameAndSave(TDM1 &dm, const QString &oldName, const QString &newName, QString *error)
{
    QList<BoundSql> statements;
    // The same name (an edit of the other columns) rewrites no linked row.
    for (const QString &table : oldName == newName ? QStringList() : linkedTables()) {
        statements << BoundSql{u"UPDATE %1 SET ClientName = :new WHERE %2 = %3"_s.arg(
                                   table, folded(dm, u"ClientName"_s), folded(dm, u":old"_s)),
                               {{u":new"_s, newName}, {u":old"_s, oldName}}};
    }
    return cascade(dm, statements, &SharedCursor::post, error);
}

bool isNameTaken(TDM1 &dm, const QString &name, const QVariant &ownNum, bool *ok)
{
    QString sql = u"SELECT count(*) FROM ClientData WHERE %1 = %2"_s.arg(folded(dm, u"CoName"_s),
                                                                         folded(dm, u":name"_s));
    QVariantMap values{{u":name"_s, name}};
    if (!ownNum.isNull()) {
        sql += u" AND Num <> :num"_s;
        values.insert(u":num"_s, ownNum);
    }
    bool done = false;
    const int found = count(dm, {sql, values}, &done);
    if (ok)
        *ok = done;
    return found > 0;
}

bool isCodeConflict(TDM1 &dm, const QString &code, bool inserting, const QString &oldCode)
{
    if (!inserting && code == oldCode)
        return false; // a client may keep its own code
    QString sql = u"SELECT count(*) FROM ClientData WHERE %1 = %2"_s.arg(folded(dm, u"ID"_s),
                                                                         folded(dm, u":code"_s));
    QVariantMap values{{u":code"_s, code}};
    if (!inserting) {
        sql += u" AND Num <> :num"_s;
        values.insert(u":num"_s, dm.ADODataSet1->value(u"Num"_s));
    }
    bool ok = false;
    const int found = count(dm, {sql, values}, &ok);
    return ok && found > 0;
}

bool TestDataType(TDM1 &dm, const QString &text, const QString &listName, QStringList *items)
{
    if (text.isEmpty())
        return false;
    const QVariantMap values{{u":list"_s, listName}, {u":text"_s, text}};
    bool ok = false;
    const int found = count(dm,
                            {u"SELECT count(*) FROM Sort WHERE %1 = %2 AND %3 = %4"_s.arg(
                                 folded(dm, u"Sorts"_s), folded(dm, u":list"_s),
                                 folded(dm, u"Items"_s), folded(dm, u":text"_s)),
                             values},
                            &ok);
    QString error;
    const bool added =
        ok && found == 0 &&
        run(dm, {u"INSERT INTO Sort (Sorts, Items) VALUES (:list, :text)"_s, values}, &error);
    if (added) {
        if (items)
            items->append(text);
        dm.addCategoryItem(listName, text);
    }
    if (ok && dm.ADOSort->isOpen())
        dm.ADOSort->requery();
    return added;
}

bool addCityIfNew(TDM1 &dm, const QString &city)
{
    if (city.isEmpty() || dm.CityList.contains(city, Qt::CaseInsensitive))
        return false;
    const QVariant province = dm.ADOTable1->value(u"ID"_s);
    if (province.isNull())
        return false;
    QString error;
    if (!run(dm,
             {u"INSERT INTO ZoneInfo_Cs (Z_Sfid, Z_csmc) VALUES (:province, :city)"_s,
              {{u":province"_s, province}, {u":city"_s, city}}},
             &error))
        return false;
    if (dm.ADODataSet3->isOpen())
        dm.ADODataSet3->requery();
    dm.UpdateAreaList();
    return true;
}

} // namespace ClientRecords
