#pragma once

#include <QList>
#include <QString>

#include <functional>

// Every message box of the program goes through here, so that tests can
// answer them and the data layer does not depend on the widgets.

enum class MessageIcon { None, Information, Warning, Critical, Question };

// Button codes as the callers compare them.
enum MessageButton { MbOk = 1, MbCancel = 2, MbRetry = 4, MbYes = 6, MbNo = 7 };

struct MessageRequest
{
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    QList<int> buttons{MbOk};
    // False for boxes that must not be owned by the active window.
    bool ownedByActiveWindow = true;
    // The button Enter presses; 0 for the first one.
    int defaultButton = 0;
};

class MessageBoxes
{
public:
    using Handler = std::function<int(const MessageRequest &)>;

    static int show(const MessageRequest &request);
    static int show(const QString &caption, const QString &text, MessageIcon icon,
                    const QList<int> &buttons = {MbOk});

    // Installs the handler that displays boxes; returns the previous one.
    static Handler setHandler(Handler handler);
};

// The message box routine with its six kinds (0 to 5); other kinds show
// nothing and return MbOk.
int ShowMsgBox(const QString &text, int kind);
