/*
 * Looks up display texts by key, each function bound to one section of the language file; keys are
 * read as Latin-1 and defaults as UTF-8, so only defaults may hold Chinese text.
 */
#include "management/personnel/personneltexts.h"

#include "core/language.h"

QString PersonnelResource(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString PersonnelMessage(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

QString EditorText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("FrmEditUser"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}
