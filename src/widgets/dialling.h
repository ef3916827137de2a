#pragma once

#include <QObject>

#include <functional>

class QAction;
class QLineEdit;

// The "拨号" button at the end of the telephone number fields. It shows
// while the telephone server can dial for this desktop and the field holds
// something; pressed, it hands the field's text to the dialer the main
// window set, which checks the number and asks the server.
class Dialling : public QObject
{
    Q_OBJECT

public:
    using Dialer = std::function<void(const QString &number)>;

    static Dialling &instance();

    void setDialer(const Dialer &dialer) { m_dialer = dialer; }
    void setAvailable(bool available);
    bool isAvailable() const { return m_available; }

    // Gives the field its button, an action named after the field with
    // "Dial" added ("viewMobileTELDial").
    QAction *attach(QLineEdit *field);

signals:
    void availableChanged(bool available);

private:
    using QObject::QObject;

    Dialer m_dialer;
    bool m_available = false;
};
