#include "powersetform.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "users/editpowerform.h"
#include "users/userstore.h"
#include "widgets/named.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMap>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TPowerSetForm *PowerSetForm = nullptr;

namespace {
// Grid columns after the user name, in their order.
const QStringList FlagColumns{u"查看日志"_s, u"打印报表"_s, u"导出数据"_s,
                              u"权限管理"_s, u"修改密码"_s, u"备份还原"_s};
} // namespace

TPowerSetForm::TPowerSetForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"PowerSetForm"_s);
    setWindowTitle(u"权限设置"_s);

    cxGrid = new QTreeWidget;
    cxGrid->setObjectName(u"cxGrid"_s);
    cxGrid->setHeaderLabels(QStringList{u"用户名"_s} + FlagColumns);
    cxGrid->setRootIsDecorated(true);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->setColumnWidth(0, 80 + cxGrid->indentation()); // names sit under their group
    for (int i = 1; i <= FlagColumns.size(); ++i)
        cxGrid->setColumnWidth(i, 60);
    cxGrid->header()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid->setMinimumSize(520, 280);

    auto *group = new QGroupBox(u"用户权限分配"_s);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(cxGrid);

    btnNew = namedButton(u"btnNew"_s, u"新建"_s);
    btnEdit = namedButton(u"btnEdit"_s, u"编辑"_s);
    btnDelete = namedButton(u"btnDelete"_s, u"删除"_s);
    btnExit = namedButton(u"btnExit"_s, u"退出"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnNew, btnEdit, btnDelete, btnExit})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnNew, &QPushButton::clicked, this, [this] { ShowPowerChange(1); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { ShowPowerChange(2); });
    connect(cxGrid, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item->parent())
            ShowPowerChange(2);
    });
    connect(btnDelete, &QPushButton::clicked, this, &TPowerSetForm::deleteClicked);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(cxGrid, &QTreeWidget::currentItemChanged, this, &TPowerSetForm::rowChosen);
}

void TPowerSetForm::showEvent(QShowEvent *event)
{
    reload();
    QDialog::showEvent(event);
}

void TPowerSetForm::reload()
{
    SharedCursor *users = DM1->ADODataSet11;
    if (!users->isOpen())
        users->open();
    const QString current = users->value(u"用户名"_s).toString();
    m_reloading = true;
    cxGrid->clear();
    // Groups by type, sorted by the type text in descending order.
    QMap<QString, QTreeWidgetItem *> groups;
    QTreeWidgetItem *currentItem = nullptr;
    for (bool more = users->first(); more; more = users->next()) {
        const QString type = users->value(u"用户类型"_s).toString();
        QTreeWidgetItem *&group = groups[type];
        if (!group) {
            group = new QTreeWidgetItem(QStringList{u"用户类型：%1"_s.arg(type)});
            group->setFirstColumnSpanned(true);
        }
        auto *item = new QTreeWidgetItem(group, QStringList{users->value(u"用户名"_s).toString()});
        for (int i = 0; i < FlagColumns.size(); ++i) {
            item->setCheckState(i + 1, users->value(FlagColumns[i]).toBool() ? Qt::Checked
                                                                             : Qt::Unchecked);
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
        }
        if (item->text(0) == current)
            currentItem = item;
    }
    for (auto it = groups.end(); it != groups.begin();) {
        --it;
        cxGrid->addTopLevelItem(it.value());
        it.value()->setExpanded(true);
        it.value()->setFirstColumnSpanned(true);
    }
    m_reloading = false;
    if (!currentItem && !groups.isEmpty())
        currentItem = groups.last()->child(0);
    if (currentItem)
        cxGrid->setCurrentItem(currentItem);
}

void TPowerSetForm::rowChosen(QTreeWidgetItem *item)
{
    if (m_reloading || !item || !item->parent())
        return;
    DM1->ADODataSet11->locate(u"用户名"_s, item->text(0));
}

void TPowerSetForm::ShowPowerChange(int kind)
{
    SharedCursor *users = DM1->ADODataSet11;
    if (!m_editor)
        return;
    if (kind == 1) {
        if (!users->append())
            return;
    } else if (users->currentRow() < 0) {
        return;
    }
    m_editor->setProtected(UserStore::TestAdministrators(*DM1));
    m_editor->exec();
    reload();
}

void TPowerSetForm::deleteClicked()
{
    SharedCursor *users = DM1->ADODataSet11;
    if (users->currentRow() < 0)
        return;
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这个用户记录吗？"_s, MessageIcon::Question,
                           {MbYes, MbNo}) != MbYes)
        return;
    if (UserStore::TestAdministrators(*DM1)) {
        MessageBoxes::show(u"警告"_s, u"系统要求必须有一个“系统管理员”！删除操作被拒绝！"_s,
                           MessageIcon::Critical);
        return;
    }
    if (!users->remove())
        MessageBoxes::show(u"Tavrel"_s, users->lastError(), MessageIcon::Critical);
    reload();
}

void TPowerSetForm::done(int result)
{
    DM1->ADODataSet11->cancel();
    QDialog::done(result);
}
