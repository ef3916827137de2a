#pragma once

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

// Controls carry the names the rest of the program and the tests know them by.
template<typename W> W *named(W *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

inline QPushButton *namedButton(const QString &name, const QString &text)
{
    return named(new QPushButton(text), name);
}

inline QLineEdit *namedEdit(const QString &name)
{
    return named(new QLineEdit, name);
}

// A key that works anywhere in the window, whichever control has the focus.
inline QAction *windowKey(QWidget *window, const QKeySequence &key)
{
    auto *action = new QAction(window);
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(action);
    return action;
}
