/*
 * Drives a restore or compaction from the windows. It takes the maintenance lock, runs prepare
 * under the progress window, swaps the replacement in, reconnects the data module, and drops a
 * set-aside server database on the worker.
 */
#include "replacedata.h"

#include "data/dm1.h"
#include "maintenance/waitform.h"

using namespace Qt::StringLiterals;

namespace ReplaceData {

Maintenance::Result run(QWidget *owner, const Prepare &prepare)
{
    Database &live = DM1->database();
    QString error;
    if (!live.lockForMaintenance(&error)) {
        // othersConnected lets the caller tell this refusal from a failed preparation.
        Maintenance::Result refused{false, error, {}};
        refused.othersConnected = true;
        return refused;
    }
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
    // The shared cursors are closed before replaceDatabase closes the connection beneath them.
    DM1->closeCursors();
    QString oldDatabase;
    // After a failure the connection is reopened anyway, because replaceDatabase closed it.
    if (!Maintenance::replaceDatabase(live, replacement, &error, &oldDatabase))
        result = {false, error + u"\n现有数据没有改变。"_s, {}};
    // Connected again to whichever database is now in place.
    const bool reopened = DM1->Opendata();
    if (reopened)
        DM1->ADODataSet1->requery();
    DM1->endReplacing();
    if (result.ok && !oldDatabase.isEmpty()) {
        // The old database is dropped on the worker; one left over is said.
        const Maintenance::Result dropped = TWaitForm::run(owner, [&](const Maintenance::Progress
                                                                          &) {
            QString why;
            return Maintenance::Result{Maintenance::dropOld(source, oldDatabase, &why), why, {}};
        });
        // A leftover old database changes only the message; the restore still counts as done.
        if (!dropped.ok)
            result.message = dropped.message;
    }
    if (reopened)
        return result;
    // Replacing failed and the old database could not be reopened either.
    if (!result.ok)
        return {false, result.message + u"\n无法重新打开数据库：%1"_s.arg(DM1->openError()), {}};
    // The new database is in place but not open, so the caller must restart.
    Maintenance::Result replaced{
        false, u"数据库已经替换，但无法重新打开：%1\n请重新启动程序。"_s.arg(DM1->openError()), {}};
    replaced.replacedNotReopened = true;
    return replaced;
}

} // namespace ReplaceData
