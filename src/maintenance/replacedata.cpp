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
    Maintenance::Result result = TWaitForm::run(owner, [&](const Maintenance::Progress &progress) {
        return prepare(source, &replacement, progress);
    });
    if (!result.ok) {
        live.unlockForMaintenance();
        result.message += u"\n现有数据没有改变。"_s;
        return result;
    }
    DM1->closeCursors();
    if (!Maintenance::replaceDatabase(live, replacement, &error))
        result = {false, error + u"\n现有数据没有改变。"_s, {}};
    // Connected again to whichever database is now in place.
    if (!DM1->Opendata())
        return {false, result.ok ? QString() : result.message, {}};
    DM1->ADODataSet1->requery();
    return result;
}

} // namespace ReplaceData
