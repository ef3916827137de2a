#include "appicons.h"

#include <QString>

using namespace Qt::StringLiterals;

// Resources of a static library are registered by hand.
static void initResources()
{
    Q_INIT_RESOURCE(tavrel);
}

namespace AppIcons {

namespace {
// A picture of the resources in the sizes it comes in: "<stem>-<size>.png".
QIcon fromFiles(const QString &stem, std::initializer_list<int> sizes)
{
    initResources();
    QIcon icon;
    for (int size : sizes)
        icon.addFile(u"%1-%2.png"_s.arg(stem).arg(size), QSize(size, size));
    return icon;
}
} // namespace

QIcon application()
{
    return fromFiles(u":/icons/tavrel"_s, {16, 32, 48, 64, 128, 256});
}

QIcon phone(int frame)
{
    return fromFiles(u":/icons/tray/phone-%1"_s.arg(frame), {16, 32, 48});
}

QIcon tool(Tool which)
{
    static const char16_t *const names[] = {
        u"navigation", u"navigation-hidden", u"schedule", u"refresh", u"search", u"exit"};
    return fromFiles(u":/icons/toolbar/"_s + QString::fromUtf16(names[int(which)]), {24, 48});
}

} // namespace AppIcons
