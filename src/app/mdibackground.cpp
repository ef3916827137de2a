#include "mdibackground.h"

#include "app/appicons.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>

using namespace Qt::StringLiterals;

MdiBackground::MdiBackground(QWidget *parent)
    : QMdiArea(parent)
{
    setObjectName(u"Image1"_s);
}

bool MdiBackground::loadPicture(const QString &folder)
{
    const QString path = QDir(folder).filePath(u"BackImg.jpg"_s);
    return QFileInfo::exists(path) && m_picture.load(path);
}

void MdiBackground::paintEvent(QPaintEvent *)
{
    QPainter p(viewport());
    const QRect area = viewport()->rect();
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, QColor(0x2d, 0x6a, 0xa3));
    gradient.setColorAt(1, QColor(0xb9, 0xd6, 0xee));
    p.fillRect(area, gradient);
    if (!m_picture.isNull()) {
        const QPixmap shown =
            m_picture.size().boundedTo(area.size()) == m_picture.size()
                ? m_picture
                : m_picture.scaled(area.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        p.drawPixmap(area.center() - shown.rect().center(), shown);
        return;
    }
    // Our own emblem, faint, in the middle.
    p.setOpacity(0.18);
    const QPixmap emblem = AppIcons::phone().pixmap(48).scaled(160, 160, Qt::KeepAspectRatio,
                                                               Qt::SmoothTransformation);
    p.drawPixmap(area.center() - emblem.rect().center() - QPoint(0, 30), emblem);
    p.setOpacity(0.35);
    QFont title = font();
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(area.left(), area.center().y() + 60, area.width(), 50), Qt::AlignCenter,
               u"Tavrel"_s);
}
