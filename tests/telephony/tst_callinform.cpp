#include "common/offscreenscreen.h"
#include "common/screenshots.h"
#include "settings/settings.h"
#include "telephony/callinform.h"
#include "telephony/calltestform.h"

#include <QBitmap>
#include <QLCDNumber>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace {
const QDateTime CallTime(QDate(2026, 3, 1), QTime(14, 30, 5));

IncomingCall sampleCall(const QString &number = u"075586001234"_s)
{
    return {CallTime, u"固定电话：广东省深圳市"_s, number, u"深圳市华南电子有限公司"_s, u"42"_s,
            u"张伟"_s};
}

QImage pictureOf(TCallInForm *popup)
{
    auto *shape = popup->findChild<QLabel *>(u"RzFormShape1"_s);
    return shape ? shape->pixmap().toImage() : QImage();
}

// Where a popup stands in the lower right corner at a stacking position.
QPoint cornerPlace(const QWidget *popup, int slot)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    return {area.x() + area.width() - popup->width(),
            area.y() + area.height() - popup->height() * slot};
}
} // namespace

// The incoming-call popups: shape, stacking, closing, settings and clicks;
// and the call test window.
class TestCallInForm : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void popupWindowAndPictures();
    void labelsShowTheCall();
    void aStrangersCall_data();
    void aStrangersCall();
    void twoCallsStackAndAThirdFindsNoPopup();
    void closingLetsTheUpperDown_data();
    void closingLetsTheUpperDown();
    void autoCloseTimer();
    void loadCallInSettings_data();
    void loadCallInSettings();
    void clickOnClientClosesAndReports_data();
    void clickOnClientClosesAndReports();
    void callTestWindow();

private:
    TCallInForm *popup(int i) { return m_popups->CallInForms.at(i); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<CallInPopups> m_popups;
};

void TestCallInForm::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    setSettingsFilePath(m_dir->filePath(u"tavrel.ini"_s));
    m_popups = std::make_unique<CallInPopups>();
}

void TestCallInForm::cleanup()
{
    m_popups.reset();
    setSettingsFilePath({});
    m_dir.reset();
}

