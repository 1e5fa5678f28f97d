#pragma once
#include "core/language.h"
#include "updater/languagestring.h"

#include <QString>

// What the migration tool reads at start: Att.ini of the program folder (AppDir) and the language file.
struct MigrationSettings
{
    QString programDir;       // ends in "/"
    QString languageName;     // [System] Language, "Chinese" when missing
    QString connectionString; // [System] DBConnection unscrambled; the embedded database when empty
    QString serviceHost;      // [Cloud] ServiceHost: the cloud service's "host" or "host:port"
    TFontSet font;
    QString messageCaption; // caption of the tool's message boxes

    LanguageSource language() const { return {programDir, languageName}; }
};

inline const QString DefaultServiceHost = QStringLiteral("cloud.stellanox.com");

MigrationSettings LoadMigrationSettings();
