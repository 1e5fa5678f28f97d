#pragma once
#include "core/language.h"
#include "updater/languagestring.h"

#include <QString>

// The main program as the updater knows it.
struct TMainProgInfo
{
    QString ProgName;     // file name of the main program in the program folder ([Server] MainProgName)
    QString ProgVer;      // installed version text shown as the current version
    QString LanguageName; // Att.ini [System] Language
};

// What the updater reads at start from UpdateClient.ini, Att.ini and the language file.
struct UpdaterSettings
{
    QString programDir; // ends in "/"
    QString serverUrl;  // [Server] URL: the update server's base address, ending in "/"
    TMainProgInfo mainProg;
    QString verS;    // installed version text
    qint64 verN = 0; // installed version number
    TFontSet font;

    LanguageSource language() const { return {programDir, mainProg.LanguageName}; }
    QString mainProgramFile() const { return programDir + mainProg.ProgName; }
};

UpdaterSettings LoadUpdaterSettings(const QString &programDir);

// The installed version number as the updater reads it: an optional minus sign and the leading
// digits; other characters after them are ignored, and a value without leading digits (or too large
// for 64 bits) counts as 0.
qint64 ParseLeadingInt64(const QString &text);

// The file version that the build wrote into a program file ("1.0.0.0"); empty when the file carries
// none.
QString GetFileVersionString(const QString &file);
