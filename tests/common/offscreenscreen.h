#pragma once

#include <QApplication>
#include <QTest>

// The offscreen platform's own screen is 800 × 600, smaller than the main
// window, which would then always stand past an edge. Tests of placed
// windows run on a screen of a desktop's size instead. Call before the
// application object exists; without the offscreen platform it does nothing.
void useDesktopSizedScreen();

// QTEST_MAIN on that screen.
#define TAVREL_TEST_MAIN_ON_DESKTOP_SCREEN(TestObject)                                             \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        useDesktopSizedScreen();                                                                   \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
