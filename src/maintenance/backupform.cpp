/*
 * A dialog that lists the backups in the backup folder and runs backup, delete and restore on
 * them. The compression choices are read again on each show: from the options dialog when it
 * exists, otherwise from the stored settings. Backup runs Maintenance::backUp inside a cancellable
 * wait form. Restore hands Maintenance::prepareRestore to ReplaceData::run as its preparation
 * step. Every result goes through ShowProcessMessages, and the list is rebuilt after each job and
 * on F5.
 */
#include "backupform.h"

#include "base/clock.h"
#include "base/messagebox.h"
#include "data/dm1.h"
#include "maintenance/backupfiles.h"
#include "maintenance/replacedata.h"
#include "maintenance/waitform.h"
#include "settings/optionform.h"
#include "settings/settings.h"
#include "widgets/formgrid.h"
#include "widgets/named.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TBackUpForm *BackUpForm = nullptr;

TBackUpForm::TBackUpForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"BackUpForm"_s);
    setWindowTitle(u"备份数据"_s);
    ListView1 = named(new QTreeWidget, u"ListView1"_s);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setHeaderLabels({u"备份文件名"_s, u"类型"_s, u"大小"_s, u"备份日期"_s});
    // Pixel widths for the name, type, size and date columns. Every header except the name is
    // centred, to match the centred cells that UpdateList adds.
    const QList<int> widths{170, 70, 70, 128};
    for (int i = 0; i < widths.size(); ++i) {
        ListView1->setColumnWidth(i, widths[i]);
        if (i > 0)
            ListView1->headerItem()->setTextAlignment(i, Qt::AlignCenter);
    }
    ListView1->setFixedSize(460, 260);

    btnBackup = namedButton(u"btnBackup"_s, u"备份"_s);
    btnDelete = namedButton(u"btnDelete"_s, u"删除"_s);
    btnRestore = namedButton(u"btnRestore"_s, u"还原"_s);
    btnExit = namedButton(u"btnExit"_s, u"退出"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ListView1);
    layout->addLayout(formButtonRow(nullptr, {btnBackup, btnDelete, btnRestore, btnExit}));
    // Together with the list's fixed size, this keeps the dialog from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(windowKey(this, Qt::Key_F5), &QAction::triggered, this, &TBackUpForm::UpdateList);
    connect(btnBackup, &QPushButton::clicked, this, &TBackUpForm::backUp);
    connect(btnDelete, &QPushButton::clicked, this, &TBackUpForm::deleteSelected);
    connect(btnRestore, &QPushButton::clicked, this, &TBackUpForm::restoreSelected);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

QString TBackUpForm::backupFolder() const
{
    // The reason for a failure is dropped here; an empty result makes UpdateList show nothing.
    // Because BackupFiles::folder() creates the folder, merely showing the dialog can create it.
    QString error;
    return BackupFiles::folder(QCoreApplication::applicationDirPath(), m_folderOverride, &error);
}

void TBackUpForm::showEvent(QShowEvent *event)
{
    // The options dialog holds the choices; before it exists, the file.
    m_compress = OptionForm ? OptionForm->compressBackup() : readBoolSetting(Setting::BackUp);
    m_level = OptionForm ? OptionForm->compressionLevel() : readIntSetting(Setting::BackUpLevel);
    UpdateList();
    QDialog::showEvent(event);
}

void TBackUpForm::UpdateList()
{
    // Cleared first, so a folder that cannot be made leaves an empty list rather than stale rows.
    ListView1->clear();
    const QString folder = backupFolder();
    if (folder.isEmpty())
        return;
    // Archives come before plain backups, each group in name order, as list() returns them.
    for (const BackupFiles::Entry &e : BackupFiles::list(folder)) {
        const bool archive = e.kind == BackupFiles::Kind::Archive;
        auto *item = new QTreeWidgetItem(
            ListView1, {e.fileName, archive ? u"压缩文档"_s : u"备份文档"_s,
                        BackupFiles::sizeText(e.size), BackupFiles::dateText(e.modified)});
        item->setIcon(
            0, style()->standardIcon(archive ? QStyle::SP_DriveHDIcon : QStyle::SP_FileIcon));
        for (int i = 1; i < 4; ++i)
            item->setTextAlignment(i, Qt::AlignCenter);
    }
}

