#pragma once

#include <QWidget>

class QScrollArea;
class QToolButton;

// A panel the user folds away and opens again with its title bar; folded,
// only the title bar remains.
class CollapsiblePanel : public QWidget
{
    Q_OBJECT

public:
    explicit CollapsiblePanel(const QString &title, QWidget *parent = nullptr);

    void setContent(QWidget *content);
    QWidget *content() const { return m_content; }

    bool isCollapsed() const { return m_collapsed; }
    void setCollapsed(bool collapsed);
    void collapse() { setCollapsed(true); }
    void expand() { setCollapsed(false); }

signals:
    void collapsedChanged(bool collapsed);

private:
    QToolButton *m_title;
    QWidget *m_content = nullptr;
    QScrollArea *m_scroll = nullptr;
    bool m_collapsed = false;
};
