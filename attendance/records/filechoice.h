#pragma once
// The save and open dialogs of the record and employee files, through the operator interface.
#include "core/operatorinterface.h"
#include "core/texthelpers.h"

#include <QString>

// The name with the extension (".txt") in place of any other one; a name without one gets it.
QString WithExtension(const QString &path, const QString &extension);

// Asks before an existing file is replaced ("FileExist" with the file's name). True: go on.
bool ConfirmReplaceFile(const QString &path, OperatorInterface &op);

// The save dialog with the filter, the chosen name given the extension (".xlsx" for workbooks, see
// platform/workbookfiles.h), and the question before an existing file is replaced. Empty when the
// operator cancelled either.
enum class SaveKind { Text, Csv, Workbook };
QString ChooseExportFile(OperatorInterface &op, const QString &caption, SaveKind kind);
