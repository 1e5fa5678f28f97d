#pragma once
// The ribbon's bar names, said once. The names are those the language files and the operators' rights
// use for the bars (see core/tabids.h for the tabs); nothing else spells them.
#include <QString>

namespace Bar {
inline const QString Shell = QStringLiteral("dxBarManager1Bar1");               // system tab: guide, password, lock, exit
inline const QString Settings = QStringLiteral("dxBarManager1Bar4");            // system tab: the settings pages
inline const QString Employees = QStringLiteral("dxBarManager1Bar7");           // personnel: the employee commands
inline const QString EmployeeTransfers = QStringLiteral("dxBarManager1Bar8");   // personnel: to and from terminals
inline const QString EmployeeSearch = QStringLiteral("dxBarManager1Bar12");     // personnel: the search
inline const QString Terminals = QStringLiteral("dxBarManager1Bar17");          // devices: the terminal list
inline const QString TerminalOperations = QStringLiteral("dxBarManager1Bar18"); // devices: commands to terminals
inline const QString Monitor = QStringLiteral("dxBarManager1Bar5");             // devices: the real-time monitor
inline const QString UsbDisk = QStringLiteral("dxBarManager1Bar13");            // devices: the USB-disk exchange
inline const QString RecordSearch = QStringLiteral("dxBarManager1Bar9");        // records: the search
inline const QString RecordExport = QStringLiteral("dxBarManager1Bar10");       // records: export and clean-up
inline const QString Statistics = QStringLiteral("dxBarManager1Bar15");         // statistics: calculation and reports
inline const QString AttendanceEntries = QStringLiteral("dxBarManager1Bar14");  // data: leave and added check-ins
inline const QString DataMaintenance = QStringLiteral("dxBarManager1Bar20");    // data: files, backups, logs
inline const QString Help = QStringLiteral("dxBarManager1Bar21");               // help
} // namespace Bar
