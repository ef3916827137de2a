#pragma once

#include "maintenance/maintenancejobs.h"

class QWidget;

// Restore and compaction from the windows: the database replaced under the
// data module, with the progress window while the new one is made.
namespace ReplaceData {

using Prepare = std::function<Maintenance::Result(
    const Maintenance::Source &, Maintenance::Replacement *, const Maintenance::Progress &)>;

// Refuses while another workstation is connected. Otherwise prepare runs
// on a worker thread; when it succeeded, the data module's database is
// replaced and the data module reconnects (Opendata), which reopens the
// shared cursors and lets the windows reopen the user's lists.
Maintenance::Result run(QWidget *owner, const Prepare &prepare);

} // namespace ReplaceData
