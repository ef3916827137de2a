#include "filterlineedit.h"

FilterLineEdit::FilterLineEdit(QWidget *parent)
    : QLineEdit(parent)
{
    setClearButtonEnabled(true);
    m_pause.setSingleShot(true);
    m_pause.setInterval(PauseMs);
    connect(&m_pause, &QTimer::timeout, this, &FilterLineEdit::fire);
    connect(this, &QLineEdit::textChanged, this, [this] { m_pause.start(); });
    connect(this, &QLineEdit::returnPressed, this, &FilterLineEdit::fire);
}

void FilterLineEdit::fire()
{
    m_pause.stop();
    if (text() == m_last)
        return;
    m_last = text();
    emit filterChanged(m_last);
}
