#include "choicegroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

ChoiceGroup::ChoiceGroup(const QString &title, const QStringList &choices, QWidget *parent)
    : QGroupBox(title, parent)
    , m_buttons(new QButtonGroup(this))
{
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < choices.size(); ++i) {
        auto *button = new QRadioButton(choices[i], this);
        button->setObjectName(objectName() + QString::number(i));
        m_buttons->addButton(button, i);
        layout->addWidget(button);
    }
    connect(m_buttons, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            emit indexChanged(id);
    });
}

int ChoiceGroup::index() const
{
    return m_buttons->checkedId();
}

void ChoiceGroup::setIndex(int index)
{
    if (QAbstractButton *button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    m_buttons->setExclusive(false);
    for (QAbstractButton *button : m_buttons->buttons())
        button->setChecked(false);
    m_buttons->setExclusive(true);
}

int ChoiceGroup::count() const
{
    return int(m_buttons->buttons().size());
}
