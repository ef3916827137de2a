/*
 * A frameless login dialog that fills the UserSession it is given. Each show runs prepare, which
 * resets the attempt count and the fields. prepare decides first-run mode from whether any user
 * exists; in that mode a free-text administrator name and a confirm row replace the name list.
 * btnOKClick either creates that administrator or takes the chosen name, then locates the row in
 * DM1->ADODataSet11 and checks the password. On success, succeed copies the user, the compact-mode
 * choice and the permissions into the session, records the login, and accepts the dialog.
 */
#include "loadform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "settings/settings.h"
#include "users/userstore.h"
#include "version.h"
#include "widgets/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TLoadForm *LoadForm = nullptr;

namespace {

// Builds a margin-free row with an 80-pixel right-aligned caption, so every field starts at the
// same x. The field has stretch 1 and takes the rest of the width. The row itself is returned, so
// a caption and its field can be hidden together.
QWidget *labelled(const QString &label, QWidget *field)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *caption = new QLabel(label);
    caption->setFixedWidth(80);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(caption);
    layout->addWidget(field, 1);
    return row;
}

} // namespace

// The window has no frame, so paintEvent draws the whole background and showEvent places the
// window itself.
TLoadForm::TLoadForm(UserSession *session, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
    , m_session(session)
{
    setObjectName(u"LoadForm"_s);
    setWindowTitle(u"系统登录"_s);
    setFixedSize(430, 300);

    lblTitle = new QLabel(u"Tavrel"_s);
    lblTitle->setObjectName(u"lblTitle"_s);
    QFont big = lblTitle->font();
    big.setPixelSize(26);
    big.setBold(true);
    lblTitle->setFont(big);
    lblTitle->setStyleSheet(u"color: white;"_s);

    RzComboBox1 = named(new QComboBox, u"RzComboBox1"_s);
    RzEdit1 = named(new QLineEdit, u"RzEdit1"_s);
    RzEdit1->setEchoMode(QLineEdit::Password);
    edtAdminName = named(new QLineEdit, u"edtAdminName"_s);
    edtConfirm = named(new QLineEdit, u"edtConfirm"_s);
    edtConfirm->setEchoMode(QLineEdit::Password);
    checkMiniShow = named(new QCheckBox(u"紧凑模式"_s), u"checkMiniShow"_s);
    btnOK = namedButton(u"btnOK"_s, u"确定"_s);
    btnOK->setDefault(true);
    btnCancel = namedButton(u"btnCancel"_s, u"取消"_s);
    // The version text comes from the TAVREL_VERSION macro, converted as Latin-1.
    Ver = new QLabel(u"版本号："_s + QString::fromLatin1(TAVREL_VERSION));
    Ver->setObjectName(u"Ver"_s);
    Ver->setStyleSheet(u"color: #dde;"_s);

    // Both name rows carry the same caption; prepare makes exactly one of them visible.
    m_userRow = labelled(u"用户名："_s, RzComboBox1);
    m_adminRow = labelled(u"用户名："_s, edtAdminName);
    m_confirmRow = labelled(u"确认密码："_s, edtConfirm);

    auto *panel = new QWidget;
    panel->setObjectName(u"panel"_s);
    panel->setStyleSheet(u"#panel { background: rgba(255,255,255,230); border-radius: 6px; }"_s);
    auto *fields = new QVBoxLayout(panel);
    fields->addWidget(m_userRow);
    fields->addWidget(m_adminRow);
    fields->addWidget(labelled(u"密码："_s, RzEdit1));
    fields->addWidget(m_confirmRow);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(checkMiniShow);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    fields->addLayout(buttons);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 10);
    layout->addWidget(lblTitle);
    layout->addStretch();
    layout->addWidget(panel);
    layout->addWidget(Ver);

    connect(btnOK, &QPushButton::clicked, this, &TLoadForm::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoadForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The gradient runs vertically from y 0 to the window height, filling the dialog top to
    // bottom.
    QLinearGradient background(0, 0, 0, height());
    background.setColorAt(0, QColor(0x0b, 0x3d, 0x6e));
    background.setColorAt(1, QColor(0x12, 0x7a, 0x9c));
    p.fillRect(rect(), background);
}

void TLoadForm::showEvent(QShowEvent *event)
{
    // prepare runs on every show, so reopening the dialog starts over with fresh fields and three
    // tries.
    prepare();
    // Centres the dialog on the primary screen's available area; without a primary screen it stays
    // where it is.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TLoadForm::prepare()
{
    checkMiniShow->setChecked(readBoolSetting(Setting::MiniShow));
    LoginAttempt = 1;
    RzEdit1->clear();
    edtConfirm->clear();
    RzComboBox1->clear();
    // With DM1 null, first-run mode is off and the list stays empty. btnOKClick then returns at
    // once.
    m_firstRun = DM1 && !UserStore::hasUsers(*DM1);
    if (DM1 && !m_firstRun) {
        SharedCursor *users = DM1->ADODataSet11;
        // The cursor is opened only when it is not already open; if opening fails, the list stays
        // empty. first returning false on an empty table ends the loop at once.
        if (users->isOpen() || users->open()) {
            for (bool more = users->first(); more; more = users->next())
                RzComboBox1->addItem(users->value(Column::Users::Name).toString());
        }
    }
    lblTitle->setText(m_firstRun ? u"首次使用，请设置系统管理员"_s : u"Tavrel"_s);
    m_userRow->setVisible(!m_firstRun);
    m_adminRow->setVisible(m_firstRun);
    m_confirmRow->setVisible(m_firstRun);
    (m_firstRun ? static_cast<QWidget *>(edtAdminName) : RzEdit1)->setFocus();
}

int TLoadForm::box(const QString &caption, const QString &text, int icon)
{
    // The int icon is cast back to MessageIcon, and the result of MessageBoxes::show is passed
    // through.
    return MessageBoxes::show(caption, text, MessageIcon(icon));
}

// Writes the trimmed name to *name before any check. The checks run in order: empty name, empty
// password, then differing passwords. Each failure shows a message, focuses the field concerned,
// and returns false before UserStore::createAdministrator is tried.
bool TLoadForm::createFirstAdministrator(QString *name)
{
    *name = edtAdminName->text().trimmed();
    if (name->isEmpty()) {
        box(u"提示"_s, u"请输入系统管理员的用户名！"_s, int(MessageIcon::Information));
        edtAdminName->setFocus();
        return false;
    }
    if (RzEdit1->text().isEmpty()) {
        box(u"提示"_s, u"请为系统管理员设置密码！"_s, int(MessageIcon::Information));
        RzEdit1->setFocus();
        return false;
    }
    if (RzEdit1->text() != edtConfirm->text()) {
        box(u"错误"_s, u"您两次输入的密码不一致，请重新输入！"_s, int(MessageIcon::Warning));
        edtConfirm->setFocus();
        return false;
    }
    QString error;
    if (UserStore::createAdministrator(*DM1, *name, RzEdit1->text(), &error))
        return true;
    // Of the creation failures, only a name that does not fit is shown here, with the text
    // createAdministrator put into error.
    if (!UserStore::nameFits(*name)) {
        box(u"提示"_s, error, int(MessageIcon::Information));
        edtAdminName->setFocus();
    } // else the data module has reported it
    return false;
}

void TLoadForm::btnOKClick()
{
    if (!DM1)
        return;
    QString name;
    if (m_firstRun) {
        if (!createFirstAdministrator(&name))
            return;
    } else {
        name = RzComboBox1->currentText();
        // An index below zero means nothing is chosen, as happens when the list is empty.
        if (RzComboBox1->currentIndex() < 0 || name.isEmpty()) {
            box(u"提示"_s, u"请选择一个正确的用户名！"_s, int(MessageIcon::Information));
            RzComboBox1->setFocus();
            return;
        }
    }
    SharedCursor *users = DM1->ADODataSet11;
    // After creating the first administrator, this same lookup moves the cursor to the new row.
    // The cursor stays on the located row for the password check and for succeed.
    if (!users->locate(Column::Users::Name, name)) {
        if (!users->lastError().isEmpty())
            return; // a database failure: no message, the window stays open
        box(u"错误"_s, u"找不到该用户名，请检查您选择的用户名是否正确或与管理员联系！"_s,
            int(MessageIcon::Warning));
        RzComboBox1->setFocus();
        return;
    }
    if (!UserStore::checkPassword(*users, RzEdit1->text())) {
        // LoginAttempt counts the failures so far plus one. A first wrong password says 3 - 1 = 2
        // chances and raises the count to 2. The second says 1 and raises it to 3. The third
        // rejects the dialog without a message.
        if (LoginAttempt >= 3) {
            reject();
            return;
        }
        box(u"错误"_s, u"您输入的密码有误，您还有%1次机会重新输入！"_s.arg(3 - LoginAttempt),
            int(MessageIcon::Warning));
        RzEdit1->setFocus();
        ++LoginAttempt;
        return;
    }
    succeed(name);
}

void TLoadForm::succeed(const QString &name)
{
    // The session is filled before the permissions and the log entry, which take it from
    // m_session.
    m_session->LoggedIn = true;
    m_session->CurrentUser = name;
    m_session->CompactMode = checkMiniShow->isChecked();
    writeBoolSetting(Setting::MiniShow, checkMiniShow->isChecked());
    // Reads the flags from the row btnOKClick located.
    UserStore::SetUserPower(*DM1->ADODataSet11, &m_session->permissions);
    // A failure of the log is swallowed, but a name too long for the log is
    // said: the login leaves no trace otherwise.
    QString why;
    if (!UserStore::UserLanding(*DM1, m_session, &why) && !UserStore::nameFits(name))
        box(u"警告"_s, why, int(MessageIcon::Warning));
    // Both password fields are emptied before the dialog hides, so no password stays in the hidden
    // window.
    RzEdit1->clear();
    edtConfirm->clear();
    // loggedIn is emitted before accept, so its receivers run while the dialog is still open.
    emit loggedIn(name);
    accept();
}
