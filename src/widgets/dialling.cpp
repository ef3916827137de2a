#include "dialling.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::StringLiterals;

namespace {
QIcon handsetIcon()
{
    // A handset drawn in the palette's text colour, so it reads on any theme.
    QIcon icon;
    for (const int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        QPainterPath handset;
        handset.moveTo(3.2, 1.5);
        handset.lineTo(5.6, 1.5);
        handset.lineTo(6.6, 5.0);
        handset.lineTo(5.0, 6.4);
        handset.cubicTo(5.9, 8.2, 7.8, 10.1, 9.6, 11.0);
        handset.lineTo(11.0, 9.4);
        handset.lineTo(14.5, 10.4);
        handset.lineTo(14.5, 12.8);
        handset.cubicTo(14.5, 13.9, 13.7, 14.5, 12.6, 14.5);
        handset.cubicTo(6.9, 14.1, 1.9, 9.1, 1.5, 3.4);
        handset.cubicTo(1.5, 2.3, 2.1, 1.5, 3.2, 1.5);
        p.fillPath(handset, QApplication::palette().color(QPalette::Text));
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
} // namespace

Dialling &Dialling::instance()
{
    static Dialling *dialling = new Dialling(qApp);
    return *dialling;
}

void Dialling::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availableChanged(available);
}

QAction *Dialling::attach(QLineEdit *field)
{
    static const QIcon icon = handsetIcon();
    auto *action = new QAction(icon, u"拨号"_s, field);
    action->setObjectName(field->objectName() + u"Dial"_s);
    action->setToolTip(u"拨号"_s);
    field->addAction(action, QLineEdit::TrailingPosition);
    const auto update = [this, field, action] {
        action->setVisible(m_available && !field->text().trimmed().isEmpty());
    };
    update();
    connect(field, &QLineEdit::textChanged, action, update);
    connect(this, &Dialling::availableChanged, action, update);
    connect(action, &QAction::triggered, this, [this, field] {
        if (m_dialer)
            m_dialer(field->text());
    });
    return action;
}
