#pragma once

#include "base/windowtag.h"

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class QMenuBar;

// The main window's actions, named as the rest of the program knows them.
// Window actions carry their tag for ShowWindows, report actions their
// report number.
class MainActions : public QObject
{
    Q_OBJECT

public:
    explicit MainActions(QObject *parent);

    QAction *ClientList, *Visit, *Bespeak, *Reserve, *PowerChange, *ChangePassword, *SystemLog,
        *Area, *BackUpdata, *Option, *Compress, *LinkManList, *SellList, *Sort, *WorkScheduler;
    QAction *ClientListReport, *LinkManReport, *VisitReport, *BespokeReport, *ProductReport,
        *SellReport, *LogReport;
    QAction *Logout, *FileExit1, *Help, *HelpAbout1;
    QAction *Cascade, *TileVertical, *TileHorizontal, *MinimizeAll;

    QList<QAction *> windowActions() const { return m_windowActions; }
    QList<QAction *> reportActions() const { return m_reportActions; }
    QAction *forTag(WindowTag tag) const;

    // The five menus in their order; returns the two that compact mode hides.
    QPair<QMenu *, QMenu *> buildMenus(QMenuBar *bar);

private:
    QAction *windowAction(const QString &name, const QString &caption, WindowTag tag);
    QAction *reportAction(const QString &name, const QString &caption, int report);
    QAction *action(const QString &name, const QString &caption);

    QList<QAction *> m_windowActions;
    QList<QAction *> m_reportActions;
};
