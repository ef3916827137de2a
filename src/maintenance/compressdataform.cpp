/*
 * A small dialog that compacts the embedded database by handing Maintenance::prepareCompaction to
 * ReplaceData::run, then reports the outcome. The file path is looked up first, only to refuse
 * when no file stands behind the connection and to name the file in the error. On success the
 * dialog closes with accept(); on failure it stays open and shows one of three messages.
 */
#include "compressdataform.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "maintenance/replacedata.h"
#include "widgets/named.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TCompressDataForm *CompressDataForm = nullptr;

TCompressDataForm::TCompressDataForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"CompressDataForm"_s);
    setWindowTitle(u"压缩数据库"_s);
    auto *picture = new QLabel;
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(48, 48));
    auto *text = named(new QLabel(u"数据库使用一段时间后，可能其内部会因操作\n"
                                  "而生成许多碎片，建议您进行一次压缩，以尽\n"
                                  "可能减少其体积。"_s),
                       u"lbNote"_s);
    // An offset of 1,1 with zero blur draws a hard grey copy of the note just under the text.
    auto *shadow = new QGraphicsDropShadowEffect(text);
    shadow->setOffset(1, 1);
    shadow->setBlurRadius(0);
    shadow->setColor(Qt::gray);
    text->setGraphicsEffect(shadow);
    btnCompress = namedButton(u"btnCompress"_s, u"压缩"_s);
    auto *top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(text);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(btnCompress, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(btnCompress, &QPushButton::clicked, this, &TCompressDataForm::compress);
}

QString TCompressDataForm::LookOutDataSource()
{
    // Also empty while the data module does not exist yet.
    return DM1 ? DM1->database().filePath() : QString();
}

void TCompressDataForm::compress()
{
    const QString path = LookOutDataSource();
    if (path.isEmpty()) {
        MessageBoxes::show(u"错误"_s, u"无法获得数据库来源，压缩数据库失败。"_s,
                           MessageIcon::Critical);
        return;
    }
    // The job function is passed directly as the preparation step; it has the same signature as
    // the restore lambda in the backup dialog.
    const Maintenance::Result result = ReplaceData::run(this, &Maintenance::prepareCompaction);
    if (result.ok) {
        MessageBoxes::show(u"提示"_s, u"数据库压缩成功！"_s, MessageIcon::Information);
        accept();
        return;
    }
    // Other users being connected is a warning and the database is left unchanged. A database that
    // was replaced but not reopened is critical and shows only the job's own message.
    if (result.othersConnected || result.replacedNotReopened) {
        MessageBoxes::show(result.othersConnected ? u"提示"_s : u"错误"_s,
                           result.othersConnected
                               ? u"现在不能压缩数据库：%1\n数据库没有改变。"_s.arg(result.message)
                               : result.message,
                           result.othersConnected ? MessageIcon::Warning : MessageIcon::Critical);
        return;
    }
    // Any other failure is put down to reading the file, with the job's reason appended when it
    // gave one.
    MessageBoxes::show(
        u"错误"_s,
        u"无法正常读取数据库文件“%1”，如果该文件已经损坏或丢失，请重新安装本程序。"_s.arg(path) +
            (result.message.isEmpty() ? QString() : u"\n\n"_s + result.message),
        MessageIcon::Critical);
}
