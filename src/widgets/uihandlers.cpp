#include "uihandlers.h"

#include "base/desktopshell.h"
#include "base/messagebox.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMessageBox>
#include <QPushButton>

namespace {

QMessageBox::Icon iconFor(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButton standardButton(int code)
{
    switch (code) {
    case MbCancel:
        return QMessageBox::Cancel;
    case MbRetry:
        return QMessageBox::Retry;
    case MbYes:
        return QMessageBox::Yes;
    case MbNo:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

int showWidgetBox(const MessageRequest &request)
{
    QWidget *owner = request.ownedByActiveWindow ? QApplication::activeWindow() : nullptr;
    QMessageBox box(iconFor(request.icon), request.caption, request.text, QMessageBox::NoButton,
                    owner);
    QHash<QAbstractButton *, int> codes;
    for (int code : request.buttons) {
        QPushButton *button = box.addButton(standardButton(code));
        codes.insert(button, code);
        if (code == request.defaultButton)
            box.setDefaultButton(button);
    }
    box.exec();
    const int pressed = codes.value(box.clickedButton(), 0);
    if (pressed)
        return pressed;
    // Closing the box counts as its cancel or no button, else its only one.
    if (request.buttons.contains(MbCancel))
        return MbCancel;
    if (request.buttons.contains(MbNo))
        return MbNo;
    return request.buttons.value(0, MbOk);
}

} // namespace

void installMessageBoxHandler()
{
    MessageBoxes::setHandler(showWidgetBox);
}

void installDesktopShellHandler()
{
    DesktopShell::setHandler([](const QUrl &url) { return QDesktopServices::openUrl(url); });
}
