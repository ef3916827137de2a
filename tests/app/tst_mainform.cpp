/*
 * Runs the main window through startup, login, logout, rights, placement, compact mode, child
 * windows, reminders and the line display, against a test database and a local telephone server.
 * init builds a users fixture with an administrator and an ordinary user and starts a PhoneServer
 * on a free port. It stores that port in the settings before constructing TMainForm, then attaches
 * a login dialog and plain dialogs under four tags. Logins are answered through
 * UsersFixture::onNextModal. The first login is answered from a zero-delay timer, and a login
 * opened by Logout is answered by a handler registered just before the trigger. cleanup destroys
 * the window before the server and fixture, so whatever the window writes as it goes happens while
 * both still exist.
 */
#include "app/edgetuckaway.h"
#include "app/mainactions.h"
#include "app/mainform.h"
#include "app/mainstatusbar.h"
#include "app/startup.h"
#include "app/traycontrol.h"
#include "app/welcomeform.h"
#include "base/clock.h"
#include "common/offscreenscreen.h"
#include "common/usersfixture.h"
#include "phoneserver.h"
#include "reports/reportdocument.h"
#include "reports/reportpreview.h"
#include "search/searchform.h"
#include "settings/settings.h"
#include "telephony/callhandler.h"
#include "users/loadform.h"
#include "users/passwords.h"
#include "widgets/blinkinglabel.h"
#include "widgets/groupbar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;

// A Qt Test object. The test main runs each private slot in turn, with init before and cleanup
// after each test function, and feeds each *_data function's rows to the slot of the same name.
class TestMainForm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cancelledLoginEndsTheProgram();
    void splashStaysThroughTheLogin_data();
    void splashStaysThroughTheLogin();
    void permissionsEnableActions_data();
    void permissionsEnableActions();
    void printMenuOpensThePreview();
    void closingAsksAndStampsTheLogout();
    void logoutLogsInAgain();
    void logoutChangesCompactMode();
    void childWindowsAreReused();
    void compactMode();
    void placementRoundTrip_data();
    void placementRoundTrip();
    void tuckedAwayIsStoredWhereItComesBack_data();
    void tuckedAwayIsStoredWhereItComesBack();
    void birthdayGroup_data();
    void birthdayGroup();
    void customerWindowsOpenFromTheMainWindow();
    void searchButtonOpensTheSearch();
    void todaysListsAfterLogin();
    void refreshFailureIsReported();
    void lineStateDisplay();
    void menusAndTiling();

private:
    void answerLogin(const QString &name, const QString &password, bool compact = false);
    void answerLoginCancel();
    void showAndLogIn(const QString &name, const QString &password);

    // Holds the users table, the queries the tests run and the record of message boxes. Answers
    // queued in boxes().answers go to the next questions, shown lists what was asked, and opened
    // lists the URLs the window asked to open.
    std::unique_ptr<UsersFixture> m_f;
    std::unique_ptr<TMainForm> m_main;
    // A telephone server for the window to reach, so it says nothing of it.
    std::unique_ptr<PhoneServer> m_phone;
    // Parented to the main window, so it is destroyed with m_main and needs no reset of its own.
    TLoadForm *m_login = nullptr;
    QList<QDialog *> m_dialogs;
};

// Skips the whole class, with the reason as the message, when no test database can be reached.
void TestMainForm::initTestCase()
{
    if (const QString why = TestDatabase::unavailableReason(); !why.isEmpty())
        QSKIP(qPrintable(why));
}

