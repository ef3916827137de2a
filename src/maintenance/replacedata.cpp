#include "replacedata.h"

#include "data/dm1.h"
#include "maintenance/waitform.h"

using namespace Qt::StringLiterals;

namespace ReplaceData {

Maintenance::Result run(QWidget *owner, const Prepare &prepare)
{
    Database &live = DM1->database();
    QString error;
    if (!live.lockForMaintenance(&error))
        return {false, error, {}};
    const Maintenance::Source source = Maintenance::Source::of(live);
    Maintenance::Replacement replacement;
    // Calls that come meanwhile are written once the database is back.
    DM1->beginReplacing();
    Maintenance::Result result = TWaitForm::run(owner, [&](const Maintenance::Progress &progress) {
        return prepare(source, &replacement, progress);
    });
    if (!result.ok) {
        live.unlockForMaintenance();
        DM1->endReplacing();
        result.message += u"\n现有数据没有改变。"_s;
        return result;
    }
    DM1->closeCursors();
    if (!Maintenance::replaceDatabase(live, replacement, &error))
        result = {false, error + u"\n现有数据没有改变。"_s, {}};
    // Connected again to whichever database is now in place.
    const bool reopened = DM1->Opendata();
    if (reopened)
        DM1->ADODataSet1->requery();
    DM1->endReplacing();
    if (!reopened)
        return {false, result.ok ? QString() : result.message, {}};
    return result;
}

} // namespace ReplaceData
