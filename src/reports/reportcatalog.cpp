/*
 * Maps each report number to a layout name and one of the data module's cursors. Only 5 and 213
 * set saleLines, so their orders print their own lines.
 */
#include "reportcatalog.h"

#include "data/dm1.h"

using namespace Qt::StringLiterals;

ReportCatalog::Entry ReportCatalog::forNumber(TDM1 &dm, int number)
{
    switch (number) {
    case 1:
        return {u"Client"_s, dm.ADODataSet1};
    case 2:
        return {u"LinkMan"_s, dm.LinkManList};
    case 3:
        return {u"Visit"_s, dm.ADODataSet10};
    case 4:
        return {u"Bespeak"_s, dm.Ado_DsRc};
    case 5:
        return {u"SELL"_s, dm.SellList, true};
    case 6:
        return {u"Product"_s, dm.ADODataSet5};
    case 7:
        return {u"LOG"_s, dm.LogData};
    case 211:
        return {u"LinkMan"_s, dm.ADODataSet2};
    case 212:
        return {u"Visit"_s, dm.ADODataSet4};
    case 213:
        return {u"SELL"_s, dm.ADODataSet6, true};
    case 214:
        return {u"Bespeak"_s, dm.ADODataSet8};
    // The empty entry has no layout and a null master.
    default:
        return {};
    }
}
