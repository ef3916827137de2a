#include "datenavigator.h"

#include "base/clock.h"
#include "widgets/named.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QTextCharFormat>

using namespace Qt::StringLiterals;

DateNavigator::DateNavigator(QWidget *parent)
    : QWidget(parent)
    , m_left(named(new QCalendarWidget, u"NavigatorMonth1"_s))
    , m_right(named(new QCalendarWidget, u"NavigatorMonth2"_s))
{
    setObjectName(u"DateNavigator"_s);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    for (QCalendarWidget *c : {m_left, m_right}) {
        c->setFont(small);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setGridVisible(false);
        c->setLocale(QLocale(QLocale::Chinese, QLocale::China));
        layout->addWidget(c);
        connect(c, &QCalendarWidget::clicked, this, &DateNavigator::dayChosen);
        connect(c, &QCalendarWidget::activated, this, &DateNavigator::dayChosen);
        connect(c, &QCalendarWidget::currentPageChanged, this,
                [this, c](int year, int month) { pageChanged(c, year, month); });
    }
    const QDate today = Clock::today();
    m_left->setCurrentPage(today.year(), today.month());
    m_right->setCurrentPage(today.addMonths(1).year(), today.addMonths(1).month());
}

void DateNavigator::setMondayFirst(bool mondayFirst)
{
    for (QCalendarWidget *c : {m_left, m_right})
        c->setFirstDayOfWeek(mondayFirst ? Qt::Monday : Qt::Sunday);
}

void DateNavigator::pageChanged(QCalendarWidget *which, int year, int month)
{
    if (m_paging)
        return;
    m_paging = true;
    const QDate page(year, month, 1);
    const QDate other = which == m_left ? page.addMonths(1) : page.addMonths(-1);
    (which == m_left ? m_right : m_left)->setCurrentPage(other.year(), other.month());
    m_paging = false;
    paintDays();
    emit monthsChanged();
}

QDate DateNavigator::firstShownDay() const
{
    return QDate(m_left->yearShown(), m_left->monthShown(), 1);
}

QDate DateNavigator::lastShownDay() const
{
    return QDate(m_right->yearShown(), m_right->monthShown(), 1).addMonths(1).addDays(-1);
}

void DateNavigator::showDays(const QDate &first, const QDate &last)
{
    m_first = first;
    m_last = last;
    // A range of weeks shows from its first whole month.
    const QDate focus = first.daysTo(last) > 7 ? first.addDays(7) : first;
    if (focus < firstShownDay() || focus > lastShownDay())
        m_left->setCurrentPage(focus.year(), focus.month());
    // Choosing a date turns a month to it: each keeps its own month.
    for (QCalendarWidget *c : {m_left, m_right}) {
        const QSignalBlocker block(c);
        const int year = c->yearShown(), month = c->monthShown();
        c->setSelectedDate(first);
        c->setCurrentPage(year, month);
    }
    paintDays();
}

void DateNavigator::setBusyDays(const QSet<QDate> &days)
{
    m_busy = days;
    paintDays();
}

void DateNavigator::paintDays()
{
    QTextCharFormat busy;
    busy.setFontWeight(QFont::Bold);
    QTextCharFormat chosen;
    chosen.setBackground(QColor(251, 230, 148));
    for (QCalendarWidget *c : {m_left, m_right}) {
        c->setDateTextFormat(QDate(), QTextCharFormat()); // clears every day
        for (const QDate &d : std::as_const(m_busy))
            c->setDateTextFormat(d, busy);
        for (QDate d = m_first; d.isValid() && d <= m_last; d = d.addDays(1)) {
            QTextCharFormat f = chosen;
            if (m_busy.contains(d))
                f.setFontWeight(QFont::Bold);
            c->setDateTextFormat(d, f);
        }
    }
}