void TestMainForm::init()
{
    m_f = std::make_unique<UsersFixture>();
    QVERIFY(m_f->ready());
    // Only this user gets the administrator flag, the fourth argument. permissionsEnableActions
    // relies on that difference between the two users.
    QVERIFY(m_f->addUser(u"zhang"_s, Passwords::hash(u"pw"_s), u"系统管理员"_s, true));
    QVERIFY(m_f->addUser(u"li"_s, Passwords::hash(u"pw2"_s), u"普通用户"_s));
    m_phone = std::make_unique<PhoneServer>();
    QString error;
    // Port 0 lets the system pick a free port, which port() reads back for the setting below.
    QVERIFY2(m_phone->listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
    // Written before the window is constructed, so the address is already in the settings whenever
    // the window reads it.
    writeSetting(Setting::PhoneAddress, u"127.0.0.1:%1"_s.arg(m_phone->port()));
    m_main = std::make_unique<TMainForm>();
    // The login dialog works on the window's own session, so accepting it is what sets
    // session().LoggedIn and CurrentUser.
    m_login = new TLoadForm(&m_main->session(), m_main.get());
    m_main->setLoginDialog(m_login);
    // Registering a dialog under a tag lets the matching action be enabled at all; tags left
    // unregistered keep their actions off whatever the rights. The file menu's change-password
    // item carries 56, one of these tags.
    for (int tag : {55, 56, 57, 60}) {
        auto *dialog = new QDialog(m_main.get());
        m_main->windows()->registerDialog(WindowTag(tag), dialog);
    }
}

void TestMainForm::cleanup()
{
    // The window is destroyed first. Its destruction writes the placement that placementRoundTrip
    // reads back, and that write needs the fixture still in place.
    m_main.reset();
    m_phone.reset();
    m_f.reset();
    // Tests that fix the time with Clock::setNow would otherwise leave it fixed for the tests
    // after them.
    Clock::reset();
}

// Registers a handler for the next modal dialog: it checks that the dialog is the login, picks the
// user, types the password, sets the compact box and presses OK. It must be registered before that
// login opens.
void TestMainForm::answerLogin(const QString &name, const QString &password, bool compact)
{
    UsersFixture::onNextModal([name, password, compact](QWidget *w) {
        auto *login = qobject_cast<TLoadForm *>(w);
        QVERIFY(login);
        // findText gives -1 for a name that is not listed, which leaves the combo box with no
        // selection.
        login->RzComboBox1->setCurrentIndex(login->RzComboBox1->findText(name));
        login->RzEdit1->setText(password);
        login->checkMiniShow->setChecked(compact);
        QTest::mouseClick(login->btnOK, Qt::LeftButton);
    });
}

void TestMainForm::answerLoginCancel()
{
    UsersFixture::onNextModal([](QWidget *w) {
        auto *login = qobject_cast<TLoadForm *>(w);
        QVERIFY(login);
        QTest::mouseClick(login->btnCancel, Qt::LeftButton);
    });
}

// The timer registers the answer from the event loop, after show() has returned. QTRY_VERIFY keeps
// the loop running, up to its default timeout, until the accepted login sets LoggedIn.
void TestMainForm::showAndLogIn(const QString &name, const QString &password)
{
    QTimer::singleShot(0, this, [this, name, password] { answerLogin(name, password); });
    m_main->show();
    QTRY_VERIFY(m_main->session().LoggedIn);
}

// Cancelling the very first login emits startupAborted once, leaves the window hidden and asks no
// exit question, since no session is open.
void TestMainForm::cancelledLoginEndsTheProgram()
{
    QSignalSpy aborted(m_main.get(), &TMainForm::startupAborted);
    QTimer::singleShot(0, this, [this] { answerLoginCancel(); });
    m_main->show();
    QTRY_COMPARE(aborted.count(), 1);
    QVERIFY(!m_main->session().LoggedIn);
    QVERIFY(!m_main->isVisible());
    QVERIFY(m_f->boxes().shown.isEmpty()); // no question when nobody logged in
}

void TestMainForm::splashStaysThroughTheLogin_data()
{
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("login") << true;
    QTest::newRow("cancelled") << false;
}

// keepSplashUntilStarted ties the splash to the window. The handler records whether the splash was
// still up when the login appeared, and both a completed and a cancelled login must take it down.
void TestMainForm::splashStaysThroughTheLogin()
{
    QFETCH(bool, loggedIn);
    TWelcomeForm splash;
    splash.show();
    keepSplashUntilStarted(m_main.get(), &splash);
    bool shownDuringLogin = false;
    // These lambdas capture splash, loggedIn and shownDuringLogin by reference. The QTRY_VERIFY
    // below keeps this frame alive until the handler has run.
    QTimer::singleShot(0, this, [&] {
        UsersFixture::onNextModal([&](QWidget *w) {
            shownDuringLogin = splash.isVisible();
            auto *login = qobject_cast<TLoadForm *>(w);
            QVERIFY(login);
            login->RzComboBox1->setCurrentIndex(login->RzComboBox1->findText(u"zhang"_s));
            login->RzEdit1->setText(u"pw"_s);
            QTest::mouseClick(loggedIn ? login->btnOK : login->btnCancel, Qt::LeftButton);
        });
    });
    m_main->show();
    QVERIFY(splash.isVisible()); // the login comes after show() returns
    QTRY_VERIFY(!splash.isVisible());
    QVERIFY(shownDuringLogin);
    QCOMPARE(m_main->session().LoggedIn, loggedIn);
}

// Each row gives the user, the expected state of four actions in the order noted, and whether the
// ordinary user holds the log right. For the administrator row the right has no bearing, since all
// four actions come on.
void TestMainForm::permissionsEnableActions_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QList<bool>>("enabled"); // PowerChange, ChangePassword, SystemLog, Option
    QTest::addColumn<bool>("viewLog");        // the ordinary user's 查看日志
    QTest::newRow("administrator")
        << u"zhang"_s << u"pw"_s << QList<bool>{true, true, true, true} << true;
    QTest::newRow("ordinary user")
        << u"li"_s << u"pw2"_s << QList<bool>{false, false, true, false} << true;
    QTest::newRow("ordinary user without the log")
        << u"li"_s << u"pw2"_s << QList<bool>{false, false, false, false} << false;
}

