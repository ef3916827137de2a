#pragma once

#include "widgets/cursorgrid.h"

#include <QHash>
#include <QKeySequence>
#include <QWidget>

class DataGrid;
class QAction;
class QMenu;
class QVBoxLayout;

// What every list window shares: a grid bound to a cursor, the popup menu
// whose items carry command codes, one dispatcher for them, refresh (F5 by
// default),
// reset, the grid's filter ("过滤显示"), the print and export entries, and
// opening a row's details. A list window adds its columns, its menu items
// and its commands.
class ListWindow : public QWidget
{
    Q_OBJECT

public:
    // What an entry does besides carrying its code.
    enum class Role { Command, Details, Refresh, Reset, Filter, Print, Export };

    struct Command
    {
        int code = 0;
        QString caption;
        QKeySequence shortcut;
        QString hint;
        Role role = Role::Command;
        int report = 0; // for Print: the report number
    };

    explicit ListWindow(QWidget *parent = nullptr);

    DataGrid *dataGrid() const { return m_grid; }
    SharedCursor *cursor() const;
    void bind(SharedCursor *cursor, const QList<GridColumn> &columns);
    // The window's statement, which reset restores.
    void setBaseStatement(const QString &statement) { m_baseStatement = statement; }
    QString baseStatement() const { return m_baseStatement; }
    // The cursor whose row a details command shows; GoToDataSet positions it.
    void setDetailCursor(SharedCursor *target) { m_detailCursor = target; }

    QAction *addCommand(const Command &command);
    void addSeparator();
    QMenu *popupMenu() const { return m_menu; }
    QAction *action(int code) const { return m_actions.value(code); }
    // The export entry, when the window has one.
    QAction *exportEntry() const;
    // The entries shown now; the export entry only with the export right.
    void updateMenu();
    // The layout above the grid, for a window's own bar of controls.
    QVBoxLayout *mainLayout() const { return m_layout; }

    // A window holding the list among other controls (a dialog): the
    // entries' shortcuts work wherever the focus is in it.
    void setCommandScope(QWidget *scope);

    // Runs the command with this code, as its menu entry does.
    void run(int code);

    // The window's title as the export names it.
    QString listTitle() const;

signals:
    // A command of role Command; the window's dispatcher acts on it.
    void commandTriggered(int code);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // The dispatcher: by default hands the code to commandTriggered.
    virtual void dispatch(int code);
    // Shows the current row's details: by default GoToDataSet from the list
    // into the detail cursor, then showDetails().
    virtual void openDetails();
    virtual void showDetails() {}
    // Reads the rows again.
    virtual bool refreshList();
    // Back to the window's statement without the grid's filters.
    virtual bool resetList();

private:
    void trigger(const Command &command);

    DataGrid *m_grid;
    QVBoxLayout *m_layout;
    QMenu *m_menu;
    QHash<int, QAction *> m_actions;
    QHash<QAction *, Command> m_commands;
    QString m_baseStatement;
    SharedCursor *m_detailCursor = nullptr;
    QWidget *m_scope = nullptr;
};
