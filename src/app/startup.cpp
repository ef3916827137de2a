#include "startup.h"

#include "app/appstyle.h"
#include "app/mainform.h"
#include "app/qttranslation.h"
#include "app/singleinstance.h"
#include "app/welcomeform.h"
#include "customers/callatform.h"
#include "customers/clientlistform.h"
#include "customers/editclientform.h"
#include "customers/editlinkmanform.h"
#include "customers/linkmanform.h"
#include "customers/visitform.h"
#include "data/dm1.h"
#include "maintenance/backupform.h"
#include "maintenance/compressdataform.h"
#include "maintenance/editareaform.h"
#include "maintenance/sortsetform.h"
#include "reports/exportentry.h"
#include "sales/editproductform.h"
#include "sales/editsellform.h"
#include "sales/productlistform.h"
#include "sales/products.h"
#include "sales/salescommands.h"
#include "sales/selllistform.h"
#include "scheduling/bespeakcommands.h"
#include "scheduling/bespeakform.h"
#include "scheduling/editbespeakform.h"
#include "scheduling/workschedulerform.h"
#include "search/searchform.h"
#include "settings/optionform.h"
#include "users/editpowerform.h"
#include "users/loadform.h"
#include "users/logform.h"
#include "users/passwordform.h"
#include "users/powersetform.h"
#include "widgets/gridoutput.h"
#include "widgets/uihandlers.h"

#include <QApplication>
#include <QDir>

using namespace Qt::StringLiterals;

void keepSplashUntilStarted(TMainForm *main, QWidget *splash)
{
    const auto close = [splash] {
        splash->hide();
        splash->close();
    };
    QObject::connect(main, &TMainForm::startupFinished, splash, close);
    QObject::connect(main, &TMainForm::startupAborted, splash, close);
}

void registerCustomerWindows(TMainForm *main)
{
    WindowRegistry *windows = main->windows();
    windows->registerChildWindow(WindowTag::ClientList, u"TClientListForm"_s,
                                 [](QWidget *owner) { return new TClientListForm(owner); });
    windows->registerChildWindow(WindowTag::LinkManList, u"TLinkManForm"_s,
                                 [](QWidget *owner) { return new TLinkManForm(owner); });
    windows->registerChildWindow(WindowTag::Visit, u"TVisitForm"_s,
                                 [](QWidget *owner) { return new TVisitForm(owner); });
    main->locateContact = [](QWidget *window, int contactNum) {
        if (auto *contacts = qobject_cast<TLinkManForm *>(window))
            contacts->LocateLinkMan(contactNum);
    };
}

void registerSalesWindows(TMainForm *main)
{
    WindowRegistry *windows = main->windows();
    windows->registerChildWindow(WindowTag::Reserve, u"TProducts"_s,
                                 [](QWidget *owner) { return new TProducts(owner); });
    windows->registerChildWindow(WindowTag::SellList, u"TSellListForm"_s,
                                 [](QWidget *owner) { return new TSellListForm(owner); });
    windows->registerChildWindow(WindowTag::Bespeak, u"TBespeakForm"_s,
                                 [](QWidget *owner) { return new TBespeakForm(owner); });
    SalesCommands::install();
    BespeakCommands::install();
}

void registerSchedulingWindows(TMainForm *main)
{
    WindowRegistry *windows = main->windows();
    windows->registerChildWindow(WindowTag::WorkScheduler, u"TWorkSchedulerForm"_s,
                                 [](QWidget *owner) { return new TWorkSchedulerForm(owner); });
    TWorkSchedulerForm::showClientList = [main] {
        main->ShowWindows(tagNumber(WindowTag::ClientList));
        return qobject_cast<TClientListForm *>(main->windows()->window(WindowTag::ClientList));
    };
}

int runTavrel(QApplication &app)
{
    SingleInstance instance;
    if (!instance.acquire())
        return 0; // another copy runs: leave without a word

    QApplication::setApplicationName(u"Tavrel"_s);
    QGuiApplication::setDesktopFileName(u"tavrel"_s); // its entry and icon
    installQtTranslation(app);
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
    // The login runs after show() returns; the splash waits for it.
    keepSplashUntilStarted(MainForm, WelcomeForm);

    // The long-lived dialogs and the data module, in their fixed order; the
    // data module comes after the editors whose boxes it fills.
    PowerSetForm = new TPowerSetForm(MainForm);
    LoadForm = new TLoadForm(&MainForm->session(), MainForm);
    DM1 = new TDM1(QDir::currentPath(), &app);
    QObject::connect(DM1, &TDM1::birthdaysRequested, MainForm, &TMainForm::ShowCalendar);
    QObject::connect(DM1, &TDM1::dataReopened, MainForm, &TMainForm::reopenUserLists);
    DM1->DataModuleCreate();
    OptionForm = new TOptionForm(MainForm);
    OptionForm->LoadCallInSettings = [] { MainForm->LoadCallInSettings(); };
    EditPowerForm = new TEditPowerForm(MainForm);
    PowerSetForm->setEditor(EditPowerForm);
    PasswordForm = new TPasswordForm([] { return MainForm->session().CurrentUser; }, MainForm);
    LogForm = new TLogForm(MainForm);
    EditClientForm = new TEditClientForm(MainForm);
    EditLinkmanForm = new TEditLinkmanForm(MainForm);
    CallatForm = new TCallatForm(MainForm);
    EditClientForm->openLinkmanEditor = [] { EditLinkmanForm->exec(); };
    EditClientForm->openVisitEditor = [] { CallatForm->exec(); };
    EditProductForm = new TEditProductForm(MainForm);
    EditSellForm = new TEditSellForm(MainForm);
    ProductListForm = new TProductListForm(MainForm);
    EditBespeakForm = new TEditBespeakForm(MainForm);
    EditBespeakForm->openVisitEditor = [] { CallatForm->exec(); };
    BackUpForm = new TBackUpForm(MainForm);
    CompressDataForm = new TCompressDataForm(MainForm);
    SortSetForm = new TSortSetForm(MainForm);
    EditAreaForm = new TEditAreaForm(MainForm);
    SearchForm = new TSearchForm(MainForm);
    SearchForm->ShowWindows = [](int tag) { MainForm->ShowWindows(tag); };

    MainForm->setLoginDialog(LoadForm);
    MainForm->setSearchDialog(SearchForm);
    WindowRegistry *windows = MainForm->windows();
    windows->registerDialog(WindowTag::PowerChange, PowerSetForm);
    windows->registerDialog(WindowTag::ChangePassword, PasswordForm);
    windows->registerDialog(WindowTag::SystemLog, LogForm);
    windows->registerDialog(WindowTag::Option, OptionForm);
    windows->registerDialog(WindowTag::BackUpdata, BackUpForm);
    windows->registerDialog(WindowTag::Compress, CompressDataForm);
    windows->registerDialog(WindowTag::Sort, SortSetForm);
    windows->registerDialog(WindowTag::Area, EditAreaForm);
    registerCustomerWindows(MainForm);
    registerSalesWindows(MainForm);
    registerSchedulingWindows(MainForm);

    // The list windows offer their export entry to users with the right.
    GridOutput::setExportAllowed(&ActiveSession::mayExport);
    ExportEntry::install();
    GridOutput::setPrintHandler([](int report) { MainForm->PrintReport(report); });

    MainForm->show();
    WelcomeForm->raise(); // in front of the main window until the login is done
    app.setStyle(new AppStyle(1000));

    const int result = QApplication::exec();
    delete MainForm;
    MainForm = nullptr;
    delete WelcomeForm;
    WelcomeForm = nullptr;
    delete DM1;
    return result;
}