void TestCallInForm::popupWindowAndPictures()
{
    QCOMPARE(m_popups->CallInForms.size(), 2);
    QVERIFY(popup(0) != popup(1));
    TCallInForm *p = popup(0);
    QVERIFY(p->isWindow());
    QVERIFY(!p->parentWidget());
    QCOMPARE(p->objectName(), u"CallInForm"_s);
    QCOMPARE(p->size(), QSize(353, 227));
    const Qt::WindowFlags flags = p->windowFlags();
    QCOMPARE(p->windowType(), Qt::Tool);
    QVERIFY(flags.testFlag(Qt::FramelessWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    QVERIFY(p->testAttribute(Qt::WA_ShowWithoutActivating));

    QCOMPARE(p->ledNumber->geometry(), QRect(56, 168, 281, 25));
    QVERIFY(p->ledNumber->digitCount() >= 20);
    QCOMPARE(p->lbLinkMan->geometry(), QRect(128, 68, 121, 16));
    QCOMPARE(p->lbCustomer->geometry(), QRect(88, 100, 241, 16));
    QCOMPARE(p->lbPhoneInfo->geometry(), QRect(56, 144, 281, 16));
    QCOMPARE(p->lbDateTime->geometry(), QRect(56, 198, 281, 16));
    QCOMPARE(p->OutlookBtn1->geometry(), QRect(320, 13, 25, 25));
    QCOMPARE(p->lbLinkMan->text(), u"未知联系人"_s);
    QCOMPARE(p->lbCustomer->text(), u"未知客户"_s);
    QCOMPARE(p->lbPhoneInfo->text(), u"未知"_s);
    // Nothing runs until a call shows; no settings file gives 10 seconds.
    QVERIFY(!p->Timer1->isActive());
    QCOMPARE(p->Timer1->interval(), 10000);

    for (int i : {0, 1}) {
        const QImage picture = CallInPopups::backgroundPicture(i).toImage();
        QCOMPARE(picture.size(), QSize(350, 224));
        QVERIFY(picture.hasAlphaChannel());
        QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
        QCOMPARE(qAlpha(picture.pixel(349, 223)), 0);
        QCOMPARE(qAlpha(picture.pixel(175, 112)), 255);
    }
    QVERIFY(CallInPopups::backgroundPicture(2).isNull());
    QVERIFY(CallInPopups::backgroundPicture(-1).isNull());
    QCOMPARE(pictureOf(p), CallInPopups::backgroundPicture(0).toImage());

    // The outline follows the picture: its rounded corners and the strip
    // past its edge are cut away.
    const QRegion outline = p->mask();
    QVERIFY(outline.contains(QPoint(175, 112)));
    QVERIFY(outline.contains(QPoint(175, 1)));
    for (const QPoint corner : {QPoint(0, 0), QPoint(349, 0), QPoint(0, 223), QPoint(349, 223),
                                QPoint(351, 112), QPoint(175, 225)})
        QVERIFY2(!outline.contains(corner), qPrintable(u"%1,%2"_s.arg(corner.x()).arg(corner.y())));
}

void TestCallInForm::aStrangersCall_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shown");
    QTest::newRow("withheld") << QString() << QString();
    QTest::newRow("letters") << u"anonymous"_s << QString();
    QTest::newRow("plus") << u"+8613800138000"_s << u"8613800138000"_s;
    QTest::newRow("dash and blank") << u"0755-8600 1234"_s << u"0755-8600 1234"_s;
}

void TestCallInForm::aStrangersCall()
{
    QFETCH(QString, number);
    QFETCH(QString, shown);
    // The display draws only what it has segments for.
    QCOMPARE(lcdDigits(number), shown);
    IncomingCall call = sampleCall();
    call.number = number;
    call.contactKey = u"0"_s;
    call.contactName.clear();
    QVERIFY(m_popups->showCall(call));
    // A caller no contact matched still has a name to click.
    QCOMPARE(popup(0)->lbLinkMan->text(), u"未知联系人"_s);
    QCOMPARE(popup(0)->PhoneNumber, number);
}

void TestCallInForm::labelsShowTheCall()
{
    for (int picture : {0, 1}) {
        m_popups->CallInForms.at(picture)->setBackground(CallInPopups::backgroundPicture(picture));
        QVERIFY(m_popups->showCall(sampleCall()));
    }
    for (TCallInForm *p : m_popups->CallInForms) {
        QCOMPARE(p->lbCustomer->text(), u"深圳市华南电子有限公司"_s);
        QCOMPARE(p->lbLinkMan->text(), u"张伟"_s);
        QCOMPARE(p->lbPhoneInfo->text(), u"固定电话：广东省深圳市"_s);
        QCOMPARE(p->ledNumber->value(), 75586001234.0);
        QCOMPARE(p->LinkManKey, u"42"_s);
        const QString when = p->lbDateTime->text();
        QVERIFY2(when.startsWith(u"来电时间："_s), qPrintable(when));
        QVERIFY2(when.contains(QLocale::system().toString(CallTime.date(), QLocale::ShortFormat)),
                 qPrintable(when));
        QVERIFY2(when.contains(u"14:30:05"_s), qPrintable(when));
    }
    saveScreenshot(popup(0), u"callin-blue"_s);
    saveScreenshot(popup(1), u"callin-green"_s);
}

void TestCallInForm::twoCallsStackAndAThirdFindsNoPopup()
{
    QCOMPARE(m_popups->FindFreeCallInForm(), popup(0));
    QVERIFY(m_popups->showCall(sampleCall()));
    QCOMPARE(m_popups->FindFreeCallInForm(), popup(1));
    QVERIFY(m_popups->showCall(sampleCall(u"13800138000"_s)));

    QCOMPARE(m_popups->CountVisibleCallInForms(), 2);
    QCOMPARE(popup(0)->Slot, 1);
    QCOMPARE(popup(1)->Slot, 2);
    QCOMPARE(popup(0)->pos(), cornerPlace(popup(0), 1));
    QCOMPARE(popup(1)->pos(), cornerPlace(popup(1), 2));
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().contains(popup(0)->geometry()));
    QCOMPARE(popup(1)->geometry().bottom() + 1, popup(0)->geometry().top());

    QVERIFY(!m_popups->FindFreeCallInForm());
    QVERIFY(!m_popups->showCall(sampleCall(u"01062345678"_s)));
    QCOMPARE(popup(1)->PhoneNumber, u"13800138000"_s);
}

