#pragma once
// The card settings of Att.ini, section [Card]: the sector key that cards must carry (the key the
// terminals use) and the terminal password written onto cards when the terminal list has none.
// Both are stored scrambled, like the terminal passwords, and are never logged or shown.
#include <QString>

// 12 upper-case hex digits; the shipped key when the setting is missing or not 12 hex digits.
QString CardSectorKey();
// The shipped password when the setting is missing or empty.
QString CardTerminalPassword();

bool SetCardSectorKey(const QString &hex12);
bool SetCardTerminalPassword(const QString &password);
