#include "editbespeakform.h"

#include "base/clock.h"
#include "base/messagebox.h"
#include "customers/categorybox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "data/transaction.h"
#include "widgets/datebox.h"
#include "widgets/formgrid.h"
#include "widgets/memoedit.h"
#include "widgets/named.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditBespeakForm *EditBespeakForm = nullptr;

namespace {
// The scheduler's reminder of a saved appointment.
constexpr int ReminderFlag = 4;
constexpr int ReminderLeadMinutes = 10;
constexpr int LabelColourValue = 8689404;
} // namespace

QString visitSubject(const QString &caption)
{
    const int bracket = caption.indexOf(u'】');
    return bracket < 0 ? caption : caption.mid(bracket + 1);
}

TEditBespeakForm::TEditBespeakForm(QWidget *parent)
    : RecordEditor(parent)
{
    using namespace Column::Appointment;
    setObjectName(u"EditBespeakForm"_s);
    setWindowTitle(u"客户预约"_s);

    RzDBEdit1 = namedEdit(u"RzDBEdit1"_s);
    RzDBEdit2 = namedEdit(u"RzDBEdit2"_s);
    RzDBEdit2->setReadOnly(true);
    RzDBEdit2->setEnabled(false);
    RzDBEdit3 = namedEdit(u"RzDBEdit3"_s);
    RzDBComboBox1 = named(new QComboBox, u"RzDBComboBox1"_s);
    RzDBComboBox1->setEditable(true);
    RzDBComboBox1->setInsertPolicy(QComboBox::NoInsert);
    RzDBLookupComboBox1 = named(new QComboBox, u"RzDBLookupComboBox1"_s);
    cxDBDateEdit1 = named(new DateBox, u"cxDBDateEdit1"_s);
    cxDBDateEdit2 = named(new DateBox, u"cxDBDateEdit2"_s);
    cxDBTimeEdit1 = named(new QTimeEdit, u"cxDBTimeEdit1"_s);
    cxDBTimeEdit2 = named(new QTimeEdit, u"cxDBTimeEdit2"_s);
    for (QTimeEdit *time : {cxDBTimeEdit1, cxDBTimeEdit2})
        time->setDisplayFormat(u"HH:mm"_s);
    RzDBMemo1 = named(new MemoEdit(200), u"RzDBMemo1"_s);
    RzDBMemo1->setFixedHeight(RzDBMemo1->fontMetrics().lineSpacing() * 4 + 12);

    setCursor(DM1 ? DM1->ADODataSet8 : nullptr);
    auto *group = new QGroupBox(u"预约内容"_s);
    auto *grid = new FormGrid(group);
    addField(grid, u"相关主题："_s, RzDBEdit1, Caption, 0, 0, 3);
    addField(grid, u"相关客户："_s, RzDBEdit2, ClientName, 1, 0, 3);
    addField(grid, u"联系方式："_s, RzDBComboBox1, LinkType, 2, 0);
    addField(grid, u"相关联系人："_s, RzDBLookupComboBox1, LinkManName, 2, 2);
    const auto when = [](DateBox *date, QTimeEdit *time) {
        auto *row = new QHBoxLayout;
        row->addWidget(date, 1);
        row->addWidget(time);
        return row;
    };
    grid->addField(u"开始时间："_s, when(cxDBDateEdit1, cxDBTimeEdit1), 3, 0);
    grid->addField(u"结束时间："_s, when(cxDBDateEdit2, cxDBTimeEdit2), 3, 2);
    addField(grid, u"地点："_s, RzDBEdit3, Location, 4, 0, 3);
    addField(grid, u"备注："_s, RzDBMemo1, Message, 5, 0, 3);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnMinimumWidth(3, 200);
    bindCategoryBox(this, RzDBComboBox1, u"联系方式"_s);

    RzBitBtn3 = namedButton(u"RzBitBtn3"_s, u"转化为会面记录"_s);
    RzBitBtn1 = namedButton(u"RzBitBtn1"_s, u"保存"_s);
    RzBitBtn1->setDefault(true);
    RzBitBtn2 = namedButton(u"RzBitBtn2"_s, u"退出"_s);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(formButtonRow(RzBitBtn3, {RzBitBtn1, RzBitBtn2}));
    layout->setSizeConstraint(QLayout::SetFixedSize);

    setCloseQuestion(u"您确定要放弃对客户预约记录的修改吗？"_s, MessageIcon::Question);
    connect(RzBitBtn1, &QPushButton::clicked, this, &RecordEditor::save);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TEditBespeakForm::convertToVisit);
    for (DateBox *date : {cxDBDateEdit1, cxDBDateEdit2})
        connect(date, &DateBox::dateChanged, this, &TEditBespeakForm::timeTouched);
    for (QTimeEdit *time : {cxDBTimeEdit1, cxDBTimeEdit2})
        connect(time, &QTimeEdit::timeChanged, this, &TEditBespeakForm::timeTouched);
}

