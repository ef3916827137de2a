#pragma once

#include <QGroupBox>

class QButtonGroup;

// A titled group of radio buttons, one of which is chosen, read and set by
// its position.
class ChoiceGroup : public QGroupBox
{
    Q_OBJECT

public:
    ChoiceGroup(const QString &title, const QStringList &choices, QWidget *parent = nullptr);

    int index() const;
    void setIndex(int index); // an index out of range chooses nothing
    int count() const;

signals:
    void indexChanged(int index);

private:
    QButtonGroup *m_buttons;
};
