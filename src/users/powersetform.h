#pragma once

#include <QDialog>

class DataGrid;
class QPushButton;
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
    // Reads the users again and shows them grouped.
    void reload();

    DataGrid *cxGrid;
    QPushButton *btnNew, *btnEdit, *btnDelete, *btnExit;

public slots:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void deleteClicked();

    TEditPowerForm *m_editor = nullptr;
};

extern TPowerSetForm *PowerSetForm;
