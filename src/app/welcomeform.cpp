#include "welcomeform.h"

#include "version.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

using namespace Qt::StringLiterals;

TWelcomeForm *WelcomeForm = nullptr;

TWelcomeForm::TWelcomeForm(QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setObjectName(u"WelcomeForm"_s);
    setWindowTitle(u"启动窗口"_s);
    setFixedSize(577, 377);

    Image1 = new QLabel(this);
    Image1->setObjectName(u"Image1"_s);
    Image1->setGeometry(rect());
    Image1->setPixmap(artwork(size()));
    Image1->installEventFilter(this);

    QFont small = font();
    small.setPixelSize(12);
    Ver = new QLabel(u"版本号："_s + QString::fromLatin1(TAVREL_VERSION), this);
    Ver->setObjectName(u"Ver"_s);
    Ver->setFont(small);
    Ver->setStyleSheet(u"color: silver; background: transparent;"_s);
    Ver->adjustSize();
    Ver->move(15, 362 - Ver->height() / 2);

    CopyRight = new QLabel(QString::fromUtf8(TAVREL_LEGAL_NOTICE), this);
    CopyRight->setObjectName(u"CopyRight"_s);
    CopyRight->setFont(small);
    CopyRight->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    CopyRight->setStyleSheet(u"color: silver; background: transparent;"_s);
    CopyRight->adjustSize();
    CopyRight->move(569 - CopyRight->width(), 362 - CopyRight->height() / 2);

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

bool TWelcomeForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Image1 && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        close();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

QPixmap TWelcomeForm::artwork(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0.0, QColor(0x0b, 0x3d, 0x6e));
    sky.setColorAt(1.0, QColor(0x12, 0x7a, 0x9c));
    p.fillRect(pixmap.rect(), sky);

    // A handset and rings: the program answers the telephone.
    p.setPen(QPen(QColor(255, 255, 255, 60), 3));
    for (int r = 40; r <= 160; r += 40)
        p.drawEllipse(QPoint(440, 150), r, r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 210));
    p.drawRoundedRect(QRect(415, 110, 50, 80), 14, 14);

    QFont title(u"Noto Sans CJK SC"_s);
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    p.setPen(Qt::white);
    p.drawText(QRect(40, 90, 360, 70), Qt::AlignLeft | Qt::AlignVCenter, u"Tavrel"_s);
    QFont subtitle(u"Noto Sans CJK SC"_s);
    subtitle.setPixelSize(24);
    p.setFont(subtitle);
    p.drawText(QRect(40, 165, 400, 40), Qt::AlignLeft | Qt::AlignVCenter, u"客户电话管理系统"_s);
    p.setPen(QColor(255, 255, 255, 120));
    p.drawLine(40, 330, size.width() - 40, 330);
    return pixmap;
}
