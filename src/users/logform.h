#pragma once

#include <QDialog>

#include <functional>

class CursorGrid;
class QPushButton;

// The system log window "系统日志": the login log, with deletion of the
// selected rows and printing.
class TLogForm : public QDialog
{
    Q_OBJECT

public:
    explicit TLogForm(QWidget *parent = nullptr);

    // Prints a report by its number; the button is off until one is given.
    void setReportPrinter(std::function<void(int)> printReport);
    void deleteSelected();

    CursorGrid *cxGrid;
    QPushButton *btnDelete, *btnPrint, *btnExit;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::function<void(int)> m_printReport;
};

extern TLogForm *LogForm;
