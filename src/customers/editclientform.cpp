#include "editclientform.h"

#include "base/messagebox.h"
#include "customers/categorybox.h"
#include "customers/clientrecords.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "widgets/dialling.h"
#include "widgets/formgrid.h"
#include "widgets/memoedit.h"
#include "widgets/named.h"
#include "widgets/recordnavigator.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditClientForm *EditClientForm = nullptr;

namespace {
QComboBox *editableBox(const QString &name)
{
    auto *box = named(new QComboBox, name);
    box->setEditable(true);
    box->setCompleter(nullptr);
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}
} // namespace

TEditClientForm::TEditClientForm(QWidget *parent)
    : RecordEditor(parent)
{
    using namespace Column::ClientData;
    setObjectName(u"EditClientForm"_s);
    setWindowTitle(u"编辑客户资料"_s);

    RzDBEdit1 = namedEdit(u"RzDBEdit1"_s);
    RzDBEdit2 = namedEdit(u"RzDBEdit2"_s);
    RzDBEdit3 = namedEdit(u"RzDBEdit3"_s);
    RzDBEdit4 = namedEdit(u"RzDBEdit4"_s);
    RzDBEdit4->setValidator(new QIntValidator(0, 999999999, RzDBEdit4));
    RzDBEdit5 = namedEdit(u"RzDBEdit5"_s);
    Dialling::instance().attach(RzDBEdit5);
    RzDBEdit6 = namedEdit(u"RzDBEdit6"_s);
    RzDBEdit7 = namedEdit(u"RzDBEdit7"_s);
    RzDBEdit8 = namedEdit(u"RzDBEdit8"_s);
    RzDBComboBox1 = editableBox(u"RzDBComboBox1"_s);
    RzDBLookupComboBox2 = named(new QComboBox, u"RzDBLookupComboBox2"_s);
    DBComboBox2 = editableBox(u"DBComboBox2"_s);
    RzDBComboBox2 = editableBox(u"RzDBComboBox2"_s);
    RzDBComboBox2->addItems({u"★★★★★"_s, u"★★★★"_s, u"★★★"_s, u"★★"_s, u"★"_s});
    RzDBMemo1 = named(new MemoEdit(200), u"RzDBMemo1"_s);
    RzDBMemo1->setFixedHeight(RzDBMemo1->fontMetrics().lineSpacing() * 4 + 12);

    setCursor(DM1 ? DM1->ADODataSet1 : nullptr);
    auto *group = new QGroupBox(u" 客户资料信息 "_s);
    auto *grid = new FormGrid(group);
    addField(grid, u"客户代码："_s, RzDBEdit1, ID, 0, 0);
    addField(grid, u"客户等级："_s, RzDBComboBox2, ClientTier, 0, 2);
    addField(grid, u"公司名称："_s, RzDBEdit2, CoName, 1, 0, 3);
    addField(grid, u"客户类型："_s, RzDBComboBox1, ClientTypes, 2, 0);
    auto *area = new QHBoxLayout;
    area->addWidget(RzDBLookupComboBox2, 1);
    area->addWidget(DBComboBox2, 1);
    grid->addField(u"所属区域："_s, area, 2, 2);
    bindField(RzDBLookupComboBox2, Area);
    bindField(DBComboBox2, Region);
    addField(grid, u"通迅地址："_s, RzDBEdit3, Address, 3, 0, 3);
    addField(grid, u"邮政编码："_s, RzDBEdit4, Postalcode, 4, 0);
    addField(grid, u"电话："_s, RzDBEdit5, TEL, 4, 2);
    addField(grid, u"传真："_s, RzDBEdit6, FAX, 5, 0);
    addField(grid, u"电子邮件："_s, RzDBEdit7, EMail, 5, 2);
    addField(grid, u"公司主页："_s, RzDBEdit8, WEBs, 6, 0, 3);
    addField(grid, u"公司概况："_s, RzDBMemo1, Remark, 7, 0, 3);
    grid->setColumnMinimumWidth(1, 170);
    grid->setColumnMinimumWidth(3, 230);
    bindCategoryBox(this, RzDBComboBox1, u"客户类型"_s);
    addLeaveCheck(RzDBEdit1, [this] { return codeLeft(); });
    addLeaveCheck(DBComboBox2, [this] { return cityLeft(); });
    addLeaveCheck(RzDBComboBox2, [this] { return cityLeft(); });

    auto *navigator = new RecordNavigator;
    setNavigator(navigator);
    btnAddLinkMan = namedButton(u"btnAddLinkMan"_s, u"增加联系人"_s);
    btnAddLinkMan->setToolTip(u"增加该公司联系人"_s);
    btnAddVisit = namedButton(u"btnAddVisit"_s, u"增加拜访记录"_s);
    btnAddBespeak = namedButton(u"btnAddBespeak"_s, u"增加预约记录"_s);
    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"保存"_s);
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"退出"_s);
    auto *details = new QHBoxLayout;
    for (QPushButton *b : {btnAddLinkMan, btnAddVisit, btnAddBespeak})
        details->addWidget(b);
    details->addStretch();
    auto *bottom = formButtonRow(navigator, {RzBitBtn1, RzBitBtn2});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(details);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setCloseQuestion(u"该客户资料已经修改过，您确定要放弃保存并退出吗？"_s, MessageIcon::Question);
    connect(RzBitBtn1, &QPushButton::clicked, this, &RecordEditor::save);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzDBLookupComboBox2, &QComboBox::currentTextChanged, this,
            &TEditClientForm::provinceChosen);
    if (DM1) {
        connect(DM1, &TDM1::cityListChanged, this, &TEditClientForm::fillCities);
        connect(DM1, &TDM1::categoryListsChanged, this,
                [this] { fillCategoryBox(RzDBComboBox1, u"客户类型"_s); });
    }
    connect(btnAddLinkMan, &QPushButton::clicked, this,
            [this] { addDetail(DM1->ADODataSet2, openLinkmanEditor); });
    connect(btnAddVisit, &QPushButton::clicked, this,
            [this] { addDetail(DM1->ADODataSet4, openVisitEditor); });
    connect(btnAddBespeak, &QPushButton::clicked, this,
            [this] { addDetail(DM1->ADODataSet8, openBespeakEditor); });
}

