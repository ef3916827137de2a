#include "callatform.h"

#include "base/messagebox.h"
#include "customers/categorybox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "widgets/datebox.h"
#include "widgets/formgrid.h"
#include "widgets/memoedit.h"
#include "widgets/named.h"
#include "widgets/recordnavigator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TCallatForm *CallatForm = nullptr;

TCallatForm::TCallatForm(QWidget *parent)
    : RecordEditor(parent)
{
    using namespace Column::ClientVisit;
    setObjectName(u"CallatForm"_s);
    setWindowTitle(Caption);

    RzDBEdit1 = named(new QLineEdit, u"RzDBEdit1"_s);
    RzDBComboBox1 = named(new QComboBox, u"RzDBComboBox1"_s);
    RzDBEdit2 = named(new QLineEdit, u"RzDBEdit2"_s);
    RzDBEdit2->setReadOnly(true);
    RzDBEdit2->setEnabled(false);
    RzDBLookupComboBox1 = named(new QComboBox, u"RzDBLookupComboBox1"_s);
    cxDBDateEdit1 = named(new DateBox, u"cxDBDateEdit1"_s);
    RzDBDateTimeEdit1 = named(new QTimeEdit, u"RzDBDateTimeEdit1"_s);
    RzDBDateTimeEdit1->setDisplayFormat(u"HH:mm:ss"_s);
    RzDBMemo1 = named(new MemoEdit(200), u"RzDBMemo1"_s);
    RzDBMemo1->setFixedHeight(RzDBMemo1->fontMetrics().lineSpacing() * 5 + 12);
    RzDBEdit3 = named(new QLineEdit, u"RzDBEdit3"_s);

    setCursor(DM1 ? DM1->ADODataSet4 : nullptr);
    auto *group = new QGroupBox(u"联系活动"_s);
    auto *grid = new FormGrid(group);
    addField(grid, u"相关主题："_s, RzDBEdit1, Motif, 0, 0, 2);
    addField(grid, u"联系方式："_s, RzDBComboBox1, RelationMode, 1, 0, 2);
    addField(grid, u"相关客户："_s, RzDBEdit2, ClientName, 2, 0, 2);
    addField(grid, u"相关联系人："_s, RzDBLookupComboBox1, Principal, 3, 0, 2);
    addField(grid, u"联系时间："_s, cxDBDateEdit1, Dates, 4, 0);
    grid->addWidget(RzDBDateTimeEdit1, 4, 2);
    bindField(RzDBDateTimeEdit1, Times);
    addField(grid, u"主要内容："_s, RzDBMemo1, Remark, 5, 0, 2);
    addField(grid, u"我方人员："_s, RzDBEdit3, Personnel, 6, 0, 2);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(2, 120);
    bindCategoryBox(this, RzDBComboBox1, u"联系方式"_s);

    RzDBNavigator1 = new RecordNavigator;
    setNavigator(RzDBNavigator1);
    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"保存"_s);
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"退出"_s);
    auto *bottom = formButtonRow(RzDBNavigator1, {RzBitBtn1, RzBitBtn2});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setCloseQuestion(u"您确定要放弃对客户联系记录的修改吗？"_s, MessageIcon::Question);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] {
        m_saveFailed = false;
        // A refused save closes the editor too, its change lost.
        if (!save() && m_saveFailed)
            reject();
    });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TCallatForm::setCallerNumber(const QString &number)
{
    m_callerNumber = number;
    updateCaption();
}

void TCallatForm::updateCaption()
{
    setWindowTitle(m_callerNumber.isEmpty()
                       ? Caption
                       : Caption + u"  【电话号码："_s + m_callerNumber + u"】"_s);
}

void TCallatForm::fillContacts()
{
    // The client's contacts, by name; the blank first for none.
    SharedCursor &contacts = *DM1->ADODataSet2;
    QStringList names{QString()};
    for (int row = 0; contacts.ensureKnown(row); ++row) {
        const QString name = contacts.valueAt(row, Column::LinkMan::LinkManID).toString();
        if (!names.contains(name))
            names << name;
    }
    const QSignalBlocker block(RzDBLookupComboBox1);
    RzDBLookupComboBox1->clear();
    RzDBLookupComboBox1->addItems(names);
}

void TCallatForm::showEvent(QShowEvent *event)
{
    updateCaption();
    fillCategoryBox(RzDBComboBox1, u"联系方式"_s);
    fillContacts();
    RecordEditor::showEvent(event);
    RzDBEdit1->setFocus();
}

bool TCallatForm::checkBeforeSave()
{
    if (!RzDBEdit1->text().isEmpty() || !cxDBDateEdit1->isBlank())
        return true;
    MessageBoxes::show(u"重要"_s, u"请输入主题或客户联系的日期！"_s, MessageIcon::Warning);
    return false;
}

void TCallatForm::afterSaved()
{
    if (DM1->ADODataSet10->isOpen())
        DM1->ADODataSet10->requery();
}

void TCallatForm::saveFailed()
{
    m_saveFailed = true;
    MessageBoxes::show(
        u"错误"_s,
        u"资料保存失败，可能在此之前，已经有用户对这条记录进行了修改！请刷新数据显示后再试。"_s,
        MessageIcon::Warning);
    cursor()->cancel();
}

void TCallatForm::done(int result)
{
    RecordEditor::done(result);
    if (!isVisible())
        setCallerNumber({}); // the next opening is not for that call
}
