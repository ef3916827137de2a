#include "startup.h"

#include "dm1.h"
#include "mainform.h"
#include "singleinstance.h"
#include "tooltipstyle.h"
#include "uihandlers.h"
#include "welcomeform.h"

#include <QApplication>
#include <QDir>

using namespace Qt::StringLiterals;

int runTavrel(QApplication &app)
{
    SingleInstance instance;
    if (!instance.acquire())
        return 0; // another copy runs: leave without a word

    QApplication::setApplicationName(u"Tavrel"_s);
    // Without a hint Qt takes the Japanese forms of the CJK font.
    QFont font = QApplication::font();
    font.setFamilies({u"Noto Sans CJK SC"_s, font.family()});
    QApplication::setFont(font);
    installMessageBoxHandler();
    installDesktopShellHandler();

    WelcomeForm = new TWelcomeForm;
    WelcomeForm->show();
    WelcomeForm->repaint();
    QApplication::processEvents();

    MainForm = new TMainForm;
    QObject::connect(MainForm, &TMainForm::startupAborted, &app, [] { QApplication::exit(1); });

    // The long-lived dialogs and the data module, in their fixed order; the
    // data module comes after the editors whose boxes it fills.
    DM1 = new TDM1(QDir::currentPath(), &app);
    DM1->DataModuleCreate();

    MainForm->show();
    WelcomeForm->hide();
    WelcomeForm->close();
    app.setStyle(new TooltipDelayStyle(1000));

    const int result = QApplication::exec();
    delete MainForm;
    MainForm = nullptr;
    delete WelcomeForm;
    WelcomeForm = nullptr;
    delete DM1;
    return result;
}
