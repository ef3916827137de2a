/*
 * A dialog for provinces and their cities, shown in two grids bound to the data module's ADOTable1
 * and ADODataSet3 cursors. Eight tool buttons, numbered 1 to 8, all go through EditAreas. The
 * first four act on provinces and the last four on cities, in the order edit, add, save, delete.
 * EditDBGrid switches one side between browsing and editing and enables that side's add, save and
 * delete buttons only while editing. Deleting a province removes its cities in the same
 * transaction. Closing asks first when rows are pending, then cancels open edits.
 */
#include "editareaform.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "data/transaction.h"
#include "widgets/cursorgrid.h"
#include "widgets/named.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TEditAreaForm *EditAreaForm = nullptr;

namespace {

struct ButtonDef
{
    QString hint;
    QStyle::StandardPixmap icon;
};

} // namespace

TEditAreaForm::TEditAreaForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"EditAreaForm"_s);
    setWindowTitle(u"区域设置"_s);
    gridProvinces = named(new CursorGrid, u"gridProvinces"_s);
    gridCities = named(new CursorGrid, u"gridCities"_s);
    gridProvinces->setFixedSize(170, 300);
    gridCities->setFixedSize(330, 300);
    for (CursorGrid *grid : {gridProvinces, gridCities})
        grid->setHeaderSorting(false);

    // Entry n-1 belongs to button n. Both halves hold the same four kinds of action, one half per
    // grid.
    const QList<ButtonDef> defs{
        {u"编辑"_s, QStyle::SP_FileDialogDetailedView},
        {u"添加所属区域"_s, QStyle::SP_FileDialogNewFolder},
        {u"保存对所属区域的修改"_s, QStyle::SP_DialogSaveButton},
        {u"删除当前所属区域"_s, QStyle::SP_TrashIcon},
        {u"编辑"_s, QStyle::SP_FileDialogDetailedView},
        {u"添加地区名称"_s, QStyle::SP_FileDialogNewFolder},
        {u"保存对地区名称的修改"_s, QStyle::SP_DialogSaveButton},
        {u"删除当前地区名称"_s, QStyle::SP_TrashIcon},
    };
    // A placeholder at index 0, so that btn[n] is button n, the number EditAreas receives.
    btn << nullptr;
    QHBoxLayout *rows[2] = {new QHBoxLayout, new QHBoxLayout};
    for (int n = 1; n <= 8; ++n) {
        auto *b = named(new QToolButton, u"btn%1"_s.arg(n));
        b->setToolTip(defs[n - 1].hint);
        b->setIcon(style()->standardIcon(defs[n - 1].icon));
        connect(b, &QToolButton::clicked, this, [this, n] { EditAreas(n); });
        // (n-1)/4 is 0 for buttons 1-4 and 1 for buttons 5-8. It puts each button in the row under
        // its grid.
        rows[(n - 1) / 4]->addWidget(b);
        btn << b;
    }
    for (QHBoxLayout *row : rows)
        row->addStretch();

    auto *group = named(new QGroupBox(u"区域信息"_s), u"groupAreas"_s);
    auto *grid = new QGridLayout(group);
    grid->addWidget(gridProvinces, 0, 0);
    grid->addWidget(gridCities, 0, 1);
    grid->addLayout(rows[0], 1, 0);
    grid->addLayout(rows[1], 1, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Both sides start out browsing. This must come after btn is filled, because EditDBGrid
    // enables and disables buttons by index.
    EditDBGrid(gridProvinces, false, 1);
    EditDBGrid(gridCities, false, 2);
}

void TEditAreaForm::showEvent(QShowEvent *event)
{
    // Binds only once; later shows find the grid already on ADOTable1. The constructor does not
    // touch DM1, so DM1 need only exist by the time the dialog is shown.
    if (gridProvinces->cursor() != DM1->ADOTable1) {
        gridProvinces->bind(DM1->ADOTable1, {GridColumn{u"SfName"_s, u"省份"_s, 115}.centred()});
        gridCities->bind(DM1->ADODataSet3, {GridColumn{u"Z_csmc"_s, u"城市"_s, 115}.centred(),
                                            {u"Z_dhqh"_s, u"电话区号"_s, 90},
                                            {u"Z_yb"_s, u"邮编"_s, 80}});
    }
    QDialog::showEvent(event);
}

