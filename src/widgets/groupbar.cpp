#include "groupbar.h"

#include <QAction>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

NavigationGroup::NavigationGroup(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_header(new QToolButton(this))
    , m_body(new QWidget(this))
    , m_bodyLayout(new QVBoxLayout(m_body))
{
    m_header->setText(caption);
    m_header->setObjectName(u"header"_s);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::DownArrow);
    m_header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_header->setAutoRaise(true);
    m_header->setStyleSheet(u"QToolButton#header { font-weight: bold; color: white; "
                            "background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 #1d5a8c, "
                            "stop:1 #4f8fc0); border: none; padding: 5px; text-align: left; }"_s);
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });

    m_bodyLayout->setContentsMargins(8, 4, 4, 6);
    m_bodyLayout->setSpacing(1);
    m_body->setObjectName(u"body"_s);
    m_body->setStyleSheet(u"#body { background: #eef4fa; }"_s);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_body);
}

QString NavigationGroup::caption() const
{
    return m_header->text();
}

QPushButton *NavigationGroup::newItem()
{
    auto *item = new QPushButton(m_body);
    item->setFlat(true);
    item->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    item->setStyleSheet(
        u"QPushButton { text-align: left; padding: 3px 6px; color: #12365a; border: none; }"
        "QPushButton:hover { color: #c0392b; text-decoration: underline; }"
        "QPushButton:disabled { color: #9aa5b1; }"_s);
    item->setCursor(Qt::PointingHandCursor);
    m_bodyLayout->addWidget(item);
    m_items << item;
    return item;
}

void NavigationGroup::addAction(QAction *action)
{
    QPushButton *item = newItem();
    item->setObjectName(action->objectName());
    auto follow = [item, action] {
        item->setText(action->text());
        item->setEnabled(action->isEnabled());
        item->setVisible(action->isVisible());
        item->setStatusTip(action->statusTip());
    };
    follow();
    connect(action, &QAction::changed, item, follow);
    connect(item, &QPushButton::clicked, action, &QAction::trigger);
}

QPushButton *NavigationGroup::addItem(const QString &caption, int tag)
{
    QPushButton *item = newItem();
    item->setText(caption);
    connect(item, &QPushButton::clicked, this,
            [this, tag, caption] { emit itemClicked(tag, caption); });
    return item;
}

void NavigationGroup::clearItems()
{
    qDeleteAll(m_items);
    m_items.clear();
}

void NavigationGroup::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    m_header->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
}

GroupBar::GroupBar(QWidget *parent)
    : QScrollArea(parent)
{
    auto *content = new QWidget;
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(4);
    m_layout->addStretch();
    setWidget(content);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

NavigationGroup *GroupBar::addGroup(const QString &name, const QString &caption)
{
    auto *group = new NavigationGroup(caption, widget());
    group->setObjectName(name);
    m_layout->insertWidget(m_layout->count() - 1, group);
    m_groups << group;
    return group;
}

NavigationGroup *GroupBar::group(const QString &name) const
{
    for (NavigationGroup *g : m_groups) {
        if (g->objectName() == name)
            return g;
    }
    return nullptr;
}
