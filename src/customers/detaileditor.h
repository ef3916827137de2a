#pragma once

class RecordEditor;
class RecordNavigator;

// Opens an editor modally on the row a list's details command positioned,
// without its navigator: the list, not the editor, chooses the row.
void showDetailsEditor(RecordEditor *editor, RecordNavigator *navigator);
