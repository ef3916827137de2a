// The main window's part in call handling: the caller-ID client, the line
// display, the popups, the call test and dialling.
#include "mainform.h"

#include "app/mainactions.h"
#include "app/mainstatusbar.h"
#include "app/traycontrol.h"
#include "customers/clientfocus.h"
#include "customers/clientlistform.h"
#include "data/dm1.h"
#include "settings/settings.h"
#include "telephony/callhandler.h"
#include "telephony/callinform.h"
#include "telephony/calltestform.h"
#include "telephony/tmncocx.h"
#include "widgets/blinkinglabel.h"
#include "widgets/dialling.h"

#include <QAction>
#include <QDialog>
#include <QLCDNumber>

using namespace Qt::StringLiterals;

namespace {
// How often a lost telephone server is tried again.
constexpr int RetryIntervalMs = 5000;
} // namespace

void TMainForm::setUpCalls()
{
    TMNC = new TMNC_OCX(this);
    TMNC->setObjectName(u"TMNC"_s);
    connect(TMNC, &TMNC_OCX::OnCallIn, m_calls, &CallHandler::TMNCCallIn);
    connect(TMNC, &TMNC_OCX::OnHookOff, m_calls, &CallHandler::TMNCHookOff);
    connect(TMNC, &TMNC_OCX::OnCallOut, m_calls, &CallHandler::TMNCCallOut);
    connect(TMNC, &TMNC_OCX::OnHookOn, m_calls, &CallHandler::TMNCHookOn);
    connect(TMNC, &TMNC_OCX::OnNoAnswer, m_calls, &CallHandler::TMNCNoAnswer);
    connect(TMNC, &TMNC_OCX::connectionChanged, this, [this](bool connected) {
        statusPanes->setHardwareState(connected);
        // A hang-up lost with the link must not leave the line busy.
        if (!connected)
            m_calls->lineLost();
    });
    connect(m_calls, &CallHandler::displayChanged, this, &TMainForm::showLine);
    connect(m_calls, &CallHandler::bringForwardRequested, this, &TMainForm::bringForward);
    connect(m_popups, &CallInPopups::clientClicked, this, &TMainForm::openCallerClient);

    Dialling &dialling = Dialling::instance();
    dialling.setDialer([this](const QString &stored) { dialNumber(stored); });
    connect(TMNC, &TMNC_OCX::canDialChanged, &dialling, &Dialling::setAvailable);
    connect(TMNC, &TMNC_OCX::dialAnswered, this, [](const QString &error) {
        if (!error.isEmpty())
            TDM1::ShowMsgBox(u"拨号失败：%1"_s.arg(error), 1);
    });

    acTestCallIn = new QAction(u"来电测试"_s, this);
    acTestCallIn->setObjectName(u"acTestCallIn"_s);
    acTestCallIn->setShortcut(Qt::Key_F12);
    acTestCallIn->setShortcutContext(Qt::ApplicationShortcut);
    addAction(acTestCallIn); // in no menu
    connect(acTestCallIn, &QAction::triggered, this, &TMainForm::openCallTest);
}

void TMainForm::showLine(const LineDisplay &display)
{
    lbState->setText(display.text());
    lbState->setBlinking(display.busy());
    ledNumber->display(lcdDigits(display.number));
    tray->setBusy(display.busy());
}

bool TMainForm::ConnectPhoneServer()
{
    TMNC->setChanel(readIntSetting(Setting::PhoneChanel));
    TMNC->setRetryInterval(RetryIntervalMs);
    const bool connected = TMNC->ConnectServer(readSetting(Setting::PhoneAddress)) != 0;
    statusPanes->setHardwareState(connected);
    if (!connected)
        TDM1::ShowMsgBox(u"连接到电话服务器失败，请检查设置！"_s, 0);
    return connected;
}

void TMainForm::LoadCallInSettings()
{
    m_popups->LoadCallInSettings();
    // A line chosen in the options takes effect at once.
    TMNC->setChanel(readIntSetting(Setting::PhoneChanel));
}

void TMainForm::openCallTest()
{
    if (!m_callTest) {
        m_callTest = new TfrmCallTest(this);
        connect(m_callTest, &TfrmCallTest::callIn, m_calls,
                [this](const QString &number) { m_calls->TMNCCallIn(QString(), number); });
    }
    m_callTest->show();
    m_callTest->raise();
}

void TMainForm::dialNumber(const QString &stored)
{
    const QString number = dialableNumber(stored);
    if (number.isEmpty())
        TDM1::ShowMsgBox(u"这个号码无法拨打：%1"_s.arg(stored.trimmed()), 1);
    else if (!TMNC->Dial(number))
        TDM1::ShowMsgBox(u"拨号失败：%1"_s.arg(u"电话服务器现在不能拨号"_s), 1);
}

void TMainForm::openCallerClient(const QString &customer, const QString &contactKey,
                                 const QString &contactName)
{
    // The cursors first: in compact mode the list opens as a modal window
    // that shows what they hold.
    if (DM1)
        ClientFocus::focus(*DM1, customer, contactKey, contactName, {});
    bringForward();
    ShowWindows(tagNumber(WindowTag::ClientList));
    if (auto *list = qobject_cast<TClientListForm *>(m_windows->window(WindowTag::ClientList)))
        list->FocusClientRecord(customer, contactKey, contactName, true, {});
}

void TMainForm::bringForward()
{
    tray->restoreWindow();
}
