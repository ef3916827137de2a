#pragma once

#include <QDialog>

class QLabel;

// The splash window, shown while the program starts and again as the About
// box. Closing it only hides it.
class TWelcomeForm : public QDialog
{
    Q_OBJECT

public:
    explicit TWelcomeForm(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *Ver;
    QLabel *CopyRight;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static QPixmap artwork(const QSize &size);
};

extern TWelcomeForm *WelcomeForm;
