#include "detaileditor.h"

#include "widgets/recordeditor.h"
#include "widgets/recordnavigator.h"

void showDetailsEditor(RecordEditor *editor, RecordNavigator *navigator)
{
    if (!editor)
        return;
    navigator->hide();
    editor->exec();
    navigator->show();
}
