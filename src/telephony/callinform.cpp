#include "callinform.h"

#include "settings/settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLCDNumber>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>

using namespace Qt::StringLiterals;

// The pictures live in this static library's resources, which are
// registered by hand, once.
static void initCallInResources()
{
    Q_INIT_RESOURCE(callin);
}

namespace {

void registerResources()
{
    static const bool registered = [] {
        initCallInResources();
        return true;
    }();
    Q_UNUSED(registered);
}

constexpr QSize ClientSize{353, 227};
constexpr int DefaultAutoCloseMs = 10000;
const QColor LinkColour{0x0b, 0x57, 0xb8};
const QColor CaptionColour{0x4a, 0x58, 0x68};
const QColor BandTextColour{Qt::white};

void setTextColour(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel *addLabel(QWidget *parent, const QRect &place, const QString &text, const QColor &colour,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(alignment);
    setTextColour(label, colour);
    return label;
}

// A time zone name would crowd the line: the long time format without it.
QString timeFormatWithoutZone(const QString &format)
{
    QString kept;
    bool quoted = false;
    for (const QChar c : format) {
        if (c == u'\'')
            quoted = !quoted;
        if (quoted || c != u't')
            kept += c;
    }
    return kept.simplified();
}

QString callTimeText(const QDateTime &time)
{
    const QLocale locale = QLocale::system();
    const QString format = locale.dateFormat(QLocale::ShortFormat) + u' ' +
                           timeFormatWithoutZone(locale.timeFormat(QLocale::LongFormat));
    return locale.toString(time, format);
}

} // namespace

TCallInForm::TCallInForm(CallInPopups *popups)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus)
    , m_popups(popups)
{
    setObjectName(u"CallInForm"_s);
    setWindowTitle(u"来电"_s);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(ClientSize);

    m_shape = new QLabel(this);
    m_shape->setObjectName(u"RzFormShape1"_s);
    m_shape->move(0, 0);

    auto *title = addLabel(this, {18, 12, 120, 28}, u"来电"_s, BandTextColour);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setBold(true);
    title->setFont(titleFont);

    addLabel(this, {64, 68, 64, 16}, u"联系人："_s, CaptionColour,
             Qt::AlignRight | Qt::AlignVCenter);
    addLabel(this, {52, 100, 36, 16}, u"客户："_s, CaptionColour,
             Qt::AlignRight | Qt::AlignVCenter);
    lbLinkMan = makeLink(u"lbLinkMan"_s, {128, 68, 121, 16}, u"未知联系人"_s);
    lbCustomer = makeLink(u"lbCustomer"_s, {88, 100, 241, 16}, u"未知客户"_s);

    lbPhoneInfo = addLabel(this, {56, 144, 281, 16}, u"未知"_s, BandTextColour);
    lbPhoneInfo->setObjectName(u"lbPhoneInfo"_s);

    ledNumber = new QLCDNumber(this);
    ledNumber->setObjectName(u"ledNumber"_s);
    ledNumber->setGeometry(56, 168, 281, 25);
    ledNumber->setDigitCount(20);
    ledNumber->setSegmentStyle(QLCDNumber::Flat);
    ledNumber->setFrameShape(QFrame::NoFrame);
    setTextColour(ledNumber, QColor(0xe6, 0xf4, 0xff));

    lbDateTime = addLabel(this, {56, 198, 281, 16}, QString(), BandTextColour,
                          Qt::AlignRight | Qt::AlignVCenter);
    lbDateTime->setObjectName(u"lbDateTime"_s);

    OutlookBtn1 = new QToolButton(this);
    OutlookBtn1->setObjectName(u"OutlookBtn1"_s);
    OutlookBtn1->setGeometry(320, 13, 25, 25);
    OutlookBtn1->setText(u"×"_s);
    OutlookBtn1->setToolTip(u"关闭"_s);
    OutlookBtn1->setAutoRaise(true);
    OutlookBtn1->setFocusPolicy(Qt::NoFocus);
    OutlookBtn1->setCursor(Qt::PointingHandCursor);
    OutlookBtn1->setStyleSheet(
        u"QToolButton { color: white; border: none; border-radius: 4px; font-size: 18px; }"
        "QToolButton:hover { background: rgba(255, 255, 255, 60); }"
        "QToolButton:pressed { background: rgba(0, 0, 0, 40); }"_s);
    connect(OutlookBtn1, &QToolButton::clicked, this, &TCallInForm::closePopup);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(u"Timer1"_s);
    Timer1->setSingleShot(true);
    Timer1->setInterval(DefaultAutoCloseMs);
    connect(Timer1, &QTimer::timeout, this, &TCallInForm::closePopup);
    setAutoCloseSeconds(readIntSetting(Setting::CallInTipAutoClose));

    setBackground(CallInPopups::backgroundPicture(0));
}

QLabel *TCallInForm::makeLink(const QString &name, const QRect &place, const QString &text)
{
    QLabel *label = addLabel(this, place, text, LinkColour);
    label->setObjectName(name);
    label->setCursor(Qt::PointingHandCursor);
    label->installEventFilter(this);
    return label;
}

