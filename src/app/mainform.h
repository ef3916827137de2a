#pragma once

#include <QMainWindow>

class QMdiArea;

// The program's main window: an MDI frame for the list windows.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);

    QMdiArea *mdiArea() const { return m_mdiArea; }

signals:
    // The first showing found no database: the program ends.
    void startupAborted();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();

    QMdiArea *m_mdiArea;
    bool m_shown = false;
};

extern TMainForm *MainForm;
