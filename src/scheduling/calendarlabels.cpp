#include "calendarlabels.h"

using namespace Qt::StringLiterals;

namespace CalendarLabels {

namespace {
constexpr int bgr(int r, int g, int b)
{
    return b << 16 | g << 8 | r;
}
} // namespace

const QList<Label> &labels()
{
    static const QList<Label> all{
        {u"无"_s, -1},
        {u"重要"_s, bgr(252, 150, 132)}, // the appointments' own label
        {u"商务"_s, bgr(132, 156, 232)},
        {u"个人"_s, bgr(164, 224, 164)},
        {u"假期"_s, bgr(224, 224, 224)},
        {u"必须出席"_s, bgr(255, 200, 128)},
        {u"需要出行"_s, bgr(160, 224, 224)},
        {u"需要准备"_s, bgr(224, 200, 240)},
        {u"生日"_s, bgr(240, 240, 160)},
        {u"周年纪念"_s, bgr(200, 230, 255)},
        {u"电话联系"_s, bgr(255, 240, 200)},
    };
    return all;
}

QColor color(int value)
{
    if (value < 0)
        return {};
    return QColor(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
}

int value(const QColor &color)
{
    return color.isValid() ? bgr(color.red(), color.green(), color.blue()) : -1;
}

const QList<QString> &showAsNames()
{
    static const QList<QString> names{u"空闲"_s, u"暂定"_s, u"忙"_s, u"外出"_s};
    return names;
}

QColor showAsColor(int state)
{
    switch (state) {
    case 0:
        return Qt::white;
    case 1:
        return QColor(160, 190, 240);
    case 3:
        return QColor(128, 0, 128);
    default:
        return QColor(0, 0, 255);
    }
}

} // namespace CalendarLabels
