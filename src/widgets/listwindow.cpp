#include "listwindow.h"

#include "base/messagebox.h"
#include "data/dm1.h"
#include "data/sharedcursor.h"
#include "widgets/datagrid.h"
#include "widgets/gridoutput.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ListWindow::ListWindow(QWidget *parent)
    : QWidget(parent)
    , m_grid(new DataGrid)
    , m_layout(new QVBoxLayout(this))
    , m_menu(new QMenu(this))
{
    m_grid->setObjectName(u"cxGrid1"_s);
    m_menu->setObjectName(u"PopupMenu1"_s);
    m_menu->setToolTipsVisible(true);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->addWidget(m_grid, 1);
    for (QWidget *view :
         {static_cast<QWidget *>(m_grid->grid()), static_cast<QWidget *>(m_grid->tree())}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint &pos) {
            updateMenu();
            m_menu->exec(view->mapToGlobal(pos));
        });
    }
    connect(m_menu, &QMenu::aboutToShow, this, &ListWindow::updateMenu);
    connect(m_grid, &DataGrid::rowActivated, this, [this] { openDetails(); });
}

SharedCursor *ListWindow::cursor() const
{
    return m_grid->cursor();
}

void ListWindow::bind(SharedCursor *cursor, const QList<GridColumn> &columns)
{
    m_grid->bind(cursor, columns);
    if (m_baseStatement.isEmpty())
        m_baseStatement = cursor->statement();
}

QAction *ListWindow::addCommand(const Command &command)
{
    auto *action = new QAction(command.caption, this);
    action->setObjectName(u"N%1"_s.arg(command.code));
    action->setData(command.code);
    action->setShortcut(command.shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setToolTip(command.hint.isEmpty() ? command.caption : command.hint);
    action->setStatusTip(command.hint);
    if (command.role == Role::Details) {
        QFont bold = action->font();
        bold.setBold(true); // the default entry, as a double click
        action->setFont(bold);
    }
    if (command.role == Role::Refresh && command.shortcut.isEmpty())
        action->setShortcut(QKeySequence(Qt::Key_F5)); // F5 anywhere in the window
    addAction(action);                                 // shortcuts work with the menu closed
    m_menu->addAction(action);
    m_actions.insert(command.code, action);
    m_commands.insert(action, command);
    connect(action, &QAction::triggered, this,
            [this, action] { trigger(m_commands.value(action)); });
    updateMenu();
    return action;
}

QAction *ListWindow::exportEntry() const
{
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it) {
        if (it.value().role == Role::Export)
            return it.key();
    }
    return nullptr;
}

void ListWindow::keyPressEvent(QKeyEvent *event)
{
    // A key the grid left alone that an entry carries (where the shortcut
    // machinery did not take it first).
    const QKeySequence pressed(event->keyCombination());
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it) {
        if (it.key()->shortcut() == pressed && it.key()->isEnabled() && it.key()->isVisible()) {
            trigger(it.value());
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void ListWindow::setCommandScope(QWidget *scope)
{
    // The entries' shortcuts work wherever the focus is in the scope.
    scope->addActions(actions());
    m_scope = scope;
}

void ListWindow::addSeparator()
{
    m_menu->addSeparator();
}

void ListWindow::updateMenu()
{
    for (auto it = m_commands.cbegin(); it != m_commands.cend(); ++it) {
        if (it.value().role == Role::Export) {
            it.key()->setVisible(GridOutput::exportAllowed());
            it.key()->setEnabled(GridOutput::canExport());
        } else if (it.value().role == Role::Print) {
            it.key()->setEnabled(GridOutput::canPrint());
        }
    }
}

void ListWindow::run(int code)
{
    if (QAction *a = m_actions.value(code)) {
        updateMenu();
        if (a->isEnabled())
            trigger(m_commands.value(a));
        return;
    }
    dispatch(code);
}

void ListWindow::trigger(const Command &command)
{
    switch (command.role) {
    case Role::Command:
        dispatch(command.code);
        break;
    case Role::Details:
        openDetails();
        break;
    case Role::Refresh:
        refreshList();
        break;
    case Role::Reset:
        resetList();
        break;
    case Role::Filter:
        m_grid->showFilterDialog();
        break;
    case Role::Print:
        GridOutput::print(command.report);
        break;
    case Role::Export:
        if (GridOutput::exportAllowed())
            GridOutput::exportGrid(m_grid, listTitle());
        break;
    }
}

QString ListWindow::listTitle() const
{
    return windowTitle();
}

void ListWindow::dispatch(int code)
{
    emit commandTriggered(code);
}

void ListWindow::openDetails()
{
    SharedCursor *list = cursor();
    if (!list || list->currentRow() < 0)
        return;
    // A row that is gone meanwhile shows nothing rather than another row.
    if (m_detailCursor && DM1 && !DM1->GoToDataSet(list, m_detailCursor))
        return;
    showDetails();
}

bool ListWindow::refreshList()
{
    SharedCursor *list = cursor();
    return list && list->requery();
}

bool ListWindow::resetList()
{
    SharedCursor *list = cursor();
    if (!list)
        return false;
    if (!m_baseStatement.isEmpty() &&
        (list->statement() != m_baseStatement || !list->statementConditions().isEmpty())) {
        list->close();
        list->setStatement(m_baseStatement);
    }
    // The grid's filters are dropped with the statement's.
    return m_grid->clearFilters() && (list->isOpen() || list->open());
}