void TCallInForm::setBackground(const QPixmap &picture)
{
    m_shape->setPixmap(picture);
    m_shape->resize(picture.size());
    if (picture.isNull()) {
        clearMask();
        return;
    }
    // The picture's edge pixels are half transparent; what shows through
    // them should be its own border, not the window's grey.
    QPalette palette = this->palette();
    QColor edge = picture.toImage().pixelColor(picture.width() / 2, 0);
    edge.setAlpha(255);
    palette.setColor(QPalette::Window, edge);
    setPalette(palette);
    if (picture.hasAlpha())
        setMask(picture.mask());
    else
        setMask(QRegion(m_shape->geometry()));
}

void TCallInForm::setAutoCloseSeconds(int seconds)
{
    seconds = std::clamp(seconds, 0, INT_MAX / 1000);
    // An interval of 0 would fire at once: the timer then simply never runs.
    Timer1->setInterval(seconds * 1000);
    if (seconds == 0)
        Timer1->stop();
}

QList<TCallInForm *> TCallInForm::siblings() const
{
    if (m_popups)
        return m_popups->CallInForms;
    return {const_cast<TCallInForm *>(this)};
}

void TCallInForm::showPopup()
{
    int visibleOthers = 0;
    for (const TCallInForm *popup : siblings())
        visibleOthers += popup != this && popup->isVisible();
    Slot = visibleOthers + 1;

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), size());
    move(area.x() + area.width() - width(), area.y() + area.height() - height() * Slot);
    show(); // WA_ShowWithoutActivating: the focus stays where the user is typing

    ledNumber->display(lcdDigits(PhoneNumber));
    lbPhoneInfo->setText(PhoneInfo);
    lbCustomer->setText(Customer);
    // Something to click on for a caller no contact matched.
    lbLinkMan->setText(LinkManName.isEmpty() ? u"未知联系人"_s : LinkManName);
    lbDateTime->setText(u"来电时间："_s + callTimeText(CallTime));
    if (Timer1->interval() > 0)
        Timer1->start();
}

void TCallInForm::closePopup()
{
    // A hidden popup holds no place; only a showing one lets those above it down.
    if (Slot > 0) {
        const QList<TCallInForm *> popups = siblings();
        for (int i = Slot + 1; i <= popups.size(); ++i) {
            for (TCallInForm *popup : popups) {
                if (popup->isVisible() && popup->Slot == i) {
                    --popup->Slot;
                    popup->move(popup->x(), popup->y() + height());
                    break;
                }
            }
        }
    }
    Timer1->stop();
    Slot = 0;
    hide();
}

bool TCallInForm::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (!link || (link != lbCustomer && link != lbLinkMan))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave: {
        QFont font = link->font();
        font.setUnderline(event->type() == QEvent::Enter);
        link->setFont(font);
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton &&
            link->rect().contains(mouse->position().toPoint())) {
            closePopup();
            emit clientClicked(Customer, LinkManKey, LinkManName);
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

CallInPopups::CallInPopups(QObject *parent)
    : QObject(parent)
{
    registerResources();
    for (int i = 0; i < 2; ++i) {
        auto *popup = new TCallInForm(this);
        CallInForms << popup;
        connect(popup, &TCallInForm::clientClicked, this, &CallInPopups::clientClicked);
    }
}

CallInPopups::~CallInPopups()
{
    qDeleteAll(CallInForms);
}

TCallInForm *CallInPopups::FindFreeCallInForm() const
{
    for (TCallInForm *popup : CallInForms) {
        if (!popup->isVisible())
            return popup;
    }
    return nullptr;
}

int CallInPopups::CountVisibleCallInForms() const
{
    return int(std::count_if(CallInForms.cbegin(), CallInForms.cend(),
                             [](const TCallInForm *popup) { return popup->isVisible(); }));
}

void CallInPopups::LoadCallInSettings()
{
    bool ok = false;
    const int picture = readSetting(Setting::CallInBackImg).toInt(&ok);
    if (ok && (picture == 0 || picture == 1)) {
        const QPixmap background = backgroundPicture(picture);
        for (TCallInForm *popup : CallInForms)
            popup->setBackground(background);
    }
    const int seconds = readSetting(Setting::CallInTipAutoClose).toInt(&ok);
    if (ok && seconds >= 0) {
        for (TCallInForm *popup : CallInForms)
            popup->setAutoCloseSeconds(seconds);
    }
}

QString lcdDigits(const QString &number)
{
    QString shown;
    for (const QChar c : number) {
        if (c.isDigit() || c == u'-' || c == u' ')
            shown += c;
    }
    return shown;
}

bool CallInPopups::showCall(const IncomingCall &call)
{
    TCallInForm *popup = FindFreeCallInForm();
    if (!popup)
        return false;
    popup->PhoneNumber = call.number;
    popup->PhoneInfo = call.region;
    popup->Customer = call.clientName;
    popup->LinkManKey = call.contactKey;
    popup->LinkManName = call.contactName;
    popup->CallTime = call.callTime;
    popup->showPopup();
    return true;
}

QPixmap CallInPopups::backgroundPicture(int index)
{
    if (index != 0 && index != 1)
        return {};
    registerResources();
    return QPixmap(u":/callin/CALLINIMG%1.png"_s.arg(index));
}