void TestMainForm::permissionsEnableActions()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QList<bool>, enabled);
    QFETCH(bool, viewLog);
    // The right is changed on the ordinary user's row before the login.
    QVERIFY(m_f->exec(u"UPDATE 用户 SET 查看日志 = ? WHERE 用户名 = 'li'"_s, {viewLog}));
    // Requeried so the data module sees the changed right rather than the rows it loaded before.
    m_f->dm().ADODataSet11->requery();
    MainActions *a = m_main->actions();
    QVERIFY(!a->PowerChange->isEnabled() && !a->Option->isEnabled()); // nobody logged in yet
    showAndLogIn(user, password);
    QCOMPARE(a->PowerChange->isEnabled(), enabled[0]);
    QCOMPARE(a->ChangePassword->isEnabled(), enabled[1]);
    QCOMPARE(a->SystemLog->isEnabled(), enabled[2]);
    QCOMPARE(a->Option->isEnabled(), enabled[3]);
    // Windows that are not there yet stay off whatever the rights.
    QVERIFY(!a->BackUpdata->isEnabled());
    QVERIFY(!a->ClientList->isEnabled());
    // Reports print for everyone; the log's only with the right to see it.
    for (QAction *report : a->reportActions())
        QCOMPARE(report->isEnabled(), report != a->LogReport || enabled[2]);
    // The user pane shows a fixed label followed by the login name, and the data module's current
    // user matches.
    QCOMPARE(m_main->RzStatusPane2->text(), u"用户："_s + user);
    QCOMPARE(m_f->dm().currentUserName(), user);
    // Compress is shown on every backend except PostgreSQL.
    QCOMPARE(a->Compress->isVisible(), !TestDatabase::isPostgres());
}

void TestMainForm::printMenuOpensThePreview()
{
    showAndLogIn(u"zhang"_s, u"pw"_s);
    MainActions *a = m_main->actions();
    // The clients as the client list shows them; an empty log says so.
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C1', '上海华远')"_s));
    // Requeried so the client list includes the new row. The preview's record count must then
    // equal the data set's total.
    QVERIFY(m_f->dm().ADODataSet1->requery());
    a->ClientListReport->trigger();
    ReportPreview *preview = nullptr;
    // The preview is looked up among the visible top-level widgets, since trigger() returns
    // nothing to reach it by.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<ReportPreview *>(w); p && p->isVisible())
            preview = p;
    QVERIFY(preview);
    QCOMPARE(preview->windowTitle(), u"Tavrel"_s);
    QCOMPARE(preview->document()->layout().title, u"客户资料列表"_s);
    QCOMPARE(preview->document()->recordCount(), m_f->dm().ADODataSet1->totalCount());
    preview->close();
    QVERIFY(m_f->exec(u"DELETE FROM Log"_s));
    QVERIFY(m_f->dm().LogData->requery());
    // Cleared so that last() can only be a message shown by the log report; an earlier box would
    // otherwise let the check pass.
    m_f->boxes().shown.clear();
    a->LogReport->trigger();
    QCOMPARE(m_f->boxes().last().text, u"没有可打印的报表数据！"_s);
}

void TestMainForm::closingAsksAndStampsTheLogout()
{
    showAndLogIn(u"zhang"_s, u"pw"_s);
    // Queued answers go to the next questions in order. No keeps the window open and leaves the
    // session's log row without a logout time.
    m_f->boxes().answers << MbNo;
    m_main->close();
    QVERIFY(m_main->isVisible());
    QCOMPARE(m_f->boxes().last().text, u"您确定要退出当前系统吗？"_s);
    QCOMPARE(m_f->boxes().last().caption, u"询问"_s);
    QVERIFY(m_f->scalar(u"SELECT OutDate FROM Log"_s).isNull());

    // Yes closes the window and stamps OutDate on that same row.
    m_f->boxes().answers << MbYes;
    m_main->close();
    QVERIFY(!m_main->isVisible());
    QVERIFY(!m_f->scalar(u"SELECT OutDate FROM Log"_s).isNull());
}

void TestMainForm::logoutLogsInAgain()
{
    showAndLogIn(u"zhang"_s, u"pw"_s);
    // Logout opens the login and returns only after it is answered, so the handler is registered
    // directly before the trigger and the checks below need no QTRY.
    answerLogin(u"li"_s, u"pw2"_s);
    m_main->actions()->Logout->trigger();
    QCOMPARE(m_main->session().CurrentUser, u"li"_s);
    QCOMPARE(m_main->RzStatusPane2->text(), u"用户：li"_s);
    QVERIFY(!m_main->actions()->PowerChange->isEnabled());
    // One log row per login; so far only the first has been closed by the logout.
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log"_s).toInt(), 2);
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log WHERE OutDate IS NOT NULL"_s).toInt(), 1);

    // A cancelled login after logging out ends the program, without the question.
    QSignalSpy aborted(m_main.get(), &TMainForm::startupAborted);
    answerLoginCancel();
    m_main->actions()->Logout->trigger();
    QCOMPARE(aborted.count(), 1);
    QVERIFY(!m_main->isVisible());
    QVERIFY(m_f->boxes().shown.isEmpty());
    // The cancelled second login still stamps its own row, so both rows are closed.
    QCOMPARE(m_f->scalar(u"SELECT count(*) FROM Log WHERE OutDate IS NOT NULL"_s).toInt(), 2);
}

