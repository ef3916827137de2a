#include "recordnavigator.h"

#include "data/sharedcursor.h"

#include <QHBoxLayout>
#include <QToolButton>

using namespace Qt::StringLiterals;

RecordNavigator::RecordNavigator(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(u"RzDBNavigator1"_s);
    auto button = [this](const QString &name, Qt::ArrowType arrow, const QString &hint,
                         bool (SharedCursor::*step)()) {
        auto *b = new QToolButton;
        b->setObjectName(name);
        b->setArrowType(arrow);
        b->setToolTip(hint);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, step] { move(step); });
        return b;
    };
    navFirst = button(u"navFirst"_s, Qt::UpArrow, u"第一条记录"_s, &SharedCursor::first);
    navPrior = button(u"navPrior"_s, Qt::LeftArrow, u"前一条记录"_s, &SharedCursor::prior);
    navNext = button(u"navNext"_s, Qt::RightArrow, u"下一条记录"_s, &SharedCursor::next);
    navLast = button(u"navLast"_s, Qt::DownArrow, u"最后一条记录"_s, &SharedCursor::last);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (QToolButton *b : {navFirst, navPrior, navNext, navLast})
        layout->addWidget(b);
}

void RecordNavigator::setCursor(SharedCursor *cursor)
{
    if (m_cursor)
        disconnect(m_cursor, nullptr, this, nullptr);
    m_cursor = cursor;
    if (cursor) {
        connect(cursor, &SharedCursor::afterScroll, this, &RecordNavigator::updateButtons);
        connect(cursor, &SharedCursor::stateChanged, this, &RecordNavigator::updateButtons);
    }
    updateButtons();
}

void RecordNavigator::move(bool (SharedCursor::*step)())
{
    if (!m_cursor)
        return;
    bool allowed = true;
    emit aboutToMove(&allowed);
    if (!allowed)
        return;
    const SharedCursor::State state = m_cursor->state();
    if ((state == SharedCursor::State::Edit || state == SharedCursor::State::Insert) &&
        !m_cursor->post())
        return; // the data module has said why
    (m_cursor->*step)();
}

void RecordNavigator::updateButtons()
{
    const int row = m_cursor ? m_cursor->currentRow() : -1;
    const bool any = row >= 0;
    navFirst->setEnabled(any && row > 0);
    navPrior->setEnabled(any && row > 0);
    navNext->setEnabled(any && (!m_cursor->allRowsKnown() || row < m_cursor->recordCount() - 1));
    navLast->setEnabled(any && (!m_cursor->allRowsKnown() || row < m_cursor->recordCount() - 1));
}
