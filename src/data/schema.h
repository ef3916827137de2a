#pragma once

#include "data/sqlengine.h"

#include <QList>
#include <QString>
#include <QStringList>

// The tables and columns of the database, defined once. The statements that
// create them for either engine are derived from these definitions, and so
// is the spelling of column names handed to the windows.

enum class ColumnType {
    Identity, // auto-increment integer filled by the database
    Integer,
    Varchar,   // text of at most width characters
    Text,      // text without a fixed width
    FixedChar, // text padded with blanks to width characters
    Bit,
    DateTime,
    Money, // decimal(18,2)
};

struct ColumnDef
{
    QString name;
    ColumnType type;
    int width = 0;
    QString defaultValue; // SQL literal, empty for none
};

struct IndexDef
{
    QStringList columns;
    bool unique = false;
    // On the columns' text with Latin letters folded to lower case, for the
    // case-blind lookups and links by name; otherwise in the cursors' order.
    bool folded = false;
    int since = 1; // the schema version that brought it
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    QString key; // the column that finds a row again
    QList<IndexDef> indexes;

    const ColumnDef *column(const QString &name) const; // case-insensitive
};

class Schema
{
public:
    // The widest user name the login log and the records a user writes
    // (Log.UserName, ClientVisit.Personnel) hold.
    static constexpr int UserNameWidth = 50;
    // The telephone server's id of a call (its events carry it): as long
    // as the line protocol allows.
    static constexpr int CallIdWidth = 64;

    static const QList<TableDef> &tables();
    static const TableDef *table(const QString &name); // case-insensitive

    // The defined spelling of a column of a table ("coname" -> "CoName");
    // names not in the table come back unchanged.
    static QString canonicalColumn(const QString &table, const QString &column);

    // CREATE TABLE and CREATE INDEX statements for one engine.
    static QStringList createStatements(SqlEngine engine);
    static QStringList createStatements(const TableDef &table, SqlEngine engine);
    // The tables whose rows the server counts as they come and go, and the
    // table, function and triggers that keep those figures.
    static const QStringList &countedTables();
    static QStringList rowCountStatements(SqlEngine engine);
    // Folds the notes the triggers left into one figure a table.
    static QStringList rowCountCompaction(SqlEngine engine);
    // What brings the tables and indexes from version - 1 to version.
    static QStringList upgradeStatements(int version, SqlEngine engine);
    // Adds a column of the table definitions to a table made without it.
    static QString addColumnStatement(const QString &table, const QString &column,
                                      SqlEngine engine);
    static QString indexName(const TableDef &table, const IndexDef &index);
    // The server's text of a table's telephone columns joined, which its
    // substring index covers: "LinkMan" or "ClientData".
    static QString phoneText(const QString &table, SqlEngine engine);
    static QString createIndexStatement(const TableDef &table, const IndexDef &index,
                                        SqlEngine engine);
    // Latin letters of a text expression folded to lower case, the same way
    // on both engines (SQLite's lower() folds nothing else).
    static QString foldedText(const QString &expression, SqlEngine engine);
};