void TestMainForm::logoutChangesCompactMode()
{
    // True only when every part that compact mode hides is back, the minimum size is 900×600 and
    // the navigation is expanded. Menus 1 and 3 are the two that the compact bar drops.
    auto isFull = [this] {
        const QList<QAction *> menus = m_main->menuBar()->actions();
        return m_main->panelLed->isVisible() && m_main->RzToolButton1->isVisible() &&
               menus[1]->isVisible() && menus[3]->isVisible() && m_main->mdiArea()->isVisible() &&
               m_main->statusPanes->RzStatusPane1->isVisible() &&
               m_main->minimumSize() == QSize(900, 600) && !m_main->isNavigationCollapsed();
    };
    QTimer::singleShot(0, this, [this] { answerLogin(u"zhang"_s, u"pw"_s, true); });
    m_main->show();
    QTRY_VERIFY(m_main->isCompact());
    // Compact mode narrows the window to 300 pixels whatever size it had.
    QCOMPARE(m_main->width(), 300);

    // Without 紧凑模式 the full window comes back at the size it had.
    answerLogin(u"li"_s, u"pw2"_s, false);
    m_main->actions()->Logout->trigger();
    QCOMPARE(m_main->session().CurrentUser, u"li"_s);
    QVERIFY(!m_main->isCompact());
    QVERIFY(isFull());
    // The window comes back at the 900×600 it had before compact mode.
    QCOMPARE(m_main->size(), QSize(900, 600));
    // The LED panel takes the window width less 340 pixels: 900 − 340 = 560.
    QCOMPARE(m_main->panelLed->width(), 900 - 340);
    // In full mode the clock pane is 192 wide and shows the long text of MainStatusBar::clockText,
    // not the compact one.
    QCOMPARE(m_main->statusPanes->RzClockStatus1->width(), 192);
    QVERIFY(m_main->statusPanes->RzClockStatus1->text().contains(u"年"_s));

    // And with it the narrow bar again.
    m_main->resize(1100, 700);
    answerLogin(u"zhang"_s, u"pw"_s, true);
    m_main->actions()->Logout->trigger();
    QVERIFY(m_main->isCompact());
    QVERIFY(!m_main->panelLed->isVisible() && !m_main->mdiArea()->isVisible());
    QCOMPARE(m_main->width(), 300);
    answerLogin(u"zhang"_s, u"pw"_s, false);
    m_main->actions()->Logout->trigger();
    QCOMPARE(m_main->size(), QSize(1100, 700));
    QVERIFY(isFull());
}

// A stand-in for a list window.
static QWidget *makeList(QWidget *owner)
{
    // Gives the child-window hooks a plain 300×200 widget parented to the owner, so these tests
    // need no real list forms.
    auto *w = new QWidget(owner);
    w->resize(300, 200);
    return w;
}

void TestMainForm::childWindowsAreReused()
{
    // Registering tag 51 is enough to enable ClientList, even before any login.
    m_main->windows()->registerChildWindow(WindowTag(51), u"TClientListForm"_s, makeList);
    QVERIFY(m_main->actions()->ClientList->isEnabled());
    showAndLogIn(u"zhang"_s, u"pw"_s);
    QMdiArea *mdi = m_main->mdiArea();
    m_main->ShowWindows(51);
    QCOMPARE(mdi->subWindowList().size(), 1);
    QMdiSubWindow *sub = mdi->subWindowList().first();
    // A new child opens maximised in the MDI area.
    QVERIFY(sub->isMaximized());
    sub->showMinimized();
    // Opening tag 51 again reuses the existing subwindow instead of adding a second one.
    m_main->actions()->ClientList->trigger();
    QCOMPARE(mdi->subWindowList().size(), 1);
    QVERIFY(!sub->isMinimized());
    QVERIFY(!sub->isMaximized()); // a minimised one comes back in normal size
    sub->close();
    // The closed subwindow leaves the list only once events are processed, hence QTRY. Tag 51 then
    // builds a fresh one.
    QTRY_COMPARE(mdi->subWindowList().size(), 0);
    m_main->ShowWindows(51);
    QCOMPARE(mdi->subWindowList().size(), 1);
    m_main->ShowWindows(99); // no such tag: nothing
    QCOMPARE(mdi->subWindowList().size(), 1);
}

