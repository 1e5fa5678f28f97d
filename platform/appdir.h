#pragma once
#include <QString>

// The program folder: where the running executable lies, always with a trailing "/".
// Tests point it at a temporary folder with SetAppDir.
QString AppDir();
void SetAppDir(const QString &folder);
