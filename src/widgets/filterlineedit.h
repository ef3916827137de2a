#pragma once

#include <QLineEdit>
#include <QTimer>

// A filter box that waits for a pause in typing before it asks for the
// rows: each key restarts the wait, Enter filters at once.
class FilterLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    static constexpr int PauseMs = 300;

    explicit FilterLineEdit(QWidget *parent = nullptr);

signals:
    void filterChanged(const QString &text);

private:
    void fire();

    QTimer m_pause;
    QString m_last;
};
