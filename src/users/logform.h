#pragma once

#include <QDialog>

class CursorGrid;
class ListWindow;
class QPushButton;

// The system log window "系统日志": the login log, with deletion of the
// selected rows and printing.
class TLogForm : public QDialog
{
    Q_OBJECT

public:
    // Command codes of the list's entries.
    enum Command { DeleteRows = 1, PrintLog = 2, RefreshLog = 3 };

    explicit TLogForm(QWidget *parent = nullptr);

    void deleteSelected();

    ListWindow *list;
    CursorGrid *cxGrid;
    QPushButton *btnDelete, *btnPrint, *btnExit;

protected:
    void showEvent(QShowEvent *event) override;
};

extern TLogForm *LogForm;
