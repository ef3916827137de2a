#pragma once

#include "data/reminderqueries.h"
#include "telephony/calltestform.h"
#include "users/usersession.h"
#include "widgets/windowregistry.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class BlinkingLabel;
class CallHandler;
class CallInPopups;
struct LineDisplay;
class TMNC_OCX;
class EdgeTuckAway;
class GroupBar;
class MainActions;
class MainStatusBar;
class MdiBackground;
class NavigationGroup;
class QDialog;
class QLCDNumber;
class QLabel;
class QMdiArea;
class QMenu;
class QSplitter;
class QToolBar;
class QToolButton;
class ReportPreview;
class TrayControl;

// The program's main window: an MDI frame for the list windows with menus,
// toolbar, line panel, navigation bar and status bar; the login and the
// start-up work that follow its first showing; the user's session until the
// program ends; the tray icon and the tuck-away at the screen edge.
class TMainForm : public QMainWindow
{
    Q_OBJECT

public:
    explicit TMainForm(QWidget *parent = nullptr);
    ~TMainForm() override;

    using WindowFactory = WindowRegistry::Factory;

    QMdiArea *mdiArea() const;
    MainActions *actions() const { return m_actions; }
    UserSession &session() { return m_session; }
    const UserSession &session() const { return m_session; }

    // The login dialog shown at the first showing and after "注销用户".
    void setLoginDialog(QDialog *login) { m_login = login; }
    // The search window "查询" opens; the button waits for it.
    void setSearchDialog(QDialog *search);
    // The windows the window actions open, registered by tag.
    WindowRegistry *windows() const { return m_windows; }

    void ShowWindows(int tag);
    // One window of a class: an open one is brought forward, else a new one
    // becomes a maximised child; in compact mode always a new modal window.
    QWidget *ShowChildWindow(const QString &className, const WindowFactory &create);
    // Enables the protected actions from the logged-in user's permissions.
    void LoadPower();
    // The preview of report number (1–7, 211–214), or why there is nothing
    // to print.
    ReportPreview *PrintReport(int number);
    // Ends the session and logs in again; a cancelled login ends the program.
    void logoutUser();
    // Reads the shared lists again; "数据库刷新失败!" on an error.
    void refreshData();
    // Counts every product's sold quantity again from all order lines.
    void StatProductSell();
    // The user's lists of today, opened again after the connection was
    // rebuilt (a restore, a compaction).
    void reopenUserLists();
    // Rebuilds the birthday group with today's birthdays.
    void ShowCalendar();
    void OClickBirthday(int contactNum);
    // "This week" as a range of bound dates, by the [SetWeek] setting.
    ReminderQueries::DateRange OutToStarAndEnd() const;
    void toggleNavigation();
    bool isNavigationCollapsed() const;
    // Compact mode: a narrow bar of navigation groups; and back to the full
    // window for a login without it.
    void applyCompactMode();
    void leaveCompactMode();
    bool isCompact() const { return m_compact; }

    // The line state display, as the call handling reports it.
    void showLine(const LineDisplay &display);

    // The caller-ID client, the call handling and the two call popups.
    TMNC_OCX *TMNC;
    CallHandler *calls() const { return m_calls; }
    CallInPopups *callInPopups() const { return m_popups; }
    // Connects to the telephone server at [Phone] Address; on failure says
    // so once and keeps trying in the background.
    bool ConnectPhoneServer();
    // The popups' picture and auto-close time from the settings.
    void LoadCallInSettings();
    // F12: the call test window, made on first use.
    QAction *acTestCallIn;
    TfrmCallTest *callTestWindow() const { return m_callTest; }

    // The contact list's locate, set where the customer windows are registered.
    std::function<void(QWidget *contactList, int contactNum)> locateContact;

    QToolBar *RzToolbar1;
    QToolButton *RzToolButton1, *RzToolButton2, *RzToolButton4, *RzToolButton5, *RzToolButton6;
    QWidget *panelLed;
    BlinkingLabel *lbState;
    QLCDNumber *ledNumber;
    QSplitter *splitter;
    GroupBar *RzGroupBar1;
    NavigationGroup *RzGroup6;
    MainStatusBar *statusPanes;
    QLabel *RzStatusPane2;
    TrayControl *tray;
    EdgeTuckAway *tuckAway;

signals:
    // The first showing found no database, or no login succeeded: the program ends.
    void startupAborted();
    // The first showing's login and the work after it are done.
    void startupFinished();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void FormShow();
    // What a login brings to the window: the work scheduler, compact mode.
    void startSessionWindows();
    void fitLinePanel();
    bool runLogin();
    bool afterLogin();
    void tileChildren(Qt::Orientation direction);
    void abortStartup();
    // The menus, line panel, navigation button and MDI area of the full window.
    void showFullWindowParts(bool shown);
    void applyProvider();
    void restorePlacement();
    void savePlacement();
    void buildToolbar();
    void buildNavigation();
    void openHelp();
    void showAbout();
    void setUpCalls();
    void openCallTest();
    // The 拨号 button of a telephone number field.
    void dialNumber(const QString &stored);
    // A click on a popup's client or contact.
    void openCallerClient(const QString &customer, const QString &contactKey,
                          const QString &contactName);
    void bringForward();

    MdiBackground *m_background;
    MainActions *m_actions;
    QMenu *m_modulesMenu = nullptr;
    QMenu *m_windowsMenu = nullptr;
    QPointer<QDialog> m_login;
    QPointer<QDialog> m_search;
    WindowRegistry *m_windows;
    UserSession m_session;
    QList<int> m_navigationSizes;
    QAction *m_navigationButtonAction = nullptr;
    QAction *m_panelLedAction = nullptr;
    bool m_shown = false;
    bool m_compact = false;
    // The full window's size and state, for leaving compact mode.
    QSize m_fullSize;
    bool m_fullMaximized = false;
    bool m_askBeforeClosing = true;
    CallInPopups *m_popups;
    CallHandler *m_calls;
    QPointer<TfrmCallTest> m_callTest;
};

extern TMainForm *MainForm;
