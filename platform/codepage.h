#pragma once
#include <QByteArray>
#include <QString>

// Windows code pages by number (936, 950, 1252, 65001 ...), converted with iconv.
// Code page 0 stands for the system's ANSI code page, which for this suite is 936.
// Files the system keeps in its ANSI code page (record exports, USB-disk names) use it whatever code
// page the language file names: that one is for the terminals' texts and the interface.
constexpr int SystemAnsiCodePage = 0;
int EffectiveCodePage(int codePage);
QString CodePageDecode(const QByteArray &bytes, int codePage);
// Characters the code page cannot carry become "?".
QByteArray CodePageEncode(const QString &text, int codePage);
bool IsValidUtf8(const QByteArray &bytes);
