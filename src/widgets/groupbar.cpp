#include "groupbar.h"

#include <QAction>
#include <QListWidget>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
constexpr int TagRole = Qt::UserRole;
constexpr int ActionRole = Qt::UserRole + 1;
} // namespace

NavigationGroup::NavigationGroup(const QString &caption, QWidget *parent)
    : QWidget(parent)
    , m_header(new QToolButton(this))
    , m_list(new QListWidget(this))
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

    m_list->setObjectName(u"items"_s);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setMouseTracking(true);
    m_list->viewport()->setCursor(Qt::PointingHandCursor);
    m_list->setStyleSheet(u"QListWidget { background: #eef4fa; padding: 2px 4px; }"
                          "QListWidget::item { color: #12365a; padding: 3px 4px; }"
                          "QListWidget::item:hover { color: #c0392b; background: #dde9f5; }"
                          "QListWidget::item:disabled { color: #9aa5b1; }"_s);
    connect(m_list, &QListWidget::itemClicked, this, &NavigationGroup::itemActivated);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(0);
    layout->addWidget(m_header);
    layout->addWidget(m_list);
    fitHeight();
}

QString NavigationGroup::caption() const
{
    return m_header->text();
}

void NavigationGroup::addAction(QAction *action)
{
    auto *item = new QListWidgetItem(m_list);
    item->setData(ActionRole, QVariant::fromValue(static_cast<QObject *>(action)));
    QPointer<QListWidget> list = m_list;
    auto follow = [this, list, item, action] {
        if (!list)
            return;
        item->setText(action->text());
        item->setStatusTip(action->statusTip());
        item->setHidden(!action->isVisible());
        item->setFlags(action->isEnabled() ? Qt::ItemIsEnabled : Qt::NoItemFlags);
        fitHeight();
    };
    follow();
    connect(action, &QAction::changed, this, follow);
}

void NavigationGroup::addItem(const QString &caption, int tag)
{
    auto *item = new QListWidgetItem(caption, m_list);
    item->setData(TagRole, tag);
    item->setFlags(Qt::ItemIsEnabled);
    fitHeight();
}

void NavigationGroup::clearItems()
{
    m_list->clear();
    fitHeight();
}

int NavigationGroup::count() const
{
    return m_list->count();
}

QStringList NavigationGroup::itemTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_list->count(); ++i) {
        if (!m_list->item(i)->isHidden())
            texts << m_list->item(i)->text();
    }
    return texts;
}

void NavigationGroup::clickItem(int row)
{
    if (QListWidgetItem *item = m_list->item(row))
        itemActivated(item);
}

void NavigationGroup::itemActivated(QListWidgetItem *item)
{
    if (!(item->flags() & Qt::ItemIsEnabled))
        return;
    if (auto *action = qobject_cast<QAction *>(item->data(ActionRole).value<QObject *>()))
        action->trigger();
    else
        emit itemClicked(item->data(TagRole).toInt(), item->text());
}

void NavigationGroup::fitHeight()
{
    int shown = 0;
    for (int i = 0; i < m_list->count(); ++i)
        shown += m_list->item(i)->isHidden() ? 0 : 1;
    const int row = m_list->fontMetrics().height() + 8;
    m_list->setFixedHeight(qMin(shown, MaxVisibleItems) * row + 6);
    m_list->setVerticalScrollBarPolicy(shown > MaxVisibleItems ? Qt::ScrollBarAsNeeded
                                                               : Qt::ScrollBarAlwaysOff);
}

void NavigationGroup::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_list->setVisible(expanded);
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
