#include "collapsiblepanel.h"

#include <QScrollArea>
#include <QSizePolicy>
#include <QToolButton>
#include <QVBoxLayout>

CollapsiblePanel::CollapsiblePanel(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new QToolButton)
{
    m_title->setObjectName(QStringLiteral("titleButton"));
    m_title->setText(title);
    m_title->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_title->setAutoRaise(true);
    m_title->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_title->setArrowType(Qt::DownArrow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    connect(m_title, &QToolButton::clicked, this, [this] { setCollapsed(!m_collapsed); });
}

void CollapsiblePanel::setContent(QWidget *content)
{
    m_content = content;
    // Where the window is too short for it, the content scrolls.
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidget(content);
    m_scroll->setMaximumHeight(content->sizeHint().height() + 2);
    layout()->addWidget(m_scroll);
    m_scroll->setVisible(!m_collapsed);
}

void CollapsiblePanel::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    if (m_scroll)
        m_scroll->setVisible(!collapsed);
    m_title->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    setSizePolicy(sizePolicy().horizontalPolicy(),
                  collapsed ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    emit collapsedChanged(collapsed);
}
