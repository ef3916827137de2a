#pragma once

#include <QScrollArea>

class QAction;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// One group of the navigation bar: a heading that folds the group, and its
// items, each a clickable line bound to an action or to a handler of its own.
class NavigationGroup : public QWidget
{
    Q_OBJECT

public:
    NavigationGroup(const QString &caption, QWidget *parent = nullptr);

    QString caption() const;
    void addAction(QAction *action);
    QPushButton *addItem(const QString &caption, int tag);
    void clearItems();
    QList<QPushButton *> items() const { return m_items; }
    void setExpanded(bool expanded);
    bool isExpanded() const { return m_expanded; }

signals:
    void itemClicked(int tag, const QString &caption);

private:
    QPushButton *newItem();

    QToolButton *m_header;
    QWidget *m_body;
    QVBoxLayout *m_bodyLayout;
    QList<QPushButton *> m_items;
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
