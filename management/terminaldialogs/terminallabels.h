#pragma once
// The texts that name the terminal being worked on in progress lines and boxes, built from the
// current row of the device list (DM.MemDeviceCard) or from the device session's terminal.
#include <QString>

// clientnumber(clientname) of the device list's current row.
QString CurrentRowLabel();
// clientid(clientname) of the device list's current row (the parameter and status dialogs).
QString CurrentRowMachineLabel();
// The session terminal's number followed by its name in square brackets (the message dialog).
QString CurrentTerminalBracketLabel();

// A list's items from the language file: the text of section/key, lines split, with the given items
// as the default.
#include <QStringList>
QStringList TranslatedItems(const QString &section, const QString &key, const QStringList &defaults);
