#include "appicons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

// Resources of a static library are registered by hand.
static void initResources()
{
    Q_INIT_RESOURCE(tavrel);
}

namespace AppIcons {

QIcon application()
{
    initResources();
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/tavrel-%1.png").arg(size), QSize(size, size));
    return icon;
}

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

namespace {

void drawTool(QPainter &p, Tool which)
{
    const QColor ink(0x1d, 0x5a, 0x8c);
    const QColor accent(0xe0, 0x8a, 0x1e);
    QPen pen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (which) {
    case Tool::Navigation:
    case Tool::NavigationHidden:
        p.drawRoundedRect(QRectF(3, 4, 18, 16), 2, 2);
        p.setBrush(which == Tool::Navigation ? ink : Qt::transparent);
        p.drawRect(QRectF(3, 4, 6, 16));
        p.setPen(QPen(which == Tool::Navigation ? Qt::white : ink, 1.4));
        for (int y : {8, 12, 16})
            p.drawLine(QPointF(4.5, y), QPointF(7.5, y));
        break;
    case Tool::Schedule:
        p.drawRoundedRect(QRectF(3, 5, 18, 16), 2, 2);
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(3, 5, 18, 4));
        p.setPen(pen);
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        p.setPen(QPen(ink, 1.6));
        for (int x : {7, 12, 17})
            for (int y : {13, 17})
                p.drawPoint(QPointF(x, y));
        break;
    case Tool::Refresh: {
        p.drawArc(QRectF(4, 4, 16, 16), 40 * 16, 250 * 16);
        QPainterPath head;
        head.moveTo(20, 3);
        head.lineTo(20.5, 10);
        head.lineTo(13.5, 8.5);
        head.closeSubpath();
        p.setBrush(accent);
        p.setPen(Qt::NoPen);
        p.drawPath(head);
        break;
    }
    case Tool::Search:
        p.drawEllipse(QRectF(3, 3, 13, 13));
        p.setPen(QPen(accent, 3.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(21, 21));
        break;
    case Tool::Exit:
        p.drawArc(QRectF(4, 5, 16, 16), 120 * 16, 300 * 16);
        p.setPen(QPen(QColor(0xc0, 0x39, 0x2b), 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 2.5), QPointF(12, 12));
        break;
    }
}

} // namespace

QIcon tool(Tool which)
{
    QIcon icon;
    for (int size : {24, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 24.0, size / 24.0);
        drawTool(p, which);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace AppIcons
