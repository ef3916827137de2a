#include "messagerecorder.h"

MessageRecorder::MessageRecorder()
{
    m_previousBoxes = MessageBoxes::setHandler([this](const MessageRequest &request) {
        shown.append(request);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return request.buttons.value(0, int(MbOk));
    });
    m_previousShell = DesktopShell::setHandler([this](const QUrl &url) {
        opened.append(url);
        return true;
    });
}

MessageRecorder::~MessageRecorder()
{
    MessageBoxes::setHandler(m_previousBoxes);
    DesktopShell::setHandler(m_previousShell);
}
