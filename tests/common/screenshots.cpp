#include "screenshots.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

using namespace Qt::StringLiterals;

void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("TAVREL_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // As the program shows it: the simplified-Chinese font.
    QFont font = QApplication::font();
    font.setFamilies({u"Noto Sans CJK SC"_s, font.family()});
    window->setFont(font);
    if (!window->isVisible())
        window->adjustSize();
    QApplication::processEvents();
    window->grab().save(QDir(folder).filePath(name + u".png"_s));
}
