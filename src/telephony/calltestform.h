#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// "来电测试": a small always-on-top tool window that feeds a typed number
// into the incoming-call path as if the telephone server had reported it.
class TfrmCallTest : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmCallTest(QWidget *owner);

    QLineEdit *Edit1; // pre-filled with a sample long-distance fixed-line number
    QPushButton *Button1;

signals:
    // "确定" was pressed with the edit's text.
    void callIn(const QString &number);
};
