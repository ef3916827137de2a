#pragma once

#include "base/desktopshell.h"
#include "base/messagebox.h"

#include <QList>
#include <QUrl>

// Answers every message box while it lives and remembers what was shown.
// Answers are taken from the queue; with none left the first button is pressed.
class MessageRecorder
{
public:
    MessageRecorder();
    ~MessageRecorder();

    QList<MessageRequest> shown;
    QList<int> answers;
    QList<QUrl> opened; // what the desktop shell was asked to open

    const MessageRequest &last() const { return shown.last(); }

private:
    MessageBoxes::Handler m_previousBoxes;
    DesktopShell::Handler m_previousShell;
};