void TEditBespeakForm::showEvent(QShowEvent *event)
{
    // The contacts of the appointment's client, by name.
    const QSignalBlocker block(RzDBLookupComboBox1);
    RzDBLookupComboBox1->clear();
    SharedCursor *contacts = DM1->ADODataSet2;
    for (int row = 0; contacts->ensureKnown(row); ++row)
        RzDBLookupComboBox1->addItem(contacts->valueAt(row, Column::LinkMan::LinkManID).toString());
    fillCategoryBox(RzDBComboBox1, u"联系方式"_s);
    RecordEditor::showEvent(event);
    showTimes();
    RzDBEdit1->setFocus();
}

void TEditBespeakForm::showTimes()
{
    using namespace Column::Appointment;
    m_showing = true;
    const QDateTime start = cursor()->value(Start).toDateTime();
    const QDateTime finish = cursor()->value(Finish).toDateTime();
    cxDBDateEdit1->setDate(start.date());
    cxDBTimeEdit1->setTime(start.time());
    cxDBDateEdit2->setDate(finish.date());
    cxDBTimeEdit2->setTime(finish.time());
    m_showing = false;
}

void TEditBespeakForm::timeTouched()
{
    // Changing a time starts the edit, as typing in a bound field does.
    if (m_showing || !isVisible())
        return;
    if (cursor()->state() == SharedCursor::State::Browse)
        cursor()->edit();
}

QDateTime TEditBespeakForm::startShown() const
{
    return cxDBDateEdit1->isBlank() ? QDateTime()
                                    : QDateTime(cxDBDateEdit1->date(), cxDBTimeEdit1->time());
}

QDateTime TEditBespeakForm::finishShown() const
{
    return cxDBDateEdit2->isBlank() ? QDateTime()
                                    : QDateTime(cxDBDateEdit2->date(), cxDBTimeEdit2->time());
}

bool TEditBespeakForm::checkBeforeSave()
{
    using namespace Column::Appointment;
    const QDateTime start = startShown();
    const QDateTime finish = finishShown();
    // An end left blank is no end after the start either.
    if (start.isValid() && (!finish.isValid() || finish <= start)) {
        MessageBoxes::show(u"重要"_s, u"结束时间必须晚于开始时间，请重新输入！"_s,
                           MessageIcon::Warning);
        return false;
    }
    if (!start.isValid() || RzDBEdit1->text().trimmed().isEmpty()) {
        MessageBoxes::show(u"重要"_s, u"请输入联系主题或客户预约的日期！"_s, MessageIcon::Warning);
        return false;
    }
    SharedCursor *c = cursor();
    if (c->state() == SharedCursor::State::Browse)
        return true;
    // Every save sets the reminder the scheduler shows at the start.
    return c->setValue(Start, start) && c->setValue(Finish, finish) &&
           c->setValue(Options, ReminderFlag) && c->setValue(ReminderDate, start) &&
           c->setValue(ReminderMinutes, ReminderLeadMinutes) &&
           c->setValue(LabelColor, LabelColourValue);
}

void TEditBespeakForm::afterSaved()
{
    if (DM1->Ado_DsRc1->isOpen())
        DM1->Ado_DsRc1->requery();
}

bool TEditBespeakForm::convertToVisit()
{
    using namespace Column;
    SharedCursor *appointments = cursor();
    if (isPending() || appointments->isEmpty() || appointments->currentRow() < 0) {
        MessageBoxes::show(u"提示"_s,
                           u"不能将空记录或正在编辑中的记录转化成正式联系记录！请保存后再试！"_s,
                           MessageIcon::Warning);
        return false;
    }
    if (MessageBoxes::show(u"询问"_s, u"您确定已经完成了预约过程并要将其转化成正式联系记录吗？"_s,
                           MessageIcon::Question, {MbYes, MbNo}) != MbYes)
        return false;
    SharedCursor *visits = DM1->ADODataSet4;
    const QDateTime start = appointments->value(Appointment::Start).toDateTime();
    bool done = false;
    {
        Transaction transaction(DM1->database().connection());
        for (SharedCursor *c : {visits, appointments, DM1->Ado_DsRc, DM1->Ado_DsRc1})
            transaction.touch(c);
        done =
            transaction.isActive() && visits->append() &&
            visits->setValue(ClientVisit::Dates, start) &&
            visits->setValue(ClientVisit::Times, start) &&
            visits->setValue(ClientVisit::ClientName,
                             appointments->value(Appointment::ClientName)) &&
            visits->setValue(ClientVisit::Principal,
                             appointments->value(Appointment::LinkManName)) &&
            visits->setValue(ClientVisit::RelationMode,
                             appointments->value(Appointment::LinkType)) &&
            visits->setValue(ClientVisit::Remark, appointments->value(Appointment::Message)) &&
            visits->setValue(ClientVisit::Personnel, DM1->currentUserName()) &&
            visits->setValue(ClientVisit::Motif,
                             visitSubject(appointments->value(Appointment::Caption).toString())) &&
            visits->post() && appointments->remove() && transaction.commit();
        if (!done && visits->state() != SharedCursor::State::Browse)
            visits->cancel();
    }
    if (!done) {
        MessageBoxes::show(u"错误"_s, u"数据转化过程出现意外失败！"_s, MessageIcon::Critical);
        return false;
    }
    for (SharedCursor *c : {DM1->Ado_DsRc, DM1->Ado_DsRc1}) {
        if (c->isOpen())
            c->requery();
    }
    accept();
    if (openVisitEditor)
        openVisitEditor();
    return true;
}
