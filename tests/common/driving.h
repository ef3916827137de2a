#pragma once

// Driving windows as a user does.

#include "common/usersfixture.h"

#include <QTest>
#include <QWidget>

#include <functional>

// Types text as keys would, Chinese included.
inline void typeInto(QWidget *field, const QString &text)
{
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Runs fn on the dialog of this class that opens next, then closes it if fn
// left it open.
template<typename Dialog> void onNextDialog(std::function<void(Dialog *)> fn)
{
    UsersFixture::onNextModal([fn](QWidget *w) {
        auto *dialog = qobject_cast<Dialog *>(w);
        QVERIFY(dialog);
        fn(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
}
