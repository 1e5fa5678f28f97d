#include "management/personnel/personneltexts.h"

#include "core/language.h"

namespace {

QString Text(const char *section, const char *key, const char *defaultText)
{
    return TranslateText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

} // namespace

QString PersonnelResource(const char *key, const char *defaultText) { return Text("Resource", key, defaultText); }
QString PersonnelMessage(const char *key, const char *defaultText) { return Text("Message", key, defaultText); }
QString EditorText(const char *key, const char *defaultText) { return Text("FrmEditUser", key, defaultText); }