void TestMainForm::compactMode()
{
    m_main->windows()->registerChildWindow(WindowTag(51), u"TClientListForm"_s, makeList);
    // The answer is queued behind the first showing, which opens the login.
    QTimer::singleShot(0, this, [this] { answerLogin(u"zhang"_s, u"pw"_s, true); });
    m_main->show();
    QTRY_VERIFY(m_main->session().LoggedIn);
    // The compact box ticked in the login is what puts the session into compact mode.
    QVERIFY(m_main->session().CompactMode);
    QTRY_COMPARE(m_main->width(), 300);
    QVERIFY(!m_main->panelLed->isVisible());
    QVERIFY(!m_main->RzToolButton1->isVisible());
    const QList<QAction *> menus = m_main->menuBar()->actions();
    QVERIFY(!menus[1]->isVisible() && !menus[3]->isVisible()); // 功能模块, 窗口
    QVERIFY(menus[0]->isVisible() && menus[2]->isVisible() && menus[4]->isVisible());
    QVERIFY(m_main->RzGroupBar1->isVisible());
    // The clock shows date and time whole in the narrow bar.
    QLabel *clock = m_main->statusPanes->RzClockStatus1;
    QVERIFY(clock->isVisible());
    // The clock uses the form of MainStatusBar::compactClockText, checked on its own in
    // tst_mainrules.
    QVERIFY(QRegularExpression(u"^\\d+月\\d+日 周. \\d\\d:\\d\\d:\\d\\d$"_s)
                .match(clock->text())
                .hasMatch());
    // The text must fit inside the label and the label inside the status bar, so nothing is cut
    // off at 300 pixels.
    QVERIFY(clock->fontMetrics().horizontalAdvance(clock->text()) <= clock->contentsRect().width());
    QVERIFY(clock->geometry().right() < m_main->statusBar()->width());
    QVERIFY(m_main->RzStatusPane2->isVisible());

    // Every opening is a new modal window.
    QWidget *first = m_main->ShowChildWindow(u"TClientListForm"_s, makeList);
    QWidget *second = m_main->ShowChildWindow(u"TClientListForm"_s, makeList);
    QVERIFY(first != second);
    QVERIFY(first->isModal() && second->isModal());
    // In compact mode child windows stay outside the MDI area.
    QVERIFY(m_main->mdiArea()->subWindowList().isEmpty());
    first->close();
    second->close();
}

void TestMainForm::placementRoundTrip_data()
{
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximized") << true;
}

void TestMainForm::placementRoundTrip()
{
    QFETCH(bool, maximized);
    // Without settings: not maximised, centred, and the minimum width wins
    // over 800; not docked at an edge, where it would slide away at once.
    QVERIFY(!m_main->isMaximized());
    // With no stored placement, the window is 900×600 and centred in the primary screen's
    // available area.
    QRect centred(0, 0, 900, 600);
    centred.moveCenter(QGuiApplication::primaryScreen()->availableGeometry().center());
    QCOMPARE(m_main->geometry(), centred);
    QCOMPARE(EdgeTuckAway::dockOf(m_main->frameGeometry(),
                                  QGuiApplication::primaryScreen()->geometry().width()),
             EdgeTuckAway::Dock::None);

    showAndLogIn(u"zhang"_s, u"pw"_s);
    // Set before maximising, so the normal geometry is 1000×700 at 40,50. The maximised row still
    // stores those normal sizes, not the screen's.
    m_main->setGeometry(40, 50, 1000, 700);
    if (maximized)
        m_main->showMaximized();
    // Destroying the window is what writes the placement to the settings.
    m_main.reset();
    QCOMPARE(readSetting(Setting::MaxWindow), maximized ? u"1"_s : u"0"_s);
    QCOMPARE(readIntSetting(Setting::WindowWidth), 1000);
    QCOMPARE(readIntSetting(Setting::WindowHeight), 700);

    // A new window applies the stored placement in its constructor. For the maximised row only the
    // state is checked, since the geometry then follows the screen.
    TMainForm again;
    QCOMPARE(bool(again.windowState() & Qt::WindowMaximized), maximized);
    if (!maximized)
        QCOMPARE(again.geometry(), QRect(40, 50, 1000, 700));

    QVERIFY(writeSetting(Setting::MaxWindow, u"-1"_s)); // only "1" maximises
    TMainForm notMaximized;
    QVERIFY(!(notMaximized.windowState() & Qt::WindowMaximized));

    // A stored placement at 0,0 is used as it is.
    QVERIFY(writeIntSetting(Setting::WindowLeft, 0) && writeIntSetting(Setting::WindowTop, 0));
    TMainForm atTheCorner;
    QCOMPARE(atTheCorner.geometry().topLeft(), QPoint(0, 0));
}

void TestMainForm::tuckedAwayIsStoredWhereItComesBack_data()
{
    QTest::addColumn<int>("edge");
    QTest::newRow("top") << int(EdgeTuckAway::Dock::Top);
    QTest::newRow("right") << int(EdgeTuckAway::Dock::Right);
    QTest::newRow("free") << int(EdgeTuckAway::Dock::None);
}

void TestMainForm::tuckedAwayIsStoredWhereItComesBack()
{
    QFETCH(int, edge);
    showAndLogIn(u"zhang"_s, u"pw"_s);
    const QSize frameSize = m_main->frameGeometry().size();
    const int sw = m_main->screen()->geometry().width();
    // Where the frame stands tucked away, and where it comes back to.
    QPoint tucked(400, 200), back(400, 200);
    if (edge == int(EdgeTuckAway::Dock::Top)) {
        // Top dock: the frame stands all but 3 pixels above the screen. A 630-high frame, for
        // example, sits at y = −627 and comes back at y = 0.
        tucked.setY(3 - frameSize.height());
        back.setY(0);
    } else if (edge == int(EdgeTuckAway::Dock::Right)) {
        // Right dock: 4 pixels stay on screen, and the frame comes back flush with the right edge,
        // at sw minus the frame width.
        tucked.setX(sw - 4);
        back.setX(sw - frameSize.width());
    }
    m_main->move(tucked);
    QTRY_COMPARE(m_main->frameGeometry().topLeft(), tucked);
    // The file holds the inside of the frame, as setGeometry takes it back.
    const QPoint frame = m_main->geometry().topLeft() - m_main->frameGeometry().topLeft();
    m_main.reset();
    // The stored position is where the window comes back to, not where it stood tucked away.
    QCOMPARE(QPoint(readIntSetting(Setting::WindowLeft), readIntSetting(Setting::WindowTop)),
             back + frame);
}

