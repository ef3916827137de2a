#include "calltestform.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

TfrmCallTest::TfrmCallTest(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint)
{
    setObjectName(u"frmCallTest"_s);
    setWindowTitle(u"来电测试"_s);
    setFixedSize(272, 134);

    Edit1 = new QLineEdit(u"01062345678"_s);
    Edit1->setObjectName(u"Edit1"_s);
    Button1 = new QPushButton(u"确定"_s);
    Button1->setObjectName(u"Button1"_s);
    Button1->setDefault(true);
    auto *caption = new QLabel(u"来电号码："_s);
    caption->setBuddy(Edit1);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setRowStretch(0, 1);
    layout->addWidget(caption, 1, 0);
    layout->addWidget(Edit1, 1, 1);
    layout->setRowMinimumHeight(2, 8);
    layout->addWidget(Button1, 3, 1, Qt::AlignRight);
    layout->setRowStretch(4, 1);

    connect(Button1, &QPushButton::clicked, this, [this] { emit callIn(Edit1->text()); });
    // Not a dialog, so Return does not reach the default button by itself.
    connect(Edit1, &QLineEdit::returnPressed, Button1, &QPushButton::click);
}
