#include "collapsiblepanel.h"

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
    layout()->addWidget(content);
    content->setVisible(!m_collapsed);
}

void CollapsiblePanel::setCollapsed(bool collapsed)
{
    if (collapsed == m_collapsed)
        return;
    m_collapsed = collapsed;
    if (m_content)
        m_content->setVisible(!collapsed);
    m_title->setArrowType(collapsed ? Qt::RightArrow : Qt::DownArrow);
    setSizePolicy(sizePolicy().horizontalPolicy(),
                  collapsed ? QSizePolicy::Fixed : QSizePolicy::Preferred);
    emit collapsedChanged(collapsed);
}
