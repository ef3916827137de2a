/*
 * Edits one row of the shared users cursor DM1->ADODataSet11 through the RecordEditor base: the
 * name, the type and six permission check boxes are bound to columns of that cursor. Each show
 * binds the form to that cursor when needed, and enables the password field only while a row is
 * being inserted. Leaving the name field rejects an empty or taken name and reverts the edit.
 * Before a save, a typed initial password is hashed into the row. After the save, the password is
 * cleared and the cursor requeried. Callers set setProtected before each exec.
 */
#include "editpowerform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "users/passwords.h"
#include "users/permission.h"
#include "users/userstore.h"
#include "widgets/named.h"
#include "widgets/recordnavigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditPowerForm *EditPowerForm = nullptr;

TEditPowerForm::TEditPowerForm(QWidget *parent)
    : RecordEditor(parent)
{
    setObjectName(u"EditPowerForm"_s);
    setWindowTitle(u"编辑权限"_s);

    RzDBEdit1 = named(new QLineEdit, u"RzDBEdit1"_s);
    // The length cap is enforced while typing, so the name can never exceed
    // UserStore::MaxNameLength characters.
    RzDBEdit1->setMaxLength(UserStore::MaxNameLength);
    RzDBComboBox1 = named(new QComboBox, u"RzDBComboBox1"_s);
    RzDBComboBox1->addItems({UserStore::AdministratorType, u"超级用户"_s, u"普通用户"_s});
    edtPassword = named(new QLineEdit, u"edtPassword"_s);
    edtPassword->setEchoMode(QLineEdit::Password);
    lblNote = named(new QLabel, u"lblNote"_s);

    auto *group = new QGroupBox(u"用户设置"_s);
    auto *grid = new QGridLayout(group);
    grid->addWidget(new QLabel(u"用户名："_s), 0, 0);
    grid->addWidget(RzDBEdit1, 0, 1, 1, 3);
    grid->addWidget(new QLabel(u"用户类型："_s), 1, 0);
    grid->addWidget(RzDBComboBox1, 1, 1, 1, 3);
    grid->addWidget(new QLabel(u"初始密码："_s), 2, 0);
    grid->addWidget(edtPassword, 2, 1, 1, 3);
    // DM1 can still be null while the form is built, which leaves the cursor null here; showEvent
    // binds it again on each show.
    setCursor(DM1 ? DM1->ADODataSet11 : nullptr);
    bindField(RzDBEdit1, Column::Users::Name);
    bindField(RzDBComboBox1, Column::Users::Type);
    // The boxes follow permissions() order and are captioned with their column names. The grid row
    // is 3 + i / 4 and the column is i % 4, so boxes 0 to 3 fill row 3 and boxes 4 and 5 sit in
    // row 4. For example, i = 5 gives row 4, column 1.
    for (int i = 0; i < 6; ++i) {
        const QString column = permissions().at(i).column;
        RzDBCheckBox[i] = named(new QCheckBox(column), u"RzDBCheckBox%1"_s.arg(i + 1));
        grid->addWidget(RzDBCheckBox[i], 3 + i / 4, i % 4);
        bindField(RzDBCheckBox[i], column);
    }
    // Row 5 lies below both rows of check boxes.
    grid->addWidget(lblNote, 5, 0, 1, 4);

    navigator = new RecordNavigator;
    setNavigator(navigator);
    btnSave = namedButton(u"btnSave"_s, u"保存"_s);
    btnSave->setDefault(true);
    btnCancel = namedButton(u"btnCancel"_s, u"取消"_s);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(navigator);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The check runs when focus leaves the name edit; nameLeft returning false reports the problem
    // and reverts the field.
    addLeaveCheck(RzDBEdit1, [this] { return nameLeft(); });
    setCloseQuestion(u"您确定要放弃对用户权限的修改吗？"_s, MessageIcon::Warning, true);
    connect(btnSave, &QPushButton::clicked, this, &RecordEditor::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditPowerForm::setProtected(bool protect)
{
    // Only the type and the flags are locked; the name stays editable either way.
    RzDBComboBox1->setEnabled(!protect);
    for (QCheckBox *box : RzDBCheckBox)
        box->setEnabled(!protect);
    lblNote->setText(protect ? u"说明：系统管理员拥有最高权限，无需更改。"_s
                             : u"说明：您可以分配、管理各用户权限。"_s);
}

void TEditPowerForm::showEvent(QShowEvent *event)
{
    // The cursor is compared first so that an existing binding is not reset on every show.
    if (cursor() != DM1->ADODataSet11)
        setCursor(DM1->ADODataSet11);
    edtPassword->clear();
    // Only a row being inserted can take an initial password; for an existing row the field shows
    // empty and disabled.
    edtPassword->setEnabled(cursor()->state() == SharedCursor::State::Insert);
    RecordEditor::showEvent(event);
}

bool TEditPowerForm::nameLeft()
{
    const QString name = RzDBEdit1->text();
    QString problem;
    // The empty check runs first, so an empty name never reaches UserStore::isNameTaken.
    if (name.isEmpty())
        problem = u"对不起，用户名不能为空！"_s;
    else if (isFieldChanged(RzDBEdit1) &&
             UserStore::isNameTaken(
                 *DM1, name,
                 cursor()->state() == SharedCursor::State::Insert ? QString() : DM1->OldUserName))
        problem = u"您输入的用户名已存在，请选择其他的用户名！"_s;
    if (problem.isEmpty())
        return true;
    MessageBoxes::show(u"警告"_s, problem, MessageIcon::Warning);
    revertField(RzDBEdit1); // the last edit is undone
    return false;
}

bool TEditPowerForm::checkBeforeSave()
{
    SharedCursor *users = cursor();
    // Hashing happens only when inserting with a non-empty password; otherwise the Password column
    // is left as the cursor has it. This method always returns true, so it never blocks a save.
    if (users->state() == SharedCursor::State::Insert && !edtPassword->text().isEmpty())
        users->setValue(Column::Users::Password, Passwords::hash(edtPassword->text()));
    return true;
}

void TEditPowerForm::afterSaved()
{
    edtPassword->clear();
    // The shared users cursor is requeried after every save, using the same cursor the user list
    // is bound to.
    cursor()->requery();
}