void TEditClientForm::showEvent(QShowEvent *event)
{
    fillCategoryBox(RzDBComboBox1, u"客户类型"_s);
    fillProvinces();
    fillCities(DM1->CityList);
    btnAddBespeak->setEnabled(bool(openBespeakEditor));
    RecordEditor::showEvent(event);
    RzDBEdit1->setFocus();
}

void TEditClientForm::fillProvinces()
{
    SharedCursor &provinces = *DM1->ADOTable1;
    QStringList names;
    for (int row = 0; provinces.ensureKnown(row); ++row)
        names << provinces.valueAt(row, Column::ZoneInfo_Sf::SfName).toString();
    const QSignalBlocker block(RzDBLookupComboBox2);
    const QString current = RzDBLookupComboBox2->currentText();
    RzDBLookupComboBox2->clear();
    RzDBLookupComboBox2->addItems(names);
    RzDBLookupComboBox2->setCurrentIndex(RzDBLookupComboBox2->findText(current));
}

void TEditClientForm::fillCities(const QStringList &cities)
{
    const QSignalBlocker block(DBComboBox2);
    const QString text = DBComboBox2->currentText();
    DBComboBox2->clear();
    DBComboBox2->addItems(cities);
    DBComboBox2->setCurrentText(text);
}

void TEditClientForm::provinceChosen(const QString &province)
{
    // The province shown is the current one: its cities are offered.
    if (!province.isEmpty() &&
        DM1->ADOTable1->value(Column::ZoneInfo_Sf::SfName).toString() != province)
        DM1->ADOTable1->locate(Column::ZoneInfo_Sf::SfName, province);
}

bool TEditClientForm::codeLeft()
{
    const SharedCursor::State state = cursor()->state();
    if (!isFieldChanged(RzDBEdit1) || state == SharedCursor::State::Browse)
        return true;
    if (!ClientRecords::isCodeConflict(*DM1, RzDBEdit1->text(),
                                       state == SharedCursor::State::Insert, DM1->OldClientID))
        return true;
    MessageBoxes::show(u"错误"_s, u"您输入的编号已存在，请重新输入！"_s, MessageIcon::Critical);
    revertField(RzDBEdit1);
    return false;
}

bool TEditClientForm::cityLeft()
{
    ClientRecords::addCityIfNew(*DM1, DBComboBox2->currentText().trimmed());
    return true;
}

bool TEditClientForm::checkBeforeSave()
{
    const SharedCursor::State state = cursor()->state();
    if (state == SharedCursor::State::Browse && !isPending())
        return true;
    // Every table links to its client by the company name: two clients of
    // one name would share, and lose, each other's rows.
    const QString name = RzDBEdit2->text().trimmed();
    const QVariant own = state == SharedCursor::State::Insert
                             ? QVariant()
                             : cursor()->value(Column::ClientData::Num);
    if (!ClientRecords::isNameTaken(*DM1, name, own))
        return true;
    MessageBoxes::show(u"错误"_s, u"已经有名为“%1”的客户，请输入另一个公司名称！"_s.arg(name),
                       MessageIcon::Warning);
    RzDBEdit2->setFocus();
    return false;
}

bool TEditClientForm::postRow()
{
    SharedCursor *clients = cursor();
    const QString newName = clients->value(Column::ClientData::CoName).toString();
    if (clients->state() != SharedCursor::State::Edit || newName == DM1->OldCoName)
        return clients->post();
    QString error;
    if (ClientRecords::renameAndSave(*DM1, DM1->OldCoName, newName, &error))
        return true;
    if (clients->state() == SharedCursor::State::Edit) {
        // The row was not reached: the data module said nothing yet.
        MessageBoxes::show(u"错误"_s, u"客户名称修改失败，所有资料保持原样：\n"_s + error,
                           MessageIcon::Warning);
        clients->cancel();
    }
    return false;
}

void TEditClientForm::addDetail(SharedCursor *detail, const std::function<void()> &open)
{
    // The detail links to the client by its stored name: save it first.
    if (isPending() && !writeRow())
        return;
    if (!open || !detail->isOpen() || !detail->append())
        return;
    open();
}
