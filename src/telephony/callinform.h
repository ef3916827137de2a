#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QWidget>

class CallInPopups;
class QLCDNumber;
class QLabel;
class QTimer;
class QToolButton;

// What a popup shows of one incoming call.
struct IncomingCall
{
    QDateTime callTime;
    QString region; // from LookupPhoneRegion
    QString number; // as received
    QString clientName;
    QString contactKey = QStringLiteral("0"); // the contact's Num as text, "0" for none
    QString contactName;
};

// The incoming-call popup "来电": a small borderless window shaped from its
// background picture, always on top, that shows in the lower right corner of
// the screen without taking the focus, and hides itself again after the
// auto-close time. Two of them exist (CallInPopups); closing one only hides it.
class TCallInForm : public QWidget
{
    Q_OBJECT

public:
    explicit TCallInForm(CallInPopups *popups);

    // Set before the popup shows.
    QString PhoneNumber;
    QString PhoneInfo;
    QString Customer;
    QString LinkManKey = QStringLiteral("0");
    QString LinkManName;
    QDateTime CallTime;
    // 0 while hidden; 1-based stacking position while visible.
    int Slot = 0;

    QLCDNumber *ledNumber;
    QLabel *lbLinkMan;
    QLabel *lbCustomer;
    QLabel *lbPhoneInfo;
    QLabel *lbDateTime;
    QToolButton *OutlookBtn1;
    QTimer *Timer1;

    void setBackground(const QPixmap &picture);
    // Seconds until the popup closes itself; 0: it stays until closed by hand.
    void setAutoCloseSeconds(int seconds);
    // Places the popup at the next free stacking position, shows it without
    // activating it, fills its labels from the fields and starts the timer.
    void showPopup();
    // Hides it; the popups above it move down by one place.
    void closePopup();

signals:
    // The client or contact name was clicked (the popup has closed).
    void clientClicked(const QString &customer, const QString &linkManKey,
                       const QString &linkManName);

private:
    bool eventFilter(QObject *watched, QEvent *event) override;
    QLabel *makeLink(const QString &name, const QRect &place, const QString &text);
    QList<TCallInForm *> siblings() const;

    CallInPopups *m_popups;
    QLabel *m_shape; // the background picture, which also gives the window its outline
};

// What a seven-segment display can show of a number: its digits, dashes and
// blanks ("anonymous" shows nothing, "+86…" its digits).
QString lcdDigits(const QString &number);

// The two incoming-call popups of the program, in creation order.
class CallInPopups : public QObject
{
    Q_OBJECT

public:
    explicit CallInPopups(QObject *parent = nullptr);
    ~CallInPopups() override;

    QList<TCallInForm *> CallInForms;

    // The first hidden popup, or none.
    TCallInForm *FindFreeCallInForm() const;
    int CountVisibleCallInForms() const;
    // Applies [CallIn] BackImg and [CallIn] TipAutoClose to both popups; a
    // value that does not fit leaves them as they were.
    void LoadCallInSettings();
    // Fills the first free popup with the call and shows it; false when
    // both are already showing.
    bool showCall(const IncomingCall &call);

    // The built-in background pictures: 0 "背景一", 1 "背景二"; null for others.
    static QPixmap backgroundPicture(int index);

signals:
    void clientClicked(const QString &customer, const QString &linkManKey,
                       const QString &linkManName);
};
