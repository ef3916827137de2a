#include "mainform.h"

#include "dm1.h"

#include <QMdiArea>
#include <QStatusBar>
#include <QTimer>

using namespace Qt::StringLiterals;

TMainForm *MainForm = nullptr;

TMainForm::TMainForm(QWidget *parent)
    : QMainWindow(parent)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"Tavrel"_s);
    setMinimumSize(900, 600);
    resize(1024, 700);
    m_mdiArea->setObjectName(u"mdiArea"_s);
    m_mdiArea->setBackground(QColor(0x3a, 0x6e, 0xa5));
    setCentralWidget(m_mdiArea);
    statusBar()->setObjectName(u"StatusBar1"_s);
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TMainForm::FormShow()
{
    if (DbConnectFailed) {
        // The data module has said why; nothing can be done without data.
        QTimer::singleShot(0, this, [this] {
            emit startupAborted();
            hide();
        });
        return;
    }
}
