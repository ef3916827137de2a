#include "editpowerform.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "users/passwords.h"
#include "users/userstore.h"
#include "widgets/named.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditPowerForm *EditPowerForm = nullptr;

const QStringList TEditPowerForm::PermissionColumns{u"权限管理"_s, u"修改密码"_s, u"打印报表"_s,
                                                    u"导出数据"_s, u"备份还原"_s, u"查看日志"_s};

TEditPowerForm::TEditPowerForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"EditPowerForm"_s);
    setWindowTitle(u"编辑权限"_s);

    RzDBEdit1 = named(new QLineEdit, u"RzDBEdit1"_s);
    RzDBComboBox1 = named(new QComboBox, u"RzDBComboBox1"_s);
    RzDBComboBox1->addItems({u"系统管理员"_s, u"超级用户"_s, u"普通用户"_s});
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
    for (int i = 0; i < 6; ++i) {
        RzDBCheckBox[i] = new QCheckBox(PermissionColumns[i]);
        RzDBCheckBox[i]->setObjectName(u"RzDBCheckBox%1"_s.arg(i + 1));
        grid->addWidget(RzDBCheckBox[i], 3 + i / 4, i % 4);
        connect(RzDBCheckBox[i], &QCheckBox::toggled, this, [this, i](bool on) {
            if (!m_loading)
                users()->setValue(PermissionColumns[i], on);
        });
    }
    grid->addWidget(lblNote, 5, 0, 1, 4);

    auto navButton = [this](const QString &name, Qt::ArrowType arrow, const QString &hint) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setArrowType(arrow);
        b->setToolTip(hint);
        return b;
    };
    navFirst = navButton(u"navFirst"_s, Qt::UpArrow, u"第一条记录"_s);
    navPrior = navButton(u"navPrior"_s, Qt::LeftArrow, u"前一条记录"_s);
    navNext = navButton(u"navNext"_s, Qt::RightArrow, u"下一条记录"_s);
    navLast = navButton(u"navLast"_s, Qt::DownArrow, u"最后一条记录"_s);
    btnSave = namedButton(u"btnSave"_s, u"保存"_s);
    btnSave->setDefault(true);
    btnCancel = namedButton(u"btnCancel"_s, u"取消"_s);
    auto *bottom = new QHBoxLayout;
    for (QToolButton *b : {navFirst, navPrior, navNext, navLast})
        bottom->addWidget(b);
    bottom->addStretch();
    bottom->addWidget(btnSave);
    bottom->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(RzDBEdit1, &QLineEdit::editingFinished, this, &TEditPowerForm::nameLeft);
    connect(RzDBComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_loading)
            users()->setValue(u"用户类型"_s, RzDBComboBox1->currentText());
    });
    auto move = [this](bool (SharedCursor::*step)()) {
        return [this, step] {
            (users()->*step)();
            loadRow();
        };
    };
    connect(navFirst, &QToolButton::clicked, this, move(&SharedCursor::first));
    connect(navPrior, &QToolButton::clicked, this, move(&SharedCursor::prior));
    connect(navNext, &QToolButton::clicked, this, move(&SharedCursor::next));
    connect(navLast, &QToolButton::clicked, this, move(&SharedCursor::last));
    connect(btnSave, &QPushButton::clicked, this, &TEditPowerForm::save);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

SharedCursor *TEditPowerForm::users() const
{
    return DM1->ADODataSet11;
}

void TEditPowerForm::setProtected(bool protect)
{
    RzDBComboBox1->setEnabled(!protect);
    for (QCheckBox *box : RzDBCheckBox)
        box->setEnabled(!protect);
    lblNote->setText(protect ? u"说明：系统管理员拥有最高权限，无需更改。"_s
                             : u"说明：您可以分配、管理各用户权限。"_s);
}

void TEditPowerForm::showEvent(QShowEvent *event)
{
    m_saved = false;
    loadRow();
    QDialog::showEvent(event);
}

void TEditPowerForm::loadRow()
{
    m_loading = true;
    SharedCursor *u = users();
    RzDBEdit1->setText(u->value(u"用户名"_s).toString());
    RzDBComboBox1->setCurrentIndex(RzDBComboBox1->findText(u->value(u"用户类型"_s).toString()));
    for (int i = 0; i < 6; ++i)
        RzDBCheckBox[i]->setChecked(u->value(PermissionColumns[i]).toBool());
    const bool inserting = u->state() == SharedCursor::State::Insert;
    edtPassword->clear();
    edtPassword->setEnabled(inserting);
    m_loading = false;
}

bool TEditPowerForm::nameLeft()
{
    if (m_checkingName || m_loading)
        return true;
    m_checkingName = true;
    const QString name = RzDBEdit1->text();
    const QString before = users()->value(u"用户名"_s).toString();
    QString problem;
    if (name.isEmpty())
        problem = u"对不起，用户名不能为空！"_s;
    else if (name != before && UserStore::isDuplicateName(*DM1, name))
        problem = u"您输入的用户名已存在，请选择其他的用户名！"_s;
    if (!problem.isEmpty()) {
        MessageBoxes::show(u"警告"_s, problem, MessageIcon::Warning);
        RzDBEdit1->setText(before); // the last edit is undone
        RzDBEdit1->setFocus();
    } else if (name != before) {
        users()->setValue(u"用户名"_s, name);
    }
    m_checkingName = false;
    return problem.isEmpty();
}

void TEditPowerForm::save()
{
    if (!nameLeft())
        return;
    SharedCursor *u = users();
    const bool pending =
        u->state() == SharedCursor::State::Edit || u->state() == SharedCursor::State::Insert;
    if (pending) {
        if (u->state() == SharedCursor::State::Insert && !edtPassword->text().isEmpty())
            u->setValue(u"密码"_s, Passwords::hash(edtPassword->text()));
        const bool inserting = u->state() == SharedCursor::State::Insert;
        if (!u->post()) {
            // Reported by the data module, which discarded the change. A new
            // user is gone with it; an edited one shows its stored values.
            if (inserting) {
                m_saved = true;
                reject();
            } else {
                loadRow();
            }
            return;
        }
    }
    u->requery();
    m_saved = true;
    accept();
}

bool TEditPowerForm::confirmDiscard()
{
    const SharedCursor::State state = users()->state();
    if (m_saved || (state != SharedCursor::State::Edit && state != SharedCursor::State::Insert))
        return true;
    MessageRequest ask{
        u"询问"_s, u"您确定要放弃对用户权限的修改吗？"_s, MessageIcon::Warning, {MbYes, MbNo}};
    ask.defaultButton = MbNo;
    return MessageBoxes::show(ask) == MbYes;
}

void TEditPowerForm::done(int result)
{
    if (result == Rejected && !confirmDiscard())
        return;
    users()->cancel(); // a new row that was not saved disappears
    edtPassword->clear();
    QDialog::done(result);
}
