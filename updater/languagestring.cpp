/*
 * Looks up one text in the language file and falls back to the caller's default wherever nothing
 * usable is found.
 */
#include "updater/languagestring.h"

#include "core/language.h"
#include "platform/filelookup.h"
#include "platform/inifile.h"

#include <QFileInfo>

QString ReadLanguageString(const LanguageSource &source, const QString &section, const QString &key, const QString &defaultText)
{
    // Without a name the path would end in a bare "Languages/.lng".
    if (source.languageName.isEmpty())
        return defaultText;
    const QString file =
        FindPathIgnoringCase(source.programDir, QStringLiteral("Languages/") + source.languageName + QStringLiteral(".lng"));
    if (!QFileInfo(file).isFile())
        return defaultText;
    const QString text = ExpandLineBreaks(IniFile(file).readString(section, key));
    return text.isEmpty() ? defaultText : text;
}
