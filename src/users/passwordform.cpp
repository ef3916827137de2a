/*
 * A change-password dialog for the user the currentUser callback names. On show it locates that
 * user in DM1->ADODataSet11 and displays the name. Saving locates the user again, verifies the old
 * password against the stored value, requires both new entries to match, and writes the new one
 * through UserStore::setPassword. Leaving the repeat field with a mismatch warns at once;
 * m_saidForSave keeps the save click that caused that from warning twice. done clears the fields
 * and the flag however the dialog closes.
 */
#include "passwordform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "users/passwords.h"
#include "users/userstore.h"
#include "widgets/named.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TPasswordForm *PasswordForm = nullptr;

// The callback is called on each show and each save, so the name is taken at that moment.
TPasswordForm::TPasswordForm(std::function<QString()> currentUser, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , m_currentUser(std::move(currentUser))
{
    setObjectName(u"PasswordForm"_s);
    setWindowTitle(u"更改用户密码"_s);
    auto field = [](const QString &name, bool secret) {
        auto *edit = named(new QLineEdit, name);
        if (secret)
            edit->setEchoMode(QLineEdit::Password);
        edit->setMinimumWidth(200);
        return edit;
    };
    edtUser = field(u"edtUser"_s, false);
    // The user name is shown read-only.
    edtUser->setEnabled(false);
    OldPas = field(u"OldPas"_s, true);
    NewPas = field(u"NewPas"_s, true);
    NewPass = field(u"NewPass"_s, true);
    SaveButton = namedButton(u"SaveButton"_s, u"确定"_s);
    SaveButton->setDefault(true);
    btnCancel = namedButton(u"btnCancel"_s, u"放弃"_s);

    auto *form = new QFormLayout;
    form->addRow(u"用户名："_s, edtUser);
    form->addRow(u"输入原密码："_s, OldPas);
    form->addRow(u"输入新密码："_s, NewPas);
    form->addRow(u"重复新密码："_s, NewPass);
    auto *buttons = new QDialogButtonBox;
    buttons->addButton(SaveButton, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // editingFinished fires on Return and also when the field loses focus, which is how leaving it
    // triggers the check.
    connect(NewPass, &QLineEdit::editingFinished, this, &TPasswordForm::repeatLeft);
    connect(SaveButton, &QPushButton::clicked, this, &TPasswordForm::SaveButtonClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TPasswordForm::locateUser()
{
    return DM1->ADODataSet11->locate(Column::Users::Name, m_currentUser());
}

void TPasswordForm::showEvent(QShowEvent *event)
{
    locateUser();
    // The name shown comes from the row the cursor is on after the lookup; SaveButtonClick locates
    // again before it writes.
    edtUser->setText(DM1->ADODataSet11->value(Column::Users::Name).toString());
    OldPas->setFocus();
    QDialog::showEvent(event);
}

void TPasswordForm::repeatLeft()
{
    // m_checking stops a second warning while the first is still open, because the message box
    // taking focus can end editing on the repeat field again. No warning is given while the dialog
    // is hidden.
    if (m_checking || NewPass->text() == NewPas->text() || !isVisible())
        return;
    m_checking = true;
    showMismatch();
    // Left by pressing "确定": that press says no more about it.
    m_saidForSave = SaveButton->isDown();
    m_checking = false;
}

void TPasswordForm::showMismatch()
{
    MessageBoxes::show(u"错误"_s, u"您两次输入的新密码不一致，请重新输入！"_s,
                       MessageIcon::Warning);
    NewPass->setFocus();
}

void TPasswordForm::SaveButtonClick()
{
    SharedCursor *users = DM1->ADODataSet11;
    if (!locateUser()) {
        MessageBoxes::show(u"错误"_s, u"修改密码出现意外错误！"_s, MessageIcon::Critical);
        return;
    }
    // Passwords::verify also accepts a stored value that is not a hash, by plain comparison.
    if (!Passwords::verify(users->value(Column::Users::Password).toString(), OldPas->text())) {
        MessageBoxes::show(u"错误"_s, u"您输入的旧密码有误，请重新输入！"_s, MessageIcon::Warning);
        OldPas->setFocus();
        return;
    }
    // A mistyped repeat must not lock the user out.
    if (NewPas->text() != NewPass->text()) {
        // std::exchange reads the flag and resets it, so only the one click that caused the
        // warning is spared a second one.
        if (!std::exchange(m_saidForSave, false))
            showMismatch();
        return;
    }
    if (!UserStore::setPassword(*users, NewPas->text())) {
        // The generic message is shown only when the cursor has not already dealt with its error.
        if (!users->lastErrorHandled())
            MessageBoxes::show(u"错误"_s, u"修改密码出现意外错误！"_s, MessageIcon::Critical);
        return;
    }
    MessageBoxes::show(u"信息"_s, u"密码修改成功！"_s, MessageIcon::Information);
    accept();
}

void TPasswordForm::done(int result)
{
    // Runs on accept and reject alike, so no typed password and no leftover flag survive into the
    // next showing.
    m_saidForSave = false;
    OldPas->clear();
    NewPas->clear();
    NewPass->clear();
    QDialog::done(result);
}
