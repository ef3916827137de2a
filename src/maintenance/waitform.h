#pragma once

#include "maintenance/maintenancejobs.h"

#include <QDialog>

#include <atomic>

class QLabel;
class QProgressBar;
class QPushButton;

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

    // The same for work that can stop early: the window has a cancel button
    // (and Esc); work is then asked to stop through the function it is
    // given, and the window stays until it has.
    using Cancelled = std::function<bool()>;
    static Maintenance::Result runCancellable(
        QWidget *owner,
        const std::function<Maintenance::Result(const Maintenance::Progress &, const Cancelled &)>
            &work);

    QLabel *lbStatus;
    QProgressBar *progress;
    QPushButton *btnCancel;

protected:
    // Work that cannot be left half-done keeps the window; cancellable work
    // is asked to stop.
    void reject() override;

private:
    static Maintenance::Result execute(
        QWidget *owner,
        const std::function<Maintenance::Result(const Maintenance::Progress &, const Cancelled &)>
            &work,
        bool cancellable);

    std::atomic_bool m_cancelled = false;
};