void TBackUpForm::ShowProcessMessages(const Maintenance::Result &result)
{
    MessageRequest box;
    box.caption = u"提示"_s;
    box.ownedByActiveWindow = false;
    // Three cases. A success may carry a note, which turns the box into a warning. Other
    // workstations still being connected (a warning) and a database replaced but not reopened
    // (critical) show their own message alone. Any other failure gets the generic failure text,
    // followed by the reason when there is one.
    if (result.ok) {
        box.text = u"数据库维护操作成功！"_s;
        box.icon = MessageIcon::Information;
        if (!result.message.isEmpty()) { // done, with something left to do
            box.text += u"\n\n"_s + result.message;
            box.icon = MessageIcon::Warning;
        }
    } else if (result.replacedNotReopened || result.othersConnected) {
        box.text = result.message;
        box.icon = result.othersConnected ? MessageIcon::Warning : MessageIcon::Critical;
    } else {
        box.text = u"数据库维护操作失败，请稍候再试！"_s;
        if (!result.message.isEmpty())
            box.text += u"\n\n"_s + result.message;
        box.icon = MessageIcon::Critical;
    }
    MessageBoxes::show(box);
}

QString TBackUpForm::selectedFile() const
{
    const QList<QTreeWidgetItem *> selected = ListView1->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->text(0);
}

void TBackUpForm::backUp()
{
    QString error;
    const QString folder =
        BackupFiles::folder(QCoreApplication::applicationDirPath(), m_folderOverride, &error);
    if (folder.isEmpty()) {
        // Built the way the jobs build a failure: not ok, with the folder error as the message.
        ShowProcessMessages({false, error, {}});
        return;
    }
    // The source and the start time are taken before the job starts; the start time becomes the
    // backup's file name.
    const Maintenance::Source source = Maintenance::Source::of(DM1->database());
    const QDateTime start = Clock::now();
    // The worker lambda gets copies of the choices, not the dialog's members, while it runs.
    const bool compress = m_compress;
    const int level = m_level;
    const Maintenance::Result result = TWaitForm::runCancellable(
        this, [=](const Maintenance::Progress &progress, const TWaitForm::Cancelled &cancelled) {
            return Maintenance::backUp(source, folder, compress, level, start, progress, cancelled);
        });
    ShowProcessMessages(result);
    UpdateList();
}

void TBackUpForm::deleteSelected()
{
    const QString name = selectedFile();
    if (name.isEmpty())
        return;
    MessageRequest box{u"询问"_s,
                       u"您确定要删除这一个备份文件吗？删除后不能恢复！"_s,
                       MessageIcon::Question,
                       {MbYes, MbNo},
                       false};
    if (MessageBoxes::show(box) != MbYes)
        return;
    // A file already gone is just as deleted; one that stays keeps its row.
    QFile file(QDir(backupFolder()).filePath(name));
    if (!file.remove() && QFileInfo::exists(file.fileName())) {
        MessageBoxes::show(u"错误"_s, u"无法删除备份文件“%1”：%2"_s.arg(name, file.errorString()),
                           MessageIcon::Critical);
        return;
    }
    // Only the selected row goes, without rereading the folder; selectedFile() has already made
    // sure a row is selected.
    delete ListView1->selectedItems().first();
}

void TBackUpForm::restoreSelected()
{
    const QString name = selectedFile();
    if (name.isEmpty())
        return;
    const QString path = QDir(backupFolder()).filePath(name);
    // The file may have been removed since the list was read, so the list is refreshed and the
    // stale row disappears.
    if (!QFileInfo(path).isFile()) {
        MessageBoxes::show(u"错误"_s, u"您所选择的数据库备份文件不存在，请选择其他备份文件！"_s,
                           MessageIcon::Warning);
        UpdateList();
        return;
    }
    if (MessageBoxes::show(u"提醒"_s, u"还原Tavrel数据时，将导致现有数据被覆盖，您确定要还原吗？"_s,
                           MessageIcon::Question, {MbYes, MbNo}) != MbYes)
        return;
    // ReplaceData::run receives only the preparation step, with the backup path captured by value.
    // The outcome is shown the same way as a backup's.
    ShowProcessMessages(ReplaceData::run(this, [path](const Maintenance::Source &source,
                                                      Maintenance::Replacement *replacement,
                                                      const Maintenance::Progress &progress) {
        return Maintenance::prepareRestore(source, path, replacement, progress);
    }));
    UpdateList();
}
