#pragma once

#include <QScrollArea>

class QAction;
class QListWidget;
class QListWidgetItem;
class QToolButton;
class QVBoxLayout;

// One group of the navigation bar: a heading that folds the group, and its
// items, each a clickable line bound to an action or carrying a tag of its
// own. A long group (a busy birthday list) scrolls within itself.
class NavigationGroup : public QWidget
{
    Q_OBJECT

public:
    NavigationGroup(const QString &caption, QWidget *parent = nullptr);

    QString caption() const;
    void addAction(QAction *action);
    void addItem(const QString &caption, int tag);
    void clearItems();
    int count() const;
    QStringList itemTexts() const; // the shown items, in order
    void clickItem(int row);
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

    static constexpr int MaxVisibleItems = 12;

signals:
    void itemClicked(int tag, const QString &caption);

private:
    void itemActivated(QListWidgetItem *item);
    void fitHeight();

    QToolButton *m_header;
    QListWidget *m_list;
    bool m_expanded = true;
};

// The navigation bar: groups stacked from the top, scrolling when they do
// not fit.
class GroupBar : public QScrollArea
{
    Q_OBJECT

public:
    explicit GroupBar(QWidget *parent = nullptr);

    NavigationGroup *addGroup(const QString &name, const QString &caption);
    NavigationGroup *group(const QString &name) const;
    QList<NavigationGroup *> groups() const { return m_groups; }

private:
    QVBoxLayout *m_layout;
    QList<NavigationGroup *> m_groups;
};
