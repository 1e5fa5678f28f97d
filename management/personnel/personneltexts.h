#pragma once
// The texts of the personnel tab and the employee editor: the language file's sections "Resource",
// "Message" and "FrmEditUser" with their built-in defaults.
#include <QString>

QString PersonnelResource(const char *key, const char *defaultText);
QString PersonnelMessage(const char *key, const char *defaultText);
QString EditorText(const char *key, const char *defaultText);
