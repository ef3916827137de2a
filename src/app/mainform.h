#pragma once

#include "usersession.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class MainActions;
class QDialog;
class QLabel;
class QMdiArea;
class QMenu;

// The program's main window: an MDI frame for the list windows, the menus
// and actions, the login that follows the first showing, and the user's
// session until the program ends.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    MainActions *actions() const { return m_actions; }
    UserSession &session() { return m_session; }
    const UserSession &session() const { return m_session; }

    // The login dialog shown at the first showing and after "注销用户".
    void setLoginDialog(QDialog *login) { m_login = login; }
    // A modal dialog opened by a window action's tag.
    void registerDialog(int tag, QDialog *dialog);

    void ShowWindows(int tag);
    // Enables the protected actions from the logged-in user's permissions.
    void LoadPower();
    // Ends the session and logs in again; a cancelled login ends the program.
    void logoutUser();

    QLabel *RzStatusPane2;

signals:
    // The first showing found no database, or no login succeeded: the program ends.
    void startupAborted();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormShow();
    bool runLogin();
    void abortStartup();
    void applyProvider();
    void restorePlacement();
    void savePlacement();

    QMdiArea *m_mdiArea;
    MainActions *m_actions;
    QMenu *m_modulesMenu = nullptr;
    QMenu *m_windowsMenu = nullptr;
    QPointer<QDialog> m_login;
    QHash<int, QPointer<QDialog>> m_dialogs;
    UserSession m_session;
    bool m_shown = false;
    bool m_askBeforeClosing = true;
};

extern TMainForm *MainForm;
