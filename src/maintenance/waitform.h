#pragma once

#include "maintenance/maintenancejobs.h"

#include <QDialog>

class QLabel;
class QProgressBar;

// The progress window shown, modal, while a backup, restore or compaction
// runs on its worker thread.
class TWaitForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWaitForm(QWidget *parent = nullptr);

    // percent -1: the engine does not say how far it is.
    void setStatus(const QString &status, int percent);

    // Runs work on a thread of its own while the window is shown. The
    // worker changes the window only through hand-overs to this thread, so
    // the window is always shown before the worker's end closes it.
    static Maintenance::Result
    run(QWidget *owner,
        const std::function<Maintenance::Result(const Maintenance::Progress &)> &work);

    QLabel *lbStatus;
    QProgressBar *progress;

protected:
    void reject() override {} // the work cannot be left half-done
};
