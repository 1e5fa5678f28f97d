#pragma once
// The terminals the enrolment pages offer: the online rows of the device tab's terminal query whose
// type passes a test, each shown as its number, "(", its name and ")"; and the terminal of such an
// entry made the current terminal.
#include <QString>
#include <QStringList>
#include <functional>

QString TerminalEntry(int clientNumber, const QString &clientName);
// The number before "(" of an entry; -1 when it has none.
int TerminalEntryNumber(const QString &entry);

// Entries of the rows of DM.QryDeviceCard with linkstatus 1 whose type (devicememo) passes.
QStringList OnlineTerminalEntries(const std::function<bool(const QString &type)> &accepts);

// Loads the row of an entry into the device session's terminal (not connected); its type into type. False when the
// entry names no row.
bool LoadEntryTerminal(const QString &entry, QString *type = nullptr);
