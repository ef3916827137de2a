#pragma once

#include <QDialog>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEditPowerForm;

// The permission window "权限设置": the users grouped by type, with new,
// edit and delete. The last system administrator cannot be deleted.
class TPowerSetForm : public QDialog
{
    Q_OBJECT

public:
    explicit TPowerSetForm(QWidget *parent = nullptr);
    // The user editor, created later in the start-up order.
    void setEditor(TEditPowerForm *editor) { m_editor = editor; }

    // Kind 1: a new user; any other: the current one.
    void ShowPowerChange(int kind);
    // Rebuilds the grid from the users cursor.
    void reload();

    QTreeWidget *cxGrid;
    QPushButton *btnNew, *btnEdit, *btnDelete, *btnExit;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void deleteClicked();
    void rowChosen(QTreeWidgetItem *item);

    TEditPowerForm *m_editor = nullptr;
    bool m_reloading = false;
};

extern TPowerSetForm *PowerSetForm;
