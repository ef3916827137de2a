#pragma once

#include <QStringList>
#include <QVariant>

class TDM1;

// What the customer windows write beyond one row of one cursor: the client
// delete and rename cascades (each all or nothing), the checks of a client's
// code and name, and the category and city lists that grow as users type.
// Every value is bound; every table and column named comes from our schema.
namespace ClientRecords {

// The tables that link to a client by its company name ("ClientName"), in
// the order the rename cascade rewrites them.
const QStringList &linkedTables();

// Deletes every row of a table whose column equals the value (case-blind
// for text, as every link by name is). False with the database's reason.
bool ClearData(TDM1 &dm, const QString &table, const QString &column, const QVariant &value,
               QString *error);

// Deletes the current client of the client cursor with its contacts, visits,
// orders, order lines and appointments, in one transaction; the cursors
// showing those rows are read again. False, with nothing deleted, on failure.
bool deleteCurrentClient(TDM1 &dm, QString *error);

// Saves the client row being edited under its new company name, and
// rewrites the name in every linked table, in one transaction. A failure
// leaves every table as it was (the client cursor's own failure was already
// reported by the data module and its change discarded).
bool renameAndSave(TDM1 &dm, const QString &oldName, const QString &newName, QString *error);

// Whether another client has this company name, whatever the letter case.
// ownNum is the Num of the client being saved (null for a new one).
bool isNameTaken(TDM1 &dm, const QString &name, const QVariant &ownNum, bool *ok = nullptr);

// The client code check of the client editor: a new client may not take a
// code in use; an edited one may keep its own (oldCode) but not take
// another's. Failures to check count as no conflict.
bool isCodeConflict(TDM1 &dm, const QString &code, bool inserting, const QString &oldCode);

// Stores text as a new entry of a category list ("客户类型", "职务设置",
// "部门设置", "联系方式") unless it is there; adds it to items when stored.
// True when an entry was added. Errors store nothing and are not reported.
bool TestDataType(TDM1 &dm, const QString &text, const QString &listName, QStringList *items);

// Adds a city under the province current in the province cursor unless that
// province has it already; the city list is read again. True when added.
bool addCityIfNew(TDM1 &dm, const QString &city);

} // namespace ClientRecords
