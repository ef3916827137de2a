#include "helpdocument.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

QString findHelpDocument(const QString &programFolder)
{
    const QDir program(programFolder);
    for (const QString &candidate : {u"help/index.html"_s, u"../share/tavrel/help/index.html"_s}) {
        const QFileInfo page(program.filePath(candidate));
        if (page.isFile())
            return page.canonicalFilePath();
    }
    return {};
}
