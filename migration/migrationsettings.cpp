/*
 * Collects the tool's start settings: first Att.ini, then the language file that the ini's
 * Language entry names. language() is built from programDir and languageName, so both must be set
 * before the first ReadLanguageString call. Each lookup in the language file carries its own
 * default.
 */
#include "migration/migrationsettings.h"

#include "core/scrambler.h"
#include "core/settings.h"
#include "platform/appdir.h"
#include "platform/inifile.h"

MigrationSettings LoadMigrationSettings()
{
    MigrationSettings s;
    s.programDir = AppDir();
    // Read only: the tool never writes Att.ini, so it never creates it either.
    const IniFile att(s.programDir + QStringLiteral("Att.ini"));
    s.languageName = att.readString(QStringLiteral("System"), QStringLiteral("Language"), QStringLiteral("Chinese"));
    const QString stored = att.readString(QStringLiteral("System"), QStringLiteral("DBConnection"));
    // A missing or empty entry takes the default connection; only a stored text goes through
    // UnscrambleText.
    s.connectionString = stored.isEmpty() ? DefaultConnectionString() : UnscrambleText(stored, ConnectionStringKey);
    s.serviceHost = att.readString(QStringLiteral("Cloud"), QStringLiteral("ServiceHost"), DefaultServiceHost);

    const LanguageSource language = s.language();
    const QString options = QStringLiteral("LanguageOptions");
    s.font.Name = ReadLanguageString(language, options, QStringLiteral("FontName"), QStringLiteral("宋体"));
    // The default goes in twice, as text for the lookup and as a number for parseInteger.
    s.font.Size =
        IniFile::parseInteger(ReadLanguageString(language, options, QStringLiteral("FontSize"), QStringLiteral("9")), 9);
    s.font.CharSet =
        IniFile::parseInteger(ReadLanguageString(language, options, QStringLiteral("FontCharSet"), QStringLiteral("1")), 1);
    s.messageCaption =
        ReadLanguageString(language, QStringLiteral("Message"), QStringLiteral("MsgCaption1"), QStringLiteral("提示信息"));
    return s;
}