void TestCallInForm::closingLetsTheUpperDown_data()
{
    QTest::addColumn<int>("closed");
    QTest::addColumn<bool>("byButton");
    QTest::addColumn<int>("refilled"); // the popup the next call takes

    QTest::newRow("lower, close button") << 0 << true << 0;
    QTest::newRow("lower, by hand") << 0 << false << 0;
    QTest::newRow("upper, close button") << 1 << true << 1;
}

void TestCallInForm::closingLetsTheUpperDown()
{
    QFETCH(int, closed);
    QFETCH(bool, byButton);
    QFETCH(int, refilled);
    QVERIFY(m_popups->showCall(sampleCall()));
    QVERIFY(m_popups->showCall(sampleCall()));
    TCallInForm *gone = popup(closed);
    TCallInForm *kept = popup(1 - closed);

    if (byButton)
        QTest::mouseClick(gone->OutlookBtn1, Qt::LeftButton);
    else
        gone->closePopup();
    QVERIFY(!gone->isVisible());
    QCOMPARE(gone->Slot, 0);
    QVERIFY(!gone->Timer1->isActive());
    QVERIFY(kept->isVisible());
    QCOMPARE(kept->Slot, 1);
    QCOMPARE(kept->pos(), cornerPlace(kept, 1));

    // Closing the hidden one again moves nobody.
    gone->closePopup();
    QCOMPARE(kept->Slot, 1);
    QCOMPARE(kept->pos(), cornerPlace(kept, 1));

    // The next call takes the free popup and stands above the one showing.
    QVERIFY(m_popups->showCall(sampleCall(u"13800138000"_s)));
    QCOMPARE(popup(refilled)->Slot, 2);
    QCOMPARE(popup(refilled)->pos(), cornerPlace(popup(refilled), 2));
}

void TestCallInForm::autoCloseTimer()
{
    popup(0)->setAutoCloseSeconds(1);
    QCOMPARE(popup(0)->Timer1->interval(), 1000);
    QVERIFY(m_popups->showCall(sampleCall()));
    QVERIFY(m_popups->showCall(sampleCall()));
    QVERIFY(popup(0)->Timer1->isActive());
    // The lower one closes itself and the upper one takes its place.
    QTRY_VERIFY_WITH_TIMEOUT(!popup(0)->isVisible(), 3000);
    QCOMPARE(popup(1)->Slot, 1);
    QCOMPARE(popup(1)->pos(), cornerPlace(popup(1), 1));

    // 0 seconds: the popup stays until closed by hand, and never fires at once.
    popup(1)->closePopup();
    popup(0)->setAutoCloseSeconds(0);
    QVERIFY(m_popups->showCall(sampleCall()));
    QVERIFY(!popup(0)->Timer1->isActive());
    QTest::qWait(50);
    QVERIFY(popup(0)->isVisible());
}

