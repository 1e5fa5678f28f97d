#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The server's manifest Upgrade.html (an INI text, stored as it arrived) and what the updater takes
// from it.

// The paths of [FileList]: the text after the first "=" of each line, in the order of the lines.
QStringList ReadFileList(const QString &manifestPath);

// A file-list path is used only when it stays inside the program folder: relative, "/" between
// folders, no empty part, no "..", no backslash.
bool IsSafeFileListPath(const QString &path);

// The list's special name of the updater itself ("update.exe" in any letter case): it is fetched but
// left as Update.tmp for the main program to swap in at its next start.
bool IsUpdaterPath(const QString &path);

// Where a listed file lands below the program folder, and the temporary copy it arrives in.
QString TargetFileName(const QString &path);    // "Reports/My Report.fr3", "Update"
QString TemporaryFileName(const QString &path); // "Reports/My Report.fr3.tmp", "Update.tmp"

// The readme of the offered version: Readme_Chinese.txt for a language whose name contains "chinese"
// in any letter case, else Readme_English.txt.
QString ReadmeFileName(const QString &languageName);

// A readme's text: decoded by its byte-order mark (UTF-8, UTF-16 either way round); without one,
// UTF-8 when it is valid UTF-8, else the Chinese ANSI code page the older servers wrote.
QString DecodeReadme(const QByteArray &bytes);
