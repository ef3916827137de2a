#include "autorun.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString autostartEntryPath()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(config).absoluteFilePath(u"autostart/Tavrel.desktop"_s);
}

QString autostartCommand()
{
    // The installed program name, whatever this copy is called.
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(u"tavrel"_s);
}

void SetAutoRun(bool enabled)
{
    const QString path = autostartEntryPath();
    if (!enabled) {
        QFile::remove(path);
        return;
    }
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    QString command = autostartCommand();
    if (command.contains(u' '))
        command = u'"' + command + u'"';
    file.write(u"[Desktop Entry]\n"
               "Type=Application\n"
               "Name=Tavrel\n"
               "Exec=%1\n"
               "Path=%2\n"
               "X-GNOME-Autostart-enabled=true\n"_s.arg(command, QDir::currentPath())
                   .toUtf8());
    file.commit();
}
