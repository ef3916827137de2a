#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

// The rows every new database starts with: provinces and cities with their
// telephone area codes, the search vocabulary and the first category entries.
class ReferenceData
{
public:
    struct City
    {
        QString name;
        QString areaCode; // with its leading 0
    };
    struct Province
    {
        int id;
        QString name;
        QList<City> cities;
    };
    struct Transform
    {
        QString table;
        QString caption;
        QString column;
    };
    struct SortEntry
    {
        QString list;
        QString item;
    };

    static QList<Province> provinces();
    static QList<Transform> transforms();
    static QList<SortEntry> sortEntries();

    // Inserts all of it; the caller holds the transaction.
    static bool install(QSqlDatabase db, QString *error);
};