void TestCallInForm::loadCallInSettings_data()
{
    QTest::addColumn<QString>("backImg"); // null: not in the file
    QTest::addColumn<QString>("tipAutoClose");
    QTest::addColumn<int>("picture"); // -1: the one set before
    QTest::addColumn<int>("interval");

    QTest::newRow("not stored: defaults") << QString() << QString() << 0 << 10000;
    QTest::newRow("first picture, 3 s") << u"0"_s << u"3"_s << 0 << 3000;
    QTest::newRow("second picture, 3 s") << u"1"_s << u"3"_s << 1 << 3000;
    QTest::newRow("stays open") << u"1"_s << u"0"_s << 1 << 0;
    QTest::newRow("not numbers") << u"abc"_s << u"abc"_s << -1 << 5000;
    QTest::newRow("out of range") << u"7"_s << u"-2"_s << -1 << 5000;
    QTest::newRow("empty") << u""_s << u""_s << -1 << 5000;
}

void TestCallInForm::loadCallInSettings()
{
    QFETCH(QString, backImg);
    QFETCH(QString, tipAutoClose);
    QFETCH(int, picture);
    QFETCH(int, interval);
    QPixmap before(350, 224);
    before.fill(Qt::magenta);
    for (TCallInForm *p : m_popups->CallInForms) {
        p->setBackground(before);
        p->setAutoCloseSeconds(5);
    }
    if (!backImg.isNull())
        QVERIFY(writeSetting(Setting::CallInBackImg, backImg));
    if (!tipAutoClose.isNull())
        QVERIFY(writeSetting(Setting::CallInTipAutoClose, tipAutoClose));

    m_popups->LoadCallInSettings();
    const QImage expected =
        picture < 0 ? before.toImage() : CallInPopups::backgroundPicture(picture).toImage();
    for (TCallInForm *p : m_popups->CallInForms) {
        QCOMPARE(pictureOf(p), expected);
        QCOMPARE(p->Timer1->interval(), interval);
    }
}

void TestCallInForm::clickOnClientClosesAndReports_data()
{
    QTest::addColumn<QString>("label");
    QTest::newRow("client") << u"lbCustomer"_s;
    QTest::newRow("contact") << u"lbLinkMan"_s;
}

void TestCallInForm::clickOnClientClosesAndReports()
{
    QFETCH(QString, label);
    QSignalSpy clicked(m_popups.get(), &CallInPopups::clientClicked);
    QVERIFY(m_popups->showCall(sampleCall()));
    QVERIFY(m_popups->showCall(sampleCall()));
    auto *link = popup(0)->findChild<QLabel *>(label);
    QVERIFY(link);
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseClick(link, Qt::RightButton);
    QVERIFY(popup(0)->isVisible());
    QCOMPARE(clicked.count(), 0);

    QTest::mouseClick(link, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(clicked.at(0), QVariantList({u"深圳市华南电子有限公司"_s, u"42"_s, u"张伟"_s}));
    QVERIFY(!popup(0)->isVisible());
    QCOMPARE(popup(1)->Slot, 1);
}

void TestCallInForm::callTestWindow()
{
    QWidget owner;
    TfrmCallTest form(&owner);
    QCOMPARE(form.windowTitle(), u"来电测试"_s);
    QVERIFY(form.isWindow());
    QCOMPARE(form.parentWidget(), &owner);
    QCOMPARE(form.windowType(), Qt::Tool);
    QVERIFY(form.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    form.show();
    QCOMPARE(form.size(), QSize(272, 134));
    QVERIFY(QRegularExpression(u"^0\\d{10}$"_s).match(form.Edit1->text()).hasMatch());
    QCOMPARE(form.Button1->text(), u"确定"_s);
    saveScreenshot(&form, u"calltest"_s);

    QSignalSpy callIn(&form, &TfrmCallTest::callIn);
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    QCOMPARE(callIn.count(), 1);
    QCOMPARE(callIn.at(0).at(0).toString(), form.Edit1->text());

    form.Edit1->setText(u"13800138000"_s);
    QTest::keyClick(form.Edit1, Qt::Key_Return);
    QCOMPARE(callIn.count(), 2);
    QCOMPARE(callIn.at(1).at(0).toString(), u"13800138000"_s);
}

TAVREL_TEST_MAIN_ON_DESKTOP_SCREEN(TestCallInForm)
#include "tst_callinform.moc"
