/*
 * Shows a frameless modal progress window while a job runs on a worker thread, and returns the
 * job's result once that thread has ended. execute builds the window and gives the job two
 * functions: a report function that queues status changes to the window's thread, and a cancel
 * query that reads the atomic flag. It then runs the dialog's event loop until the thread's
 * finished signal, queued back, accepts it. reject only raises the flag, so the window never
 * closes before the job does.
 */
#include "waitform.h"

#include "widgets/named.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TWaitForm::TWaitForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(u"WaitForm"_s);
    setWindowTitle(u"进度条"_s);
    setAutoFillBackground(true);
    setPalette(QPalette(Qt::white));
    lbStatus = named(new QLabel(u"正在备份数据库，请稍候……"_s), u"lbStatus"_s);
    progress = named(new QProgressBar, u"progress"_s);
    // Range 0..0 makes the bar a busy indicator until setStatus supplies a percent.
    progress->setRange(0, 0);
    progress->setMinimumWidth(320);
    btnCancel = named(new QPushButton(u"取消"_s), u"btnCancel"_s);
    btnCancel->hide();
    connect(btnCancel, &QPushButton::clicked, this, &TWaitForm::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(lbStatus);
    layout->addWidget(progress);
    layout->addWidget(btnCancel, 0, Qt::AlignRight);
    setModal(true);
}

void TWaitForm::reject()
{
    // A hidden button marks non-cancellable work, so Esc is ignored, and a second cancel does
    // nothing. The dialog is not closed here; it stays until the worker's end accepts it.
    if (btnCancel->isHidden() || m_cancelled)
        return;
    m_cancelled = true;
    btnCancel->setEnabled(false);
    lbStatus->setText(u"正在取消，请稍候……"_s);
}

void TWaitForm::setStatus(const QString &status, int percent)
{
    lbStatus->setText(status);
    if (percent < 0) {
        progress->setRange(0, 0); // a moving bar
    } else {
        progress->setRange(0, 100);
        progress->setValue(percent);
    }
}

Maintenance::Result
TWaitForm::run(QWidget *owner,
               const std::function<Maintenance::Result(const Maintenance::Progress &)> &work)
{
    return execute(
        owner,
        [&](const Maintenance::Progress &progress, const Cancelled &) { return work(progress); },
        false);
}

Maintenance::Result TWaitForm::runCancellable(
    QWidget *owner,
    const std::function<Maintenance::Result(const Maintenance::Progress &, const Cancelled &)>
        &work)
{
    return execute(owner, work, true);
}

Maintenance::Result TWaitForm::execute(
    QWidget *owner,
    const std::function<Maintenance::Result(const Maintenance::Progress &, const Cancelled &)>
        &work,
    bool cancellable)
{
    TWaitForm wait(owner);
    wait.btnCancel->setVisible(cancellable);
    Maintenance::Result result;
    // Runs on the worker thread. The queued call carries status and percent by value to the
    // window's thread, and once cancelled, later reports are dropped so the cancelling text stays.
    const Maintenance::Progress report = [&wait](const QString &status, int percent) {
        QMetaObject::invokeMethod(
            &wait,
            [&wait, status, percent] {
                if (!wait.m_cancelled)
                    wait.setStatus(status, percent);
            },
            Qt::QueuedConnection);
    };
    const Cancelled cancelled = [&wait] { return wait.m_cancelled.load(); };
    QThread *thread = QThread::create([&] { result = work(report, cancelled); });
    connect(thread, &QThread::finished, &wait, &QDialog::accept, Qt::QueuedConnection);
    thread->start();
    wait.exec();
    // Joins the thread before result is read and before the window the lambdas refer to goes out
    // of scope.
    thread->wait();
    delete thread;
    return result;
}
