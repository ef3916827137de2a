#pragma once

#include "base/windowtag.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QMdiArea;
class QWidget;

// The windows the main window opens by tag: modal dialogs created once at
// start-up, and list windows created on first use. Outside compact mode a
// list window is one maximised child per class, brought forward when it is
// asked for again; in compact mode each request opens a new modal window.
class WindowRegistry : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<QWidget *(QWidget *owner)>;

    WindowRegistry(QMdiArea *area, QWidget *owner);

    void registerDialog(WindowTag tag, QDialog *dialog);
    void registerChildWindow(WindowTag tag, const QString &className, Factory create);
    bool isRegistered(WindowTag tag) const;
    bool isRegistered(int tag) const;

    void setCompactMode(bool compact) { m_compact = compact; }
    bool compactMode() const { return m_compact; }

    // Opens what the tag names; other tags do nothing. Returns the window.
    QWidget *show(int tag);
    QWidget *show(WindowTag tag) { return show(tagNumber(tag)); }
    // One window of a class: an open one is brought forward, else a new one
    // becomes a maximised child; in compact mode always a new modal window.
    QWidget *showChildWindow(const QString &className, const Factory &create);
    // The last window opened for a child tag, while it exists.
    QWidget *window(WindowTag tag) const;

signals:
    // A tag was registered: its action can be enabled.
    void registered(WindowTag tag);

private:
    QWidget *findChildWindow(const QString &className) const;

    QMdiArea *m_area;
    QWidget *m_owner;
    QHash<int, QPointer<QDialog>> m_dialogs;
    struct ChildWindow
    {
        QString className;
        Factory create;
        QPointer<QWidget> reference;
    };
    QHash<int, ChildWindow> m_children;
    bool m_compact = false;
};