void TEditAreaForm::EditDBGrid(CursorGrid *grid, bool editing, int side)
{
    // last is fixed from the starting n before the loop advances n, so exactly three buttons
    // change.
    for (int n = side == 1 ? 2 : 6, last = n + 2; n <= last; ++n)
        btn[n]->setEnabled(editing);
    grid->setEditTriggers(editing ? QAbstractItemView::AllEditTriggers
                                  : QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(editing ? QAbstractItemView::SelectItems
                                       : QAbstractItemView::SelectRows);
    grid->setProperty("editing", editing);
}

void TEditAreaForm::EditAreas(int number)
{
    SharedCursor *provinces = DM1->ADOTable1;
    SharedCursor *cities = DM1->ADODataSet3;
    // Posts only a row that is in edit or insert state, then requeries. A cursor in any other
    // state counts as saved.
    auto save = [](SharedCursor *c) {
        if (c->state() == SharedCursor::State::Edit || c->state() == SharedCursor::State::Insert)
            return c->post() && c->requery();
        return true;
    };
    switch (number) {
    case 1:
        EditDBGrid(gridProvinces, true, 1);
        break;
    case 2:
        provinces->append();
        gridProvinces->setFocus();
        break;
    case 3:
        save(provinces);
        EditDBGrid(gridProvinces, false, 1);
        break;
    case 4:
        deleteProvince();
        break;
    case 5:
        EditDBGrid(gridCities, true, 2);
        break;
    case 6:
        // A city is added only while a province is current, since the new row takes its province
        // from the link. The focus moves to the city grid either way.
        if (!provinces->isEmpty())
            cities->append(); // the link fills in the province
        gridCities->setFocus();
        break;
    case 7:
        save(cities);
        EditDBGrid(gridCities, false, 2);
        break;
    case 8:
        deleteCity();
        break;
    default:
        break;
    }
}

void TEditAreaForm::deleteProvince()
{
    SharedCursor *provinces = DM1->ADOTable1;
    if (provinces->isEmpty()) {
        MessageBoxes::show(u"错误"_s, u"没有找到可删除的记录！"_s, MessageIcon::Warning);
        return;
    }
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这条记录吗？这将会使相应的城市信息被删除！"_s,
                           MessageIcon::Question, {MbYes, MbNo}) != MbYes)
        return;
    // The province and its cities go together or not at all.
    const QVariant id = provinces->value(u"ID"_s);
    // The ID was read before the transaction, so the city delete targets the province that was
    // current when the user confirmed.
    Transaction transaction(DM1->database().connection());
    transaction.touch(provinces);
    transaction.touch(DM1->ADODataSet3);
    QSqlQuery q = DM1->ADOQuery1();
    q.prepare(u"DELETE FROM ZoneInfo_Cs WHERE Z_Sfid = :id"_s);
    q.bindValue(u":id"_s, id);
    QString error;
    // Each step runs only if the one before it succeeded, and the first failure's text is kept.
    // The cities are deleted before the province row.
    if (!transaction.isActive())
        error = transaction.lastError();
    else if (!q.exec())
        error = q.lastError().text();
    else if (!provinces->remove())
        error = provinces->lastError();
    else if (!transaction.commit())
        error = transaction.lastError();
    if (!error.isEmpty()) {
        // Any failure rolls back, so the province keeps its cities.
        transaction.rollback();
        MessageBoxes::show(u"错误"_s, u"内容删除失败！在此之前，可能记录已经被删除！\n\n"_s + error,
                           MessageIcon::Critical);
    }
    // Requeried whether or not the delete worked, so the city grid shows the rows as they now
    // stand.
    DM1->ADODataSet3->requery();
}

void TEditAreaForm::deleteCity()
{
    SharedCursor *cities = DM1->ADODataSet3;
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这条记录吗？"_s, MessageIcon::Question,
                           {MbYes, MbNo}) != MbYes)
        return;
    if (cities->isEmpty()) {
        MessageBoxes::show(u"错误"_s, u"没有找到可删除的记录！"_s, MessageIcon::Warning);
        return;
    }
    cities->remove();
}

bool TEditAreaForm::hasPendingRows() const
{
    // A row in insert state counts as pending even if untouched; a row in edit state counts only
    // when it has changed.
    for (SharedCursor *c : {DM1->ADOTable1, DM1->ADODataSet3}) {
        if (c->state() == SharedCursor::State::Insert ||
            (c->state() == SharedCursor::State::Edit && c->isModified()))
            return true;
    }
    return false;
}

void TEditAreaForm::done(int result)
{
    // QDialog routes accept, reject, Esc and the close box through done(), so every way of closing
    // asks here.
    if (hasPendingRows() && MessageBoxes::show(u"询问"_s, u"您确定要放弃对区域设置的修改吗？"_s,
                                               MessageIcon::Question, {MbYes, MbNo}) != MbYes)
        return;
    // Both cursors are cancelled so that no half-entered row stays in them after the dialog
    // closes, and both grids go back to browsing.
    DM1->ADOTable1->cancel();
    DM1->ADODataSet3->cancel();
    EditDBGrid(gridProvinces, false, 1);
    EditDBGrid(gridCities, false, 2);
    DM1->ADODataSet3->requery();
    QDialog::done(result);
}
