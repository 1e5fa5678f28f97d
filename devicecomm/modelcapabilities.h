#pragma once
#include <QString>

// Whether a terminal model (its type text as the library reports it) has a feature, by number 1-38.
// Feature 29 also looks at the terminal's firmware version.
bool ModelSupports(const QString &deviceType, int feature, const QString &firmwareVersion);
// The same for the terminal being worked on: feature 29 reads CurrentTerminal's firmware version.
bool ModelSupports(const QString &deviceType, int feature);
