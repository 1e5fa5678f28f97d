#pragma once
// Qt's own texts (the file dialogs, the buttons of its message boxes, the menus of edit boxes) and the
// locale of dates and file kinds in the program's language. A language file is named after its language
// ("Chinese", "English"), and that name picks the locale; Qt's translations come from the Qt
// installation (Debian's qt6-translations-l10n). Every program calls UseQtTranslations when it learns
// its language and again whenever the language changes.
#include <QLocale>
#include <QString>

// The locale of a language by its English name, any letter case; the C locale for a name Qt does not know.
QLocale LanguageLocale(const QString &language);

// Makes the language's locale the default and replaces the translator of Qt's texts with the one for
// it; Qt's English texts stay where Qt has no translation. True when a translation was installed.
// Without an application object it does nothing.
bool UseQtTranslations(const QString &language);
