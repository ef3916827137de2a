#pragma once

#include <QColor>
#include <QList>
#include <QString>

// The label colours an entry can carry, stored in LabelColor as the colour
// value 0x00BBGGRR (red in the low byte), and the ways its time can show.
namespace CalendarLabels {

struct Label
{
    QString name;
    int value; // -1: no label
};

const QList<Label> &labels();
QColor color(int value); // invalid for no label
int value(const QColor &color);

const QList<QString> &showAsNames(); // by CalendarEvent::ShowAs
QColor showAsColor(int state);

} // namespace CalendarLabels
