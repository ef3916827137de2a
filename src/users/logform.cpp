#include "logform.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "widgets/cursorgrid.h"
#include "widgets/named.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TLogForm *LogForm = nullptr;

TLogForm::TLogForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(u"LogForm"_s);
    setWindowTitle(u"系统日志"_s);
    cxGrid = new CursorGrid;
    cxGrid->setObjectName(u"cxGrid"_s);
    cxGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    cxGrid->setFixedSize(450, 320);

    btnDelete = namedButton(u"btnDelete"_s, u"删除"_s);
    btnDelete->setToolTip(u"删除所选取的记录"_s);
    btnPrint = namedButton(u"btnPrint"_s, u"打印"_s);
    btnPrint->setEnabled(false);
    btnExit = namedButton(u"btnExit"_s, u"退出"_s);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btnDelete, btnPrint, btnExit})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(cxGrid);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnDelete, &QPushButton::clicked, this, &TLogForm::deleteSelected);
    connect(btnPrint, &QPushButton::clicked, this, [this] {
        if (m_printReport)
            m_printReport(7);
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TLogForm::setReportPrinter(std::function<void(int)> printReport)
{
    m_printReport = std::move(printReport);
    btnPrint->setEnabled(bool(m_printReport));
}

void TLogForm::showEvent(QShowEvent *event)
{
    if (cxGrid->cursor() != DM1->LogData) {
        cxGrid->bind(DM1->LogData, {{u"UserName"_s, u"用户名"_s, 90},
                                    {u"LoadDate"_s, u"登陆日期"_s, 155},
                                    {u"OutDate"_s, u"退出时间"_s, 155}});
    }
    // Other workstations log in too: show the log as it stands now.
    DM1->LogData->requery();
    QDialog::showEvent(event);
}

void TLogForm::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F5) {
        DM1->LogData->requery();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TLogForm::deleteSelected()
{
    SharedCursor *log = DM1->LogData;
    const QList<int> rows = cxGrid->selectedCursorRows();
    if (rows.isEmpty())
        return;
    if (MessageBoxes::show(u"询问"_s, u"您确定要删除这 %1 条登陆记录吗？"_s.arg(rows.size()),
                           MessageIcon::Question, {MbYes, MbNo}) != MbYes)
        return;
    QVariantList keys;
    for (int row : rows)
        keys << log->valueAt(row, u"Degree"_s);
    for (const QVariant &key : std::as_const(keys)) {
        if (!log->locateKey(key))
            continue;
        if (!log->remove()) {
            MessageBoxes::show(u"Tavrel"_s, log->lastError(), MessageIcon::Critical);
            break;
        }
    }
    cxGrid->clearSelection();
}
