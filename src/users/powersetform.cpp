/*
 * Lists the users of DM1->ADODataSet11 in a DataGrid grouped by the Type column, and opens
 * m_editor to add or edit the current row. Each show opens the cursor if needed, then binds or
 * refreshes the grid. New appends a row before the editor runs; edit and row activation use the
 * current row. Delete asks first, then refuses when UserStore::TestAdministrators reports true,
 * and otherwise removes the row. Every close calls cancel on the cursor.
 */
#include "powersetform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "users/editpowerform.h"
#include "users/userstore.h"
#include "widgets/datagrid.h"
#include "widgets/groupbymodel.h"
#include "widgets/named.h"

#include <QCollator>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TPowerSetForm *PowerSetForm = nullptr;

namespace {
QList<GridColumn> gridColumns()
{
    using namespace Column::Users;
    // The name column is 80 pixels wide. Each of the six flag columns is 60 pixels wide and shows
    // a check mark for true. For both, the column name is also the caption.
    QList<GridColumn> columns{{Name, Name, 80}};
    for (const QString &flag :
         {ViewLog, PrintReports, ExportData, PowerManage, ChangePassword, BackupRestore})
        columns.append({flag, flag, 60, DisplayFormat::Truth, u"✔"_s});
    return columns;
}
} // namespace

TPowerSetForm::TPowerSetForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"PowerSetForm"_s);
    setWindowTitle(u"权限设置"_s);

    cxGrid = named(new DataGrid, u"cxGrid"_s);
    cxGrid->setMinimumSize(540, 280);
    // The groups read in Chinese order, descending, as the type texts sort there.
    auto collator = std::make_shared<QCollator>(QLocale(QLocale::Chinese, QLocale::China));
    cxGrid->groups()->setGroupOrder([collator](const QVariant &a, const QVariant &b) {
        return collator->compare(a.toString(), b.toString()) > 0;
    });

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

    // Kind 1 appends a new row before editing; kind 2 edits the current row.
    connect(btnNew, &QPushButton::clicked, this, [this] { ShowPowerChange(1); });
    connect(btnEdit, &QPushButton::clicked, this, [this] { ShowPowerChange(2); });
    connect(cxGrid, &DataGrid::rowActivated, this, [this] { ShowPowerChange(2); });
    connect(btnDelete, &QPushButton::clicked, this, &TPowerSetForm::deleteClicked);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TPowerSetForm::showEvent(QShowEvent *event)
{
    reload();
    QDialog::showEvent(event);
}

void TPowerSetForm::reload()
{
    SharedCursor *users = DM1->ADODataSet11;
    // The result of open is not checked; reload goes on to bind or refresh either way.
    if (!users->isOpen())
        users->open();
    // The first show binds and groups the grid; later shows only refresh, which keeps the existing
    // binding and grouping.
    if (cxGrid->cursor() != users) {
        cxGrid->bind(users, gridColumns());
        cxGrid->groupBy(Column::Users::Type, Qt::DescendingOrder);
    } else {
        users->refresh();
    }
}

void TPowerSetForm::ShowPowerChange(int kind)
{
    SharedCursor *users = DM1->ADODataSet11;
    // Without an editor, neither a new nor an edited row is started.
    if (!m_editor)
        return;
    if (kind == 1) {
        // If appending fails, the editor is not opened.
        if (!users->append())
            return;
    } else if (users->currentRow() < 0) {
        return;
    }
    // Protection is decided again on every opening, by the same test that blocks deletion.
    m_editor->setProtected(UserStore::TestAdministrators(*DM1));
    m_editor->exec();
}

void TPowerSetForm::deleteClicked()
{
    SharedCursor *users = DM1->ADODataSet11;
    if (users->currentRow() < 0)
        return;
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这个用户记录吗？"_s, MessageIcon::Question,
                           {MbYes, MbNo}) != MbYes)
        return;
    // The test runs only after the user has confirmed, so any refusal comes after the question.
    if (UserStore::TestAdministrators(*DM1)) {
        MessageBoxes::show(u"警告"_s, u"系统要求必须有一个“系统管理员”！删除操作被拒绝！"_s,
                           MessageIcon::Critical);
        return;
    }
    if (!users->remove())
        MessageBoxes::show(u"Tavrel"_s, users->lastError(), MessageIcon::Critical);
}

void TPowerSetForm::done(int result)
{
    // cancel is called whichever way the dialog closes, including by the exit button.
    DM1->ADODataSet11->cancel();
    QDialog::done(result);
}
