#include "desktopshell.h"

namespace {
DesktopShell::Handler &currentHandler()
{
    static DesktopShell::Handler handler;
    return handler;
}
} // namespace

bool DesktopShell::open(const QUrl &url)
{
    const auto &handler = currentHandler();
    return handler ? handler(url) : false;
}

DesktopShell::Handler DesktopShell::setHandler(Handler handler)
{
    return std::exchange(currentHandler(), std::move(handler));
}