// Rows cover nobody, three contacts sharing one birthday, and a leap-day birthday that is listed
// on the leap day but on neither neighbouring day of a common year.
void TestMainForm::birthdayGroup_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("items");
    const QString none = u"今天没有联系人生日"_s;
    QTest::newRow("nobody") << QDate(2026, 12, 14) << QStringList{none};
    QTest::newRow("three") << QDate(2026, 12, 13)
                           << QStringList{u"今天有 3 个联系人过生日"_s, u"1、张三"_s, u"2、李四"_s,
                                          u"3、王五"_s};
    QTest::newRow("29 February, leap year")
        << QDate(2028, 2, 29) << QStringList{u"今天有 1 个联系人过生日"_s, u"1、闰日"_s};
    QTest::newRow("28 February, common year") << QDate(2027, 2, 28) << QStringList{none};
    QTest::newRow("1 March, common year") << QDate(2027, 3, 1) << QStringList{none};
}

void TestMainForm::birthdayGroup()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, items);
    // Three contacts born on the same month and day in different years, so only month and day can
    // make them match.
    const QStringList born{u"1970-12-13 00:00:00"_s, u"1985-12-13 00:00:00"_s,
                           u"2001-12-13 00:00:00"_s};
    const QStringList names{u"张三"_s, u"李四"_s, u"王五"_s};
    for (int i = 0; i < 3; ++i)
        QVERIFY(m_f->exec(
            u"INSERT INTO LinkMan (ClientName, LinkManID, Birthday) VALUES ('甲', ?, ?)"_s,
            {names[i], born[i]}));
    QVERIFY(m_f->exec(
        u"INSERT INTO LinkMan (ClientName, LinkManID, Birthday) VALUES ('甲', '闰日', '1996-02-29 00:00:00')"_s));
    // A contact with no birthday must never be listed.
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID) VALUES ('甲', '没有生日')"_s));
    // Fixed at 09:00 on the row's day; cleanup resets the clock afterwards.
    Clock::setNow(today.startOfDay().addSecs(9 * 3600));
    m_main->ShowCalendar();
    QStringList shown = m_main->RzGroup6->itemTexts();
    if (items.size() > 1)
        std::sort(shown.begin() + 1, shown.end()); // the database picks the order
    QCOMPARE(shown.size(), items.size());
    QCOMPARE(shown.first(), items.first());
    // Names must be distinct. After sorting, an item may lose its number's position, so each item
    // needs either the right number or an exact expected text.
    QCOMPARE(QSet<QString>(shown.begin() + 1, shown.end()).size(), items.size() - 1);
    for (qsizetype i = 1; i < shown.size(); ++i)
        QVERIFY(shown[i].startsWith(QString::number(i) + u"、"_s) || items.contains(shown[i]));

    // A click opens the contact list on that contact, also when it is already open.
    m_main->windows()->registerChildWindow(WindowTag(62), u"TLinkManForm"_s, makeList);
    QList<int> located;
    // Replaced to record the Num each click asks for, instead of moving a real list.
    m_main->locateContact = [&located](QWidget *, int num) { located << num; };
    for (int row = 1; row < m_main->RzGroup6->count(); ++row)
        m_main->RzGroup6->clickItem(row);
    m_main->RzGroup6->clickItem(0); // the heading opens nothing
    QCOMPARE(located.size(), items.size() - 1);
    // Every click shares one list window, so there is one subwindow at most, and none when nobody
    // was listed.
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), located.isEmpty() ? 0 : 1);
    const QStringList inOrder = m_main->RzGroup6->itemTexts();
    // The clicks went in display order, so the i-th recorded Num must belong to the name after the
    // separator in item i + 1.
    for (qsizetype i = 0; i < located.size(); ++i)
        QCOMPARE(
            m_f->scalar(u"SELECT LinkManID FROM LinkMan WHERE Num = ?"_s, {located[i]}).toString(),
            inOrder[i + 1].section(u'、', 1));
}

