#include "datebox.h"

#include "base/clock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

using namespace Qt::StringLiterals;

namespace {
const QString Format = u"yyyy-MM-dd"_s;
} // namespace

DateBox::DateBox(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QLineEdit)
    , m_button(new QToolButton)
    , m_calendar(new QCalendarWidget)
{
    m_edit->setObjectName(u"dateText"_s);
    m_edit->setInputMask(u"9999-99-99; "_s);
    m_edit->setPlaceholderText(u"2008-01-01"_s);
    m_edit->installEventFilter(this);
    setFocusProxy(m_edit);
    connect(m_edit, &QLineEdit::textEdited, this, &DateBox::typed);

    m_calendar->setObjectName(u"calendar"_s);
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    m_calendar->setGridVisible(true);

    auto *menu = new QMenu(this);
    auto *calendarEntry = new QWidgetAction(menu);
    calendarEntry->setDefaultWidget(m_calendar);
    m_clear = menu->addAction(u"清除"_s);
    m_clear->setObjectName(u"actClear"_s);
    m_now = menu->addAction(u"现在"_s);
    m_now->setObjectName(u"actNow"_s);
    m_today = menu->addAction(u"今天"_s);
    m_today->setObjectName(u"actToday"_s);
    menu->addSeparator();
    menu->addAction(calendarEntry);
    connect(m_clear, &QAction::triggered, this, [this] { choose({}); });
    connect(m_now, &QAction::triggered, this, [this] { choose(Clock::now().date()); });
    connect(m_today, &QAction::triggered, this, [this] { choose(Clock::today()); });
    connect(m_calendar, &QCalendarWidget::clicked, this, [this, menu](QDate date) {
        menu->close();
        choose(date);
    });
    connect(menu, &QMenu::aboutToShow, this, [this] {
        // A blank box opens the calendar on today, not on some distant year.
        const QDate shown = isBlank() ? Clock::today() : m_date;
        m_calendar->setSelectedDate(shown);
        m_calendar->setCurrentPage(shown.year(), shown.month());
    });

    m_button->setObjectName(u"dateButton"_s);
    m_button->setText(u"…"_s);
    m_button->setToolTip(u"选择日期；清除、现在、今天"_s);
    m_button->setMenu(menu);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    showDate();
}

void DateBox::setDate(QDate date)
{
    const QDate before = m_date;
    m_date = date.isValid() ? date : QDate();
    showDate();
    if (m_date != before)
        emit dateChanged(m_date);
}

void DateBox::choose(QDate date)
{
    setDate(date);
    emit editingFinished();
}

void DateBox::showDate()
{
    m_edit->setText(m_date.isValid() ? m_date.toString(Format) : QString());
}

void DateBox::typed()
{
    // Digits only: the mask's blanks and separators do not count.
    QString digits = m_edit->text();
    digits.remove(u'-').remove(u'_').remove(u' ');
    if (digits.isEmpty()) {
        if (m_date.isValid()) {
            m_date = QDate();
            emit dateChanged(m_date);
        }
        return;
    }
    const QDate date = QDate::fromString(m_edit->text(), Format);
    if (date.isValid() && date != m_date) {
        m_date = date;
        emit dateChanged(m_date);
    }
}

void DateBox::finish()
{
    showDate(); // text that is no date goes back to the date held
    emit editingFinished();
}

bool DateBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit) {
        if (event->type() == QEvent::FocusOut) {
            finish();
        } else if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                finish();
        }
    }
    return QWidget::eventFilter(watched, event);
}
