#pragma once
// The ribbon's tab names, said once. The names are those the language files and the operators' rights
// use for the tabs; nothing else spells them.
#include <QString>

namespace Tab {
inline const QString Settings = QStringLiteral("dxRibbon1Tab2");   // system management
inline const QString Personnel = QStringLiteral("dxRibbon1Tab3");  // employees
inline const QString Devices = QStringLiteral("dxRibbon1Tab6");    // terminals
inline const QString Records = QStringLiteral("dxRibbon1Tab4");    // check-in records
inline const QString Statistics = QStringLiteral("dxRibbon1Tab5"); // attendance statistics
inline const QString Data = QStringLiteral("dxRibbon1Tab7");       // data management
inline const QString Help = QStringLiteral("dxRibbon1Tab8");       // help
} // namespace Tab
