#pragma once

class QCoreApplication;

// Qt's own texts in Chinese: the standard buttons (确定, 取消, 是(Y), 否(N)),
// the print and file dialogs. Debian ships them in qt6-translations-l10n.
// False when the catalogue is not installed; the texts then stay English.
bool installQtTranslation(QCoreApplication &app);
