#include "optionform.h"

#include "settings/autorun.h"
#include "settings/settings.h"
#include "widgets/choicegroup.h"
#include "widgets/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <climits>

using namespace Qt::StringLiterals;

TOptionForm *OptionForm = nullptr;

namespace {

QLabel *note(const QString &first, const QString &second = {})
{
    auto *label = new QLabel(second.isEmpty() ? first : first + u'\n' + second);
    label->setStyleSheet(u"color: #555;"_s);
    return label;
}

QWidget *page(std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    for (QWidget *child : widgets)
        layout->addWidget(child);
    layout->addStretch();
    return w;
}

} // namespace

TOptionForm::TOptionForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"OptionForm"_s);
    setWindowTitle(u"系统设置"_s);

    PageControl = named(new QTabWidget, u"PageControl"_s);
    PageControl->setMinimumWidth(580);
    PageControl->addTab(backupPage(), u"数据备份"_s);
    PageControl->addTab(datePage(), u"日期"_s);
    PageControl->addTab(termPage(), u"近期安排"_s);
    PageControl->addTab(reminderPage(), u"预约提醒"_s);
    PageControl->addTab(startupPage(), u"系统启动"_s);
    PageControl->addTab(callerIdPage(), u"来电显示"_s);

    btnSave = named(new QPushButton(u"保存"_s), u"btnSave"_s);
    btnExit = named(new QPushButton(u"退出"_s), u"btnExit"_s);
    btnSave->setDefault(true);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(btnSave, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnExit, QDialogButtonBox::RejectRole);
    connect(btnSave, &QPushButton::clicked, this, &TOptionForm::saveClicked);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QWidget *TOptionForm::backupPage()
{
    BackUpSet = named(
        new ChoiceGroup(u"压缩备份设置"_s, {u"不使用压缩(速度最快，但备份文件可能比较大)"_s,
                                            u"压缩备份的数据库(可能会影响速度，但备份文件较小)"_s}),
        u"BackUpSet"_s);
    BackUpSet->setIndex(1);
    Mode = named(new QComboBox, u"Mode"_s);
    Mode->addItems({u"存储"_s, u"最快"_s, u"较快"_s, u"标准"_s, u"较好"_s, u"最好"_s});
    Mode->setCurrentIndex(3);
    auto *row = new QWidget;
    auto *form = new QFormLayout(row);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(u"数据压缩方式："_s, Mode);
    // What the choices mean for the .Jbk zip archive.
    const QString levels = u"    说明：压缩备份文件为zip格式。“存储”不压缩，“最快”、“较快”、"
                           "“标准”、“较好”、“最好”依次使用deflate压缩级别1、3、6、8、9。"_s;
    Mode->setToolTip(levels);
    auto *note = named(new QLabel(levels), u"lblModeNote"_s);
    note->setWordWrap(true);
    form->addRow(note);
    return page({BackUpSet, row});
}

QWidget *TOptionForm::datePage()
{
    SetWeek = named(new ChoiceGroup(u"每星期第一天"_s, {u"星期天(Windows默认)"_s, u"星期一"_s}),
                    u"SetWeek"_s);
    SetWeek->setIndex(0);
    return page(
        {SetWeek, note(u"    说明：更改此项设置，可以改变“本周安排”中日期"_s, u"的设置。"_s)});
}

QWidget *TOptionForm::termPage()
{
    auto *group = new QGroupBox(u"近期安排最长期限"_s);
    RzSpinEdit1 = named(new QSpinBox, u"RzSpinEdit1"_s);
    // The setting is any whole number; the box must not cut a stored one.
    RzSpinEdit1->setRange(INT_MIN, INT_MAX);
    RzSpinEdit1->setValue(7);
    auto *form = new QFormLayout(group);
    form->addRow(u"设置天数："_s, RzSpinEdit1);
    return page({group, note(u"    说明：更改此项设置，可以改变“近期安排”中日期"_s,
                             u"的设置。建议重新启动程序使其完全生效。"_s)});
}

QWidget *TOptionForm::reminderPage()
{
    Information =
        named(new ChoiceGroup(u"预约到时提醒"_s, {u"显示提示信息(推荐)"_s, u"不显示提示信息"_s}),
              u"Information"_s);
    Information->setIndex(0);
    return page({Information, note(u"    说明：使用信息提醒功能时，系统会自动监视今天日"_s,
                                   u"程安排，并在预定时间到达时给予提醒。"_s)});
}

QWidget *TOptionForm::startupPage()
{
    checkAutorun = named(new QCheckBox(u"随Windows自动启动"_s), u"checkAutorun"_s);
    checkRunCal = named(new QCheckBox(u"启动时，自动打开工作日程模块"_s), u"checkRunCal"_s);
    checkAutorun->setChecked(true);
    checkRunCal->setChecked(true);
    return page({checkAutorun, checkRunCal,
                 note(u"    说明：启动时自动打开工作日程模块，在以紧凑模式启动时无效！"_s)});
}

