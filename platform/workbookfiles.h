#pragma once
#include <QString>

// Where the system writes Excel 97 ".xls" workbooks, this suite writes ".xlsx" (the workbook writer
// makes no other kind). These two put that in one place for every save and open dialog.

// The chosen file name with its extension replaced by ".xlsx": "export" and "export.XLS" give
// "export.xlsx", as does "export.txt"; dots in folder names do not count.
QString WorkbookSaveName(const QString &chosen);

// A dialog filter text of the language file ("Excel文件 (*.xls)|*.xls") with its "*.xls" patterns
// turned into "*.xlsx" for saving, or into "*.xlsx;*.xls" for opening: the readers take both kinds.
enum class WorkbookDialog { Save, Open };
QString WorkbookDialogFilter(const QString &filter, WorkbookDialog dialog);
