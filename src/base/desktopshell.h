#pragma once

#include <QUrl>

#include <functional>

// The desktop's "open" action (files with their handler, mail and web
// addresses). The application installs the real one; tests record calls.
class DesktopShell
{
public:
    using Handler = std::function<bool(const QUrl &)>;

    static bool open(const QUrl &url);
    static Handler setHandler(Handler handler);
};