QWidget *TOptionForm::callerIdPage()
{
    auto *link = new QGroupBox(u"通讯设置"_s);
    txtServerIp = named(new QLineEdit(u"127.0.0.1"_s), u"txtServerIp"_s);
    txtChanel = named(new QSpinBox, u"txtChanel"_s);
    txtChanel->setRange(INT_MIN, INT_MAX);
    auto *linkForm = new QFormLayout(link);
    linkForm->addRow(u"录音服务器地址："_s, txtServerIp);
    linkForm->addRow(u"电话通道："_s, txtChanel);
    linkForm->addRow(note(u"    说明：设置成功后，请重新启动程序！"_s));

    auto *display = new QGroupBox(u"显示选项"_s);
    comCallInAlarm = named(new QComboBox, u"comCallInAlarm"_s);
    comCallInAlarm->addItems({u"弹新窗体显示来电"_s, u"主窗体中显示来电"_s});
    comCallInImg = named(new QComboBox, u"comCallInImg"_s);
    comCallInImg->addItems({u"背景一"_s, u"背景二"_s});
    txtAutoClose = named(new QSpinBox, u"txtAutoClose"_s);
    txtAutoClose->setRange(10, 1000);
    lblAutoClose = named(new QLabel(u"秒后自动关闭"_s), u"lblAutoClose"_s);
    checkShowVisit = named(new QCheckBox(u"来电后立刻显示拜访记录"_s), u"checkShowVisit"_s);
    checkShowVisit->setChecked(true);
    checkShowVisit->setVisible(false);
    auto *seconds = new QHBoxLayout;
    seconds->addWidget(txtAutoClose);
    seconds->addWidget(lblAutoClose);
    seconds->addStretch();
    auto *displayForm = new QFormLayout(display);
    displayForm->addRow(u"来电提醒方式："_s, comCallInAlarm);
    displayForm->addRow(QString(), comCallInImg);
    displayForm->addRow(QString(), seconds);
    connect(comCallInAlarm, &QComboBox::currentIndexChanged, this,
            &TOptionForm::comCallInAlarmChange);
    return page({link, display});
}

void TOptionForm::showEvent(QShowEvent *event)
{
    LoadSet();
    PageControl->setCurrentIndex(0);
    QDialog::showEvent(event);
}

void TOptionForm::done(int result)
{
    QDialog::done(result);
    LoadSet(); // what was not saved is forgotten
}

static int choice(const SettingKey &key, int count)
{
    const int index = readIntSetting(key);
    return index >= 0 && index < count ? index : QString::fromUtf16(key.defaultValue).toInt();
}

void TOptionForm::LoadSet()
{
    BackUpSet->setIndex(choice(Setting::BackUp, BackUpSet->count()));
    Mode->setCurrentIndex(choice(Setting::BackUpLevel, Mode->count()));
    SetWeek->setIndex(readSetting(Setting::WeekStart) == u"0"_s ? 0 : 1);
    RzSpinEdit1->setValue(readIntSetting(Setting::TermDays));
    Information->setIndex(choice(Setting::Information, Information->count()));
    txtServerIp->setText(readSetting(Setting::PhoneAddress));
    txtChanel->setValue(readIntSetting(Setting::PhoneChanel));
    comCallInAlarm->setCurrentIndex(choice(Setting::CallInAlarm, comCallInAlarm->count()));
    comCallInAlarmChange();
    comCallInImg->setCurrentIndex(choice(Setting::CallInBackImg, comCallInImg->count()));
    checkShowVisit->setChecked(readBoolSetting(Setting::CallInShowVisit));
    txtAutoClose->setValue(readIntSetting(Setting::CallInTipAutoClose));
    checkAutorun->setChecked(readBoolSetting(Setting::AutoRun));
    checkRunCal->setChecked(readBoolSetting(Setting::ShowCal));
}

bool TOptionForm::SaveSet()
{
    return writeIntSetting(Setting::BackUp, BackUpSet->index()) &&
           writeIntSetting(Setting::BackUpLevel, Mode->currentIndex()) &&
           writeIntSetting(Setting::WeekStart, SetWeek->index()) &&
           writeIntSetting(Setting::TermDays, RzSpinEdit1->value()) &&
           writeIntSetting(Setting::Information, Information->index()) &&
           writeSetting(Setting::PhoneAddress, txtServerIp->text()) &&
           writeSetting(Setting::PhoneChanel, txtChanel->text()) &&
           writeIntSetting(Setting::CallInAlarm, comCallInAlarm->currentIndex()) &&
           writeIntSetting(Setting::CallInBackImg, comCallInImg->currentIndex()) &&
           writeBoolSetting(Setting::CallInShowVisit, checkShowVisit->isChecked()) &&
           writeSetting(Setting::CallInTipAutoClose, txtAutoClose->text()) &&
           writeBoolSetting(Setting::AutoRun, checkAutorun->isChecked()) &&
           (SetAutoRun(checkAutorun->isChecked()), true) &&
           writeBoolSetting(Setting::ShowCal, checkRunCal->isChecked());
}

void TOptionForm::saveClicked()
{
    if (!SaveSet())
        return;
    if (LoadCallInSettings)
        LoadCallInSettings();
    accept();
}

void TOptionForm::comCallInAlarmChange()
{
    const bool popup = comCallInAlarm->currentIndex() == 0;
    comCallInImg->setEnabled(popup);
    txtAutoClose->setEnabled(popup);
    lblAutoClose->setEnabled(popup);
}

bool TOptionForm::compressBackup() const
{
    return BackUpSet->index() != 0;
}

int TOptionForm::compressionLevel() const
{
    return Mode->currentIndex();
}

int TOptionForm::upcomingDays() const
{
    return RzSpinEdit1->value();
}
