#pragma once
#include <QString>

// Where the updater and the migration tool find their texts: the language file
// Languages/<language name>.lng of the program folder (names matched without regard to case).
struct LanguageSource
{
    QString programDir;   // ends in "/"
    QString languageName; // without ".lng"
};

// One text of the language file: the value of the key in the section, with each four-character
// sequence \r\n turned into a line break (empty pieces before the first text vanish). A missing file,
// section or key, an empty value and a value of such sequences alone give the default.
QString ReadLanguageString(const LanguageSource &source, const QString &section, const QString &key, const QString &defaultText);
