/*
 * Shows the login log from DM1->LogData in a ListWindow grid with delete, refresh and print
 * commands, plus buttons that run the same commands through the list. The grid is bound to the log
 * cursor on a show when it is not already bound to it. Deleting reads the key of every selected
 * row first, then finds and removes each one, stopping at the first removal that fails.
 */
#include "logform.h"

#include "base/messagebox.h"
#include "data/columns.h"
#include "data/dm1.h"
#include "widgets/datagrid.h"
#include "widgets/gridoutput.h"
#include "widgets/listwindow.h"
#include "widgets/named.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TLogForm *LogForm = nullptr;

TLogForm::TLogForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"LogForm"_s);
    setWindowTitle(u"系统日志"_s);
    list = named(new ListWindow, u"logList"_s);
    list->setWindowTitle(windowTitle());
    list->mainLayout()->setContentsMargins(0, 0, 0, 0);
    cxGrid = list->dataGrid()->grid();
    cxGrid->setObjectName(u"cxGrid"_s);
    // Extended selection lets several rows be deleted in one command.
    cxGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The fixed grid size, together with the fixed-size layout below, keeps the dialog from being
    // resized.
    list->dataGrid()->setFixedSize(450, 320);
    list->addCommand({DeleteRows, u"删除"_s, QKeySequence::Delete, u"删除所选取的记录"_s});
    list->addSeparator();
    list->addCommand({RefreshLog, u"刷新"_s, {}, {}, ListWindow::Role::Refresh});
    list->addCommand({PrintLog, u"打印"_s, {}, {}, ListWindow::Role::Print, 7});
    // Only deletion is handled here; refresh and print are given roles and are left to the
    // ListWindow.
    connect(list, &ListWindow::commandTriggered, this, [this](int code) {
        if (code == DeleteRows)
            deleteSelected();
    });

    btnDelete = namedButton(u"btnDelete"_s, u"删除"_s);
    btnDelete->setToolTip(u"删除所选取的记录"_s);
    btnPrint = namedButton(u"btnPrint"_s, u"打印"_s);
    btnExit = namedButton(u"btnExit"_s, u"退出"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnDelete, btnPrint, btnExit})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(list);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    list->setCommandScope(this); // F5 anywhere in the window
    // Both buttons go through list->run, so a button and the matching list command behave the
    // same.
    connect(btnDelete, &QPushButton::clicked, this, [this] { list->run(DeleteRows); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { list->run(PrintLog); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TLogForm::showEvent(QShowEvent *event)
{
    using namespace Column::LoginLog;
    if (list->cursor() != DM1->LogData) {
        // The columns are the user name, 90 pixels wide, and the login and logout times, 155
        // pixels each, shown in the locale's date-time format.
        list->bind(DM1->LogData, {{UserName, u"用户名"_s, 90},
                                  {LoadDate, u"登陆日期"_s, 155, DisplayFormat::LocaleDateTime},
                                  {OutDate, u"退出时间"_s, 155, DisplayFormat::LocaleDateTime}});
    }
    // canPrint is asked again on every show, so the button follows whether printing is currently
    // possible.
    btnPrint->setEnabled(GridOutput::canPrint());
    // Other workstations log in too: show the log as it stands now.
    DM1->LogData->requery();
    QDialog::showEvent(event);
    // Focus is set after the base showEvent, once the dialog is being shown.
    cxGrid->setFocus();
}

void TLogForm::deleteSelected()
{
    SharedCursor *log = DM1->LogData;
    const QList<int> rows = list->dataGrid()->selectedCursorRows();
    if (rows.isEmpty())
        return;
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这 %1 条登陆记录吗？"_s.arg(rows.size()),
                           MessageIcon::Question, {MbYes, MbNo}) != MbYes)
        return;
    // Keys are read before any removal, because removing a row shifts the positions the selection
    // gave. For example, with rows 2 and 3 selected, removing row 2 moves the old row 3 up to 2.
    QVariantList keys;
    for (int row : rows)
        keys << log->valueAt(row, Column::LoginLog::Degree);
    for (const QVariant &key : std::as_const(keys)) {
        // A key that can no longer be found is skipped without a message.
        if (!log->locateKey(key))
            continue;
        if (!log->remove()) {
            MessageBoxes::show(u"Tavrel"_s, log->lastError(), MessageIcon::Critical);
            break;
        }
    }
    cxGrid->clearSelection();
}
