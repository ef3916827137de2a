#include "windowregistry.h"

#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>

WindowRegistry::WindowRegistry(QMdiArea *area, QWidget *owner)
    : QObject(owner)
    , m_area(area)
    , m_owner(owner)
{}

void WindowRegistry::registerDialog(WindowTag tag, QDialog *dialog)
{
    m_dialogs.insert(tagNumber(tag), dialog);
    emit registered(tag);
}

void WindowRegistry::registerChildWindow(WindowTag tag, const QString &className, Factory create)
{
    m_children.insert(tagNumber(tag), {className, std::move(create), {}});
    emit registered(tag);
}

bool WindowRegistry::isRegistered(WindowTag tag) const
{
    return isRegistered(tagNumber(tag));
}

bool WindowRegistry::isRegistered(int tag) const
{
    return m_dialogs.contains(tag) || m_children.contains(tag);
}

QWidget *WindowRegistry::show(int tag)
{
    if (m_children.contains(tag)) {
        ChildWindow &child = m_children[tag];
        child.reference = showChildWindow(child.className, child.create);
        return child.reference;
    }
    if (QDialog *dialog = m_dialogs.value(tag)) {
        dialog->exec();
        return dialog;
    }
    return nullptr;
}

QWidget *WindowRegistry::window(WindowTag tag) const
{
    return m_children.value(tagNumber(tag)).reference;
}

QWidget *WindowRegistry::findChildWindow(const QString &className) const
{
    for (QMdiSubWindow *sub : m_area->subWindowList()) {
        if (sub->widget() && sub->widget()->objectName() == className)
            return sub->widget();
    }
    return nullptr;
}

QWidget *WindowRegistry::showChildWindow(const QString &className, const Factory &create)
{
    if (m_compact) {
        QWidget *window = create(m_owner);
        window->setObjectName(className);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowFlag(Qt::Window);
        window->setWindowModality(Qt::ApplicationModal);
        window->setWindowFlag(Qt::WindowMinimizeButtonHint, false);
        window->resize(window->sizeHint().expandedTo(window->minimumSize()));
        // Centred on the screen the owner is on.
        if (const QScreen *screen = m_owner ? m_owner->screen() : nullptr) {
            QRect frame = window->frameGeometry();
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        window->showNormal();
        return window;
    }
    if (QWidget *open = findChildWindow(className)) {
        auto *sub = qobject_cast<QMdiSubWindow *>(open->parentWidget());
        if (sub->isMinimized())
            sub->showNormal();
        else
            sub->show();
        sub->raise();
        m_area->setActiveSubWindow(sub);
        open->setFocus();
        return open;
    }
    QWidget *window = create(m_owner);
    window->setObjectName(className);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Maximised or restored, a list window is not minimised.
    QMdiSubWindow *sub = m_area->addSubWindow(
        window, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                    Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    return window;
}
