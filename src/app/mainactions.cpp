#include "mainactions.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

using namespace Qt::StringLiterals;

MainActions::MainActions(QObject *parent)
    : QObject(parent)
{
    ClientList = windowAction(u"ClientList"_s, u"全部客户列表"_s, WindowTag::ClientList);
    Visit = windowAction(u"Visit"_s, u"客户拜访记录"_s, WindowTag::Visit);
    Bespeak = windowAction(u"Bespeak"_s, u"客户预约记录"_s, WindowTag::Bespeak);
    Reserve = windowAction(u"Reserve"_s, u"产品目录"_s, WindowTag::Reserve);
    PowerChange = windowAction(u"PowerChange"_s, u"权限管理"_s, WindowTag::PowerChange);
    PowerChange->setStatusTip(u"更改用户权限、类型"_s);
    ChangePassword = windowAction(u"ChangePassword"_s, u"修改密码"_s, WindowTag::ChangePassword);
    SystemLog = windowAction(u"SystemLog"_s, u"系统日志"_s, WindowTag::SystemLog);
    Area = windowAction(u"Area"_s, u"区域设置"_s, WindowTag::Area);
    BackUpdata = windowAction(u"BackUpdata"_s, u"备份还原数据库"_s, WindowTag::BackUpdata);
    Option = windowAction(u"Option"_s, u"系统设置"_s, WindowTag::Option);
    Compress = windowAction(u"Compress"_s, u"压缩修复数据库"_s, WindowTag::Compress);
    Compress->setVisible(false);
    LinkManList = windowAction(u"LinkManList"_s, u"联系人列表"_s, WindowTag::LinkManList);
    SellList = windowAction(u"SellList"_s, u"产品销售列表"_s, WindowTag::SellList);
    Sort = windowAction(u"Sort"_s, u"数据库类别维护"_s, WindowTag::Sort);
    WorkScheduler = windowAction(u"WorkScheduler"_s, u"工作日程"_s, WindowTag::WorkScheduler);

    ClientListReport = reportAction(u"ClientListReport"_s, u"客户资料"_s, 1);
    LinkManReport = reportAction(u"LinkManReport"_s, u"联系人列表"_s, 2);
    VisitReport = reportAction(u"VisitReport"_s, u"客户拜访记录"_s, 3);
    BespokeReport = reportAction(u"BespokeReport"_s, u"客户预约记录"_s, 4);
    ProductReport = reportAction(u"ProductReport"_s, u"产品目录"_s, 6);
    SellReport = reportAction(u"SellReport"_s, u"产品销售记录"_s, 5);
    LogReport = reportAction(u"LogReport"_s, u"系统日志"_s, 7);

    Logout = action(u"Logout"_s, u"注销用户"_s);
    FileExit1 = action(u"FileExit1"_s, u"退出"_s);
    FileExit1->setStatusTip(u"退出系统"_s);
    Help = action(u"Help"_s, u"帮助文档(&H)"_s);
    HelpAbout1 = action(u"HelpAbout1"_s, u"关于(&A)..."_s);
    Cascade = action(u"Cascade"_s, u"层叠窗口(&C)"_s);
    TileVertical = action(u"TileVertical"_s, u"纵向平铺窗口(&V)"_s);
    TileHorizontal = action(u"TileHorizontal"_s, u"横向平铺窗口(&H)"_s);
    MinimizeAll = action(u"MinimizeAll"_s, u"全部最小化(&M)"_s);
}

QAction *MainActions::action(const QString &name, const QString &caption)
{
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    return a;
}

QAction *MainActions::windowAction(const QString &name, const QString &caption, WindowTag tag)
{
    QAction *a = action(name, caption);
    a->setData(tagNumber(tag));
    m_windowActions << a;
    return a;
}

QAction *MainActions::reportAction(const QString &name, const QString &caption, int report)
{
    QAction *a = action(name, caption);
    a->setData(report);
    m_reportActions << a;
    return a;
}

QAction *MainActions::forTag(WindowTag tag) const
{
    for (QAction *a : m_windowActions) {
        if (a->data().toInt() == tagNumber(tag))
            return a;
    }
    return nullptr;
}

QPair<QMenu *, QMenu *> MainActions::buildMenus(QMenuBar *bar)
{
    QMenu *system = bar->addMenu(u"系统管理(&S)"_s);
    system->setObjectName(u"menuSystem"_s);
    system->addActions({Logout});
    system->addSeparator();
    system->addAction(ChangePassword);
    system->addSeparator();
    system->addAction(FileExit1);

    QMenu *modules = bar->addMenu(u"功能模块(&O)"_s);
    modules->setObjectName(u"menuModules"_s);
    modules->addAction(WorkScheduler);
    modules->addSeparator();
    modules->addActions({ClientList, Visit, Bespeak, LinkManList, SellList});
    modules->addSeparator();
    modules->addAction(Reserve);
    modules->addSeparator();
    modules->addActions({PowerChange, ChangePassword});
    modules->addSeparator();
    modules->addActions({SystemLog, Area});
    modules->addSeparator();
    modules->addActions({Sort, Compress, BackUpdata});
    modules->addSeparator();
    modules->addAction(Option);

    QMenu *reports = bar->addMenu(u"打印报表(&P)"_s);
    reports->setObjectName(u"menuReports"_s);
    reports->addActions({ClientListReport, LinkManReport, VisitReport, BespokeReport});
    reports->addSeparator();
    reports->addActions({ProductReport, SellReport});
    reports->addSeparator();
    reports->addAction(LogReport);

    QMenu *windows = bar->addMenu(u"窗口(&W)"_s);
    windows->setObjectName(u"menuWindows"_s);
    windows->addActions({Cascade, TileVertical, TileHorizontal, MinimizeAll});

    QMenu *help = bar->addMenu(u"帮助(&H)"_s);
    help->setObjectName(u"menuHelp"_s);
    help->addAction(Help);
    help->addSeparator();
    help->addAction(HelpAbout1);
    return {modules, windows};
}