void TestMainForm::customerWindowsOpenFromTheMainWindow()
{
    QVERIFY(m_f->exec(u"INSERT INTO ClientData (ID, CoName) VALUES ('C1', '甲')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID) VALUES ('甲', '张三')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID) VALUES ('甲', '李四')"_s));
    m_f->dm().LinkManList->requery();
    // Puts the real forms under tags 51, 52 and 62, and the loop checks each one by its class
    // name.
    registerCustomerWindows(m_main.get());
    for (const auto &[tag, className] :
         {std::pair{51, "TClientListForm"}, std::pair{52, "TVisitForm"},
          std::pair{62, "TLinkManForm"}}) {
        m_main->ShowWindows(tag);
        QWidget *window = m_main->windows()->window(WindowTag(tag));
        QVERIFY(window);
        QCOMPARE(window->metaObject()->className(), className);
    }
    // The birthday reminder's click selects the contact in the open list.
    const int num =
        m_f->scalar(u"SELECT Num FROM LinkMan WHERE LinkManID = ?"_s, {u"李四"_s}).toInt();
    // With the contact list already open, the click moves its current row to that Num without
    // opening another list, so three subwindows remain.
    m_main->OClickBirthday(num);
    QCOMPARE(m_f->dm().LinkManList->value(u"LinkManID"_s).toString(), u"李四"_s);
    QCOMPARE(m_main->mdiArea()->subWindowList().size(), 3);
}

void TestMainForm::searchButtonOpensTheSearch()
{
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID) VALUES ('甲', '张三')"_s));
    QVERIFY(m_f->exec(u"INSERT INTO LinkMan (ClientName, LinkManID) VALUES ('甲', '李四')"_s));
    registerCustomerWindows(m_main.get());
    QVERIFY(!m_main->RzToolButton5->isEnabled()); // no search window yet
    auto *search = new TSearchForm(m_main.get());
    // The search form opens its result window through this callback, which routes to the main
    // window.
    search->ShowWindows = [this](int tag) { m_main->ShowWindows(tag); };
    m_main->setSearchDialog(search);
    QVERIFY(m_main->RzToolButton5->isEnabled());
    showAndLogIn(u"zhang"_s, u"pw"_s);

    bool shown = false;
    // The handler picks a mode and a field by their texts, ticks the checkbox, searches for one
    // name and presses Search. It rejects the form if the form is still up, so the modal loop
    // cannot hang the test.
    UsersFixture::onNextModal([&shown](QWidget *w) {
        auto *form = qobject_cast<TSearchForm *>(w);
        QVERIFY(form);
        shown = true;
        form->Mode->setCurrentIndex(form->Mode->findText(u"联系人列表"_s));
        QTest::mouseClick(form->RzCheckBox1, Qt::LeftButton, {}, QPoint(8, 8));
        form->RzComboBox1->setCurrentIndex(form->RzComboBox1->findText(u"联系人"_s));
        form->RzEdit1->setText(u"李四"_s);
        QTest::mouseClick(form->SearchButton, Qt::LeftButton);
        if (form->isVisible())
            form->reject();
    });
    QTest::mouseClick(m_main->RzToolButton5, Qt::LeftButton);
    QVERIFY(shown);
    QVERIFY(!search->isVisible());
    // The contact list opened on what was found.
    QVERIFY(m_main->windows()->window(WindowTag::LinkManList));
    // The found set holds only the searched contact.
    QCOMPARE(m_f->dm().LinkManList->totalCount(), 1);
    QCOMPARE(m_f->dm().LinkManList->value(u"LinkManID"_s).toString(), u"李四"_s);
}

void TestMainForm::todaysListsAfterLogin()
{
    const QDateTime now(QDate(2026, 12, 13), QTime(15, 0));
    Clock::setNow(now);
    // Two rows at the very start and end of the day, one on each neighbouring day, and one for the
    // other user. Only the administrator's two same-day rows count.
    const QVariantList rows[] = {{u"zhang"_s, u"2026-12-13 08:00:00"_s},
                                 {u"zhang"_s, u"2026-12-13 23:59:59"_s},
                                 {u"zhang"_s, u"2026-12-12 23:59:59"_s},
                                 {u"zhang"_s, u"2026-12-14 00:00:00"_s},
                                 {u"li"_s, u"2026-12-13 09:00:00"_s}};
    for (const QVariantList &row : rows)
        QVERIFY(m_f->exec(u"INSERT INTO ClientVisit (Personnel, Dates) VALUES (?, ?)"_s, row));
    QVERIFY(m_f->exec(
        u"INSERT INTO tb_Client_rc (UserName, Caption) VALUES ('zhang', 'a'), ('li', 'b')"_s));
    showAndLogIn(u"zhang"_s, u"pw"_s);
    SharedCursor *calls = m_f->dm().ADODataSet9;
    QVERIFY(calls->isOpen());
    QCOMPARE(calls->rowCount(), 2);
    // The current row is the 23:59:59 one rather than the 08:00 one, so the set lists the later
    // visit first.
    QCOMPARE(calls->value(u"Dates"_s).toDateTime(),
             QDateTime(QDate(2026, 12, 13), QTime(23, 59, 59)));
    // Reminders are filtered by user as well, which leaves one row.
    QCOMPARE(m_f->dm().Ado_DsRc1->rowCount(), 1);
    QCOMPARE(m_f->dm().Ado_DsRc1->value(u"Caption"_s).toString(), u"a"_s);
}

