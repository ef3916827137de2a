#include "waitform.h"

#include "widgets/named.h"

#include <QLabel>
#include <QProgressBar>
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
    progress->setRange(0, 0);
    progress->setMinimumWidth(320);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(lbStatus);
    layout->addWidget(progress);
    setModal(true);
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
    TWaitForm wait(owner);
    Maintenance::Result result;
    const Maintenance::Progress report = [&wait](const QString &status, int percent) {
        QMetaObject::invokeMethod(
            &wait, [&wait, status, percent] { wait.setStatus(status, percent); },
            Qt::QueuedConnection);
    };
    QThread *thread = QThread::create([&] { result = work(report); });
    connect(thread, &QThread::finished, &wait, &QDialog::accept, Qt::QueuedConnection);
    thread->start();
    wait.exec();
    thread->wait();
    delete thread;
    return result;
}
