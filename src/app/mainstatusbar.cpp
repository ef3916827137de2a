#include "mainstatusbar.h"

#include "base/clock.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>

#if __has_include(<X11/XKBlib.h>)
#include <X11/XKBlib.h>
#define TAVREL_HAVE_XKB 1
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr int ClockWidth = 192;
constexpr int UserWidth = 135;

QLabel *pane(QStatusBar *bar, const QString &name, int width)
{
    auto *label = new QLabel(bar);
    label->setObjectName(name);
    if (width > 0)
        label->setFixedWidth(width);
    label->setFrameShape(QFrame::StyledPanel);
    label->setFrameShadow(QFrame::Sunken);
    label->setContentsMargins(4, 0, 4, 0);
    return label;
}

// Which lock keys are on, where the display server tells (X11).
bool lockKeyStates(bool *caps, bool *num)
{
#ifdef TAVREL_HAVE_XKB
    if (QGuiApplication::platformName() != u"xcb"_s)
        return false;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->display()) {
        unsigned int state = 0;
        if (XkbGetIndicatorState(x11->display(), XkbUseCoreKbd, &state) == Success) {
            *caps = state & 0x01;
            *num = state & 0x02;
            return true;
        }
    }
#endif
    Q_UNUSED(caps);
    Q_UNUSED(num);
    return false;
}

} // namespace

MainStatusBar::MainStatusBar(QStatusBar *bar)
    : QObject(bar)
{
    RzStatusPane1 = pane(bar, u"RzStatusPane1"_s, 280);
    RzStatusPane1->setStyleSheet(u"color: navy;"_s);
    RzClockStatus1 = pane(bar, u"RzClockStatus1"_s, ClockWidth);
    RzStatusPane2 = pane(bar, u"RzStatusPane2"_s, UserWidth);
    RzKeyStatus1 = pane(bar, u"RzKeyStatus1"_s, 48);
    RzKeyStatus2 = pane(bar, u"RzKeyStatus2"_s, 48);
    statusHardware = pane(bar, u"statusHardware"_s, 0);
    bar->addWidget(RzStatusPane1);
    bar->addWidget(RzClockStatus1);
    bar->addWidget(RzStatusPane2);
    bar->addWidget(RzKeyStatus1);
    bar->addWidget(RzKeyStatus2);
    bar->addWidget(statusHardware, 1);
    m_clock.setInterval(1000);
    connect(&m_clock, &QTimer::timeout, this, &MainStatusBar::tick);
    m_clock.start();
    tick();
}

QString MainStatusBar::clockText(const QDateTime &now)
{
    return QLocale(QLocale::Chinese, QLocale::China)
        .toString(now, u"yyyy年MM月dd日 dddd HH:mm:ss"_s);
}

QString MainStatusBar::compactClockText(const QDateTime &now)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(now, u"M月d日 ddd HH:mm:ss"_s);
}

void MainStatusBar::tick()
{
    const QDateTime now = Clock::now();
    RzClockStatus1->setText(m_compact ? compactClockText(now) : clockText(now));
    updateLockKeys();
}

void MainStatusBar::updateLockKeys()
{
    bool caps = false, num = false;
    const bool known = lockKeyStates(&caps, &num);
    RzKeyStatus1->setText(known && num ? u"NUM"_s : QString());
    RzKeyStatus2->setText(known && caps ? u"CAPS"_s : QString());
}

void MainStatusBar::setCompact(bool compact)
{
    m_compact = compact;
    for (QLabel *pane : {RzStatusPane1, RzKeyStatus1, RzKeyStatus2, statusHardware})
        pane->setVisible(!compact);
    if (compact) {
        // 300 pixels hold the short clock whole; the user's pane takes the
        // rest and is cut, not the clock, when the name is long.
        RzClockStatus1->setFixedWidth(compactClockWidth());
        // A minimum of its own, so that a long name cannot widen the bar.
        RzStatusPane2->setMinimumWidth(1);
        RzStatusPane2->setMaximumWidth(QWIDGETSIZE_MAX);
        RzStatusPane2->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    } else {
        RzClockStatus1->setFixedWidth(ClockWidth);
        RzStatusPane2->setFixedWidth(UserWidth);
        RzStatusPane2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    tick();
}

int MainStatusBar::compactClockWidth() const
{
    // The widest the short clock gets: two-digit month and day, "0" digits
    // wide as any.
    const QString widest = compactClockText(QDateTime(QDate(2000, 12, 20), QTime(0, 0)));
    const QMargins margins = RzClockStatus1->contentsMargins();
    return RzClockStatus1->fontMetrics().horizontalAdvance(widest) + margins.left() +
           margins.right() + 2 * RzClockStatus1->frameWidth() + 4;
}

void MainStatusBar::setHardwareState(bool connected)
{
    statusHardware->setText(connected ? u"硬件连接正常"_s : u"硬件连接失败"_s);
    statusHardware->setStyleSheet(connected ? u"color: black;"_s : u"color: red;"_s);
}
