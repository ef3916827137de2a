/*
 * Lists the shared category cursor DM1->ADOSort, narrowed to one of four groups picked on a
 * ChoiceGroup. Pressing Delete in the grid removes the current entry after a confirmation, and F5
 * requeries the cursor. The grid is bound in showEvent, not in the constructor, so it can rebind
 * whenever the data module has handed out a different cursor object.
 */
#include "sortsetform.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "widgets/choicegroup.h"
#include "widgets/cursorgrid.h"
#include "widgets/named.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TSortSetForm *SortSetForm = nullptr;

const QStringList &TSortSetForm::groups()
{
    // These names are compared with the Sorts column by chooseGroup, so their text decides which
    // rows each group shows.
    static const QStringList names{u"客户类型"_s, u"部门设置"_s, u"职务设置"_s, u"联系方式"_s};
    return names;
}

TSortSetForm::TSortSetForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"SortSetForm"_s);
    setWindowTitle(u"数据库类别维护"_s);
    RadioGroup1 = named(new ChoiceGroup(u"更改设置类别"_s, groups()), u"RadioGroup1"_s);
    cxGrid = named(new CursorGrid, u"cxGrid"_s);
    cxGrid->setHeaderSorting(false);
    cxGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid->setFixedSize(270, 260);
    // Lets eventFilter take the Delete key before the grid handles it.
    cxGrid->installEventFilter(this);
    auto *note = named(new QLabel(u"    本类数据是您在输入相应的内容时自动添加的的，目的是为\n"
                                  "了方便您可以不用重复输入相同的数据。如果您觉得哪个项目类\n"
                                  "别没有什么用处时，可以将其选中后，按下“DEL”键将其删除。"_s),
                       u"lbNote"_s);
    auto *top = new QHBoxLayout;
    top->addWidget(RadioGroup1, 0, Qt::AlignTop);
    top->addWidget(cxGrid);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(note);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(windowKey(this, Qt::Key_F5), &QAction::triggered, this,
            [] { DM1->ADOSort->requery(); });
    connect(RadioGroup1, &ChoiceGroup::indexChanged, this, &TSortSetForm::chooseGroup);
    // When the data module does not exist yet, chooseGroup returns early; showEvent applies the
    // group again.
    RadioGroup1->setIndex(0);
}

void TSortSetForm::showEvent(QShowEvent *event)
{
    // The grid is rebound on first show and whenever DM1->ADOSort is a different object from the
    // one bound. qMax covers an index of -1, when no group is selected.
    if (cxGrid->cursor() != DM1->ADOSort) {
        cxGrid->bind(DM1->ADOSort, {{u"Items"_s, u"项目"_s, 220}});
        chooseGroup(qMax(0, RadioGroup1->index()));
    }
    QDialog::showEvent(event);
}

void TSortSetForm::chooseGroup(int index)
{
    // Ignores calls made before the data module exists and indexes outside the four groups.
    if (!DM1 || index < 0 || index >= groups().size())
        return;
    DM1->ADOSort->setFilter({{u"Sorts"_s, FilterOp::Equal, groups()[index]}});
}

void TSortSetForm::deleteEntry()
{
    SharedCursor *sort = DM1->ADOSort;
    // An empty list or no current row leaves nothing to delete.
    if (sort->isEmpty() || sort->currentRow() < 0)
        return;
    if (MessageBoxes::show(u"确认"_s, u"删除这条记录吗？"_s, MessageIcon::Question,
                           {MbYes, MbNo}) == MbYes)
        sort->remove();
}

bool TSortSetForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == cxGrid && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        deleteEntry();
        // Returning true keeps the grid from also handling the Delete key.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
