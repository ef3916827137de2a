#include "datebox.h"

#include "base/clock.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>

using namespace Qt::StringLiterals;

DateBox::DateBox(QWidget *parent)
    : QWidget(parent)
    , m_edit(new QDateEdit)
    , m_button(new QToolButton)
{
    m_edit->setObjectName(u"dateEdit"_s);
    m_edit->setCalendarPopup(true);
    m_edit->setDisplayFormat(u"yyyy-MM-dd"_s);
    m_edit->setMinimumDate(QDate(1900, 1, 1));
    m_edit->setSpecialValueText(u" "_s); // the minimum shows as a blank
    m_edit->setDate(m_edit->minimumDate());
    setFocusProxy(m_edit);

    auto *menu = new QMenu(this);
    m_clear = menu->addAction(u"清除"_s);
    m_clear->setObjectName(u"actClear"_s);
    m_now = menu->addAction(u"现在"_s);
    m_now->setObjectName(u"actNow"_s);
    m_today = menu->addAction(u"今天"_s);
    m_today->setObjectName(u"actToday"_s);
    connect(m_clear, &QAction::triggered, this,
            [this] { m_edit->setDateTime(m_edit->minimumDateTime()); });
    connect(m_now, &QAction::triggered, this, [this] { m_edit->setDateTime(Clock::now()); });
    connect(m_today, &QAction::triggered, this, [this] { m_edit->setDate(Clock::today()); });

    m_button->setObjectName(u"dateButton"_s);
    m_button->setText(u"…"_s);
    m_button->setToolTip(u"清除、现在、今天"_s);
    m_button->setMenu(menu);
    m_button->setPopupMode(QToolButton::InstantPopup);
    m_button->setFocusPolicy(Qt::NoFocus);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
}

bool DateBox::isBlank() const
{
    return m_edit->date() == m_edit->minimumDate();
}