void TestMainForm::refreshFailureIsReported()
{
    showAndLogIn(u"zhang"_s, u"pw"_s);
    m_main->refreshData();
    // A refresh with every table in place shows no message.
    QVERIFY(m_f->boxes().shown.isEmpty());
    QSqlQuery q = m_f->dm().ADOQuery1();
    // Dropping a table that the refresh reads makes the toolbar refresh fail, and it must show
    // exactly one critical error box.
    QVERIFY(q.exec(u"DROP TABLE ProductInfo"_s));
    QTest::mouseClick(m_main->RzToolButton4, Qt::LeftButton);
    QCOMPARE(m_f->shownTexts(), QStringList{u"数据库刷新失败!"_s});
    QCOMPARE(m_f->boxes().last().caption, u"错误"_s);
    QCOMPARE(m_f->boxes().last().icon, MessageIcon::Critical);
}

void TestMainForm::lineStateDisplay()
{
    showAndLogIn(u"zhang"_s, u"pw"_s);
    QCOMPARE(m_main->lbState->text(), u"空闲"_s);
    QVERIFY(!m_main->tray->isAvailable()); // no tray offscreen; the program runs on
    // An incoming call changes the state text and sets both the label and the tray busy. A default
    // LineDisplay returns everything to idle.
    m_main->showLine({LineDisplay::State::Incoming, u"13800138000"_s});
    QCOMPARE(m_main->lbState->text(), u"电话呼入"_s);
    QVERIFY(m_main->lbState->isBlinking());
    QVERIFY(m_main->tray->isBusy());
    QCOMPARE(m_main->ledNumber->digitCount(), 16);
    m_main->showLine({});
    QCOMPARE(m_main->lbState->text(), u"空闲"_s);
    QVERIFY(!m_main->lbState->isBlinking());
    QVERIFY(!m_main->tray->isBusy());
    m_main->resize(1200, 700);
    // The LED panel follows the window width less 340: 1200 − 340 = 860.
    QCOMPARE(m_main->panelLed->width(), 1200 - 340);

    QVERIFY(!m_main->isNavigationCollapsed());
    // Each click on RzToolButton1 toggles the navigation.
    QTest::mouseClick(m_main->RzToolButton1, Qt::LeftButton);
    QVERIFY(m_main->isNavigationCollapsed());
    QTest::mouseClick(m_main->RzToolButton1, Qt::LeftButton);
    QVERIFY(!m_main->isNavigationCollapsed());
}

void TestMainForm::menusAndTiling()
{
    // Lists each action as text/data, with a dash for a separator, so order, separators and tags
    // are compared in one go.
    auto texts = [](QMenu *menu) {
        QStringList t;
        for (QAction *a : menu->actions())
            t << (a->isSeparator() ? u"—"_s : a->text() + u'/' + a->data().toString());
        return t;
    };
    const QList<QAction *> menus = m_main->menuBar()->actions();
    QCOMPARE(menus.size(), 5);
    QCOMPARE(menus[2]->text(), u"打印报表(&P)"_s);
    // Report items carry the numbers 1 to 7 as data, with 6 placed before 5.
    QCOMPARE(
        texts(menus[2]->menu()),
        (QStringList{u"客户资料/1"_s, u"联系人列表/2"_s, u"客户拜访记录/3"_s, u"客户预约记录/4"_s,
                     u"—"_s, u"产品目录/6"_s, u"产品销售记录/5"_s, u"—"_s, u"系统日志/7"_s}));
    // Only the third item carries data: 56, the tag of a dialog registered in init.
    QCOMPARE(texts(menus[0]->menu()),
             (QStringList{u"注销用户/"_s, u"—"_s, u"修改密码/56"_s, u"—"_s, u"退出/"_s}));

    // Help opens our HTML document with the desktop's handler.
    m_main->actions()->Help->trigger();
    // The fixture records the URL that the Help action asks to open.
    QCOMPARE(m_f->boxes().opened.size(), 1);
    QVERIFY(m_f->boxes().opened.first().toLocalFile().endsWith(u"/help/index.html"_s));

    // Vertical tiling puts two windows side by side, horizontal one above the other.
    m_main->windows()->registerChildWindow(WindowTag(51), u"TClientListForm"_s, makeList);
    m_main->windows()->registerChildWindow(WindowTag(52), u"TVisitForm"_s, makeList);
    showAndLogIn(u"zhang"_s, u"pw"_s);
    m_main->ShowWindows(51);
    m_main->ShowWindows(52);
    const QList<QMdiSubWindow *> subs = m_main->mdiArea()->subWindowList();
    QCOMPARE(subs.size(), 2);
    m_main->actions()->TileVertical->trigger();
    QCOMPARE(subs[0]->geometry().top(), subs[1]->geometry().top());
    QVERIFY(subs[0]->geometry().left() != subs[1]->geometry().left());
    m_main->actions()->TileHorizontal->trigger();
    QCOMPARE(subs[0]->geometry().left(), subs[1]->geometry().left());
    QVERIFY(subs[0]->geometry().top() != subs[1]->geometry().top());
}

TAVREL_TEST_MAIN_ON_DESKTOP_SCREEN(TestMainForm)
#include "tst_mainform.moc"
