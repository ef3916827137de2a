#include "appicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace AppIcons {

QIcon phone(int frame)
{
    QIcon icon;
    for (int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x12, 0x5e, 0x9c));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
        // The handset: two ear pieces joined by a curved grip.
        QPainterPath handset;
        handset.moveTo(8, 21);
        handset.cubicTo(8, 12, 24, 12, 24, 21);
        p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(handset);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(5, 19, 7, 5), 2, 2);
        p.drawRoundedRect(QRectF(20, 19, 7, 5), 2, 2);
        if (frame > 0) {
            p.setPen(QPen(QColor(0xff, 0xd2, 0x4a), 1.6, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            for (int ring = 0; ring < frame; ++ring) {
                const qreal r = 3 + ring * 3;
                p.drawArc(QRectF(16 - r, 9 - r, 2 * r, 2 * r), 30 * 16, 120 * 16);
            }
        }
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace AppIcons
