#include "editlinkmanform.h"

#include "base/messagebox.h"
#include "customers/categorybox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "widgets/datebox.h"
#include "widgets/dialling.h"
#include "widgets/formgrid.h"
#include "widgets/memoedit.h"
#include "widgets/named.h"
#include "widgets/recordnavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditLinkmanForm *EditLinkmanForm = nullptr;

TEditLinkmanForm::TEditLinkmanForm(QWidget *parent)
    : RecordEditor(parent)
{
    using namespace Column::LinkMan;
    setObjectName(u"EditLinkmanForm"_s);
    setWindowTitle(u"编辑客户联系人"_s);

    RzDBEdit1 = namedEdit(u"RzDBEdit1"_s);
    RzDBEdit2 = namedEdit(u"RzDBEdit2"_s);
    RzDBEdit2->setReadOnly(true);
    RzDBEdit2->setEnabled(false);
    RzDBCheckBox1 = named(new QCheckBox(u"主要联系人"_s), u"RzDBCheckBox1"_s);
    RzDBComboBox1 = named(new QComboBox, u"RzDBComboBox1"_s);
    RzDBComboBox2 = named(new QComboBox, u"RzDBComboBox2"_s);
    RzDBEdit3 = namedEdit(u"RzDBEdit3"_s);
    RzDBEdit4 = namedEdit(u"RzDBEdit4"_s);
    RzDBEdit5 = namedEdit(u"RzDBEdit5"_s);
    for (QLineEdit *phone : {RzDBEdit3, RzDBEdit4, RzDBEdit5})
        Dialling::instance().attach(phone);
    RzDBEdit6 = namedEdit(u"RzDBEdit6"_s);
    RzDBEdit7 = namedEdit(u"RzDBEdit7"_s);
    RzDBEdit8 = namedEdit(u"RzDBEdit8"_s);
    cxDBDateEdit1 = named(new DateBox, u"cxDBDateEdit1"_s);
    RzDBMemo1 = named(new MemoEdit(200), u"RzDBMemo1"_s);
    RzDBMemo1->setFixedHeight(RzDBMemo1->fontMetrics().lineSpacing() * 4 + 12);

    setCursor(DM1 ? DM1->ADODataSet2 : nullptr);
    auto *group = new QGroupBox(u"联系人信息"_s);
    auto *grid = new FormGrid(group);
    addField(grid, u"姓名："_s, RzDBEdit1, LinkManID, 0, 0);
    grid->addWidget(RzDBCheckBox1, 0, 3);
    bindField(RzDBCheckBox1, MostlyLinkMan);
    addField(grid, u"公司名称："_s, RzDBEdit2, ClientName, 1, 0, 3);
    addField(grid, u"职务："_s, RzDBComboBox1, Duty, 2, 0);
    addField(grid, u"部门："_s, RzDBComboBox2, Branch, 2, 2);
    addField(grid, u"办公电话："_s, RzDBEdit3, OfficeTEL, 3, 0);
    addField(grid, u"移动电话："_s, RzDBEdit4, MobileTEL, 3, 2);
    addField(grid, u"家庭电话："_s, RzDBEdit5, HomeTEL, 4, 0);
    addField(grid, u"传真："_s, RzDBEdit6, FAX, 4, 2);
    addField(grid, u"电子邮箱："_s, RzDBEdit7, Email, 5, 0);
    addField(grid, u"生日："_s, cxDBDateEdit1, Birthday, 5, 2);
    addField(grid, u"通迅地址："_s, RzDBEdit8, HomeAddress, 6, 0, 3);
    addField(grid, u"备注："_s, RzDBMemo1, Remark, 7, 0, 3);
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(3, 170);
    bindCategoryBox(this, RzDBComboBox1, u"职务设置"_s);
    bindCategoryBox(this, RzDBComboBox2, u"部门设置"_s);

    RzDBNavigator1 = new RecordNavigator;
    setNavigator(RzDBNavigator1);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"保存"_s);
    RzBitBtn2->setDefault(true);
    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"退出"_s);
    auto *bottom = formButtonRow(RzDBNavigator1, {RzBitBtn2, RzBitBtn1});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setCloseQuestion(u"您确定要放弃对联系人资料的修改吗？"_s, MessageIcon::Question);
    connect(RzBitBtn2, &QPushButton::clicked, this, &RecordEditor::save);
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditLinkmanForm::showEvent(QShowEvent *event)
{
    fillCategoryBox(RzDBComboBox1, u"职务设置"_s);
    fillCategoryBox(RzDBComboBox2, u"部门设置"_s);
    RecordEditor::showEvent(event);
    RzDBEdit1->setFocus();
}

void TEditLinkmanForm::afterSaved()
{
    if (DM1->LinkManList->isOpen())
        DM1->LinkManList->requery();
}
