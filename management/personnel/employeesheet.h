#pragma once
// Employee sheets: the first sheet of a workbook (.xlsx, or .xls from older installations), row 0 the
// header, one employee per row from row 1, columns by position:
//
//   0 UserCode (empty: the id)   1 Userid (required; the first empty one ends the sheet)   2 Cardnum
//   3 Name (empty: the id)       4 department name (unknown or empty: department 1)        5 Sex
//   6 Duty   7 Birthday   8 EmployDate (dates in the operator's format become "yyyy-MM-dd")
//   9 Telephone   10 Address   11 terminal numbers, comma-separated (rights granted after the row is
//   stored)   12... the custom fields in their order (joined into OtherInfo, written only when one
//   of them is not empty)
//
// Cells are read as the spreadsheet shows them; a date cell is its day whatever format shows it. A
// sheet that cannot be read stores nothing ("ErrorExcel"). A row whose id is not 1 to 12 digits
// without a leading 0, whose custom value holds a comma, that has a cell longer than its column or a
// date that is no date is refused and logged, and the import goes on. When the database ends the
// file's transaction itself or refuses its commit, the import ends there with the database's reason.
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "platform/workbookreader.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class TDM;

struct TImportOutcome
{
    // Failed: the database ended the file's transaction itself (a full disk) or refused its commit,
    // and kept none of what it held; succeeded counts what is stored.
    enum class Result { NotStarted, Imported, Stopped, Unreadable, Failed };
    Result result = Result::NotStarted;
    int total = 0;
    int succeeded = 0;
};

// The columns of an employee sheet, in the order the export writes them and the imports read them;
// the custom fields follow the terminal column.
enum EmployeeSheetColumn {
    ColCode = 0,
    ColId,
    ColCard,
    ColName,
    ColDept,
    ColSex,
    ColDuty,
    ColBirthday,
    ColEmployDate,
    ColTelephone,
    ColAddress,
    ColTerminals,
    ColFirstCustom
};

// The employee rows of a sheet, read no further than its data: rows 1 up to the first empty id.
// readable is false when the sheet cannot be read. ok is true when besides every cell of the first
// `columns` columns is within its column's size and every date is a date.
struct TEmployeeRows
{
    WorkbookSheet sheet;
    int lastRow = 0;
    bool readable = false;
    bool ok = false;
    QString problem; // why the rows cannot be imported: the reader's reason, or the cell and what is wrong
};
TEmployeeRows ReadEmployeeRows(const QString &path, int columns);
// Whether one row's cells of the first `columns` columns fit their columns and its dates are dates.
bool EmployeeRowFits(const TEmployeeRows &rows, int row, int columns);

// A date text as "yyyy-MM-dd"; "" for an empty cell; a null string for a text that is no date.
QString SheetDate(const QString &cell);
// The same for a cell of the sheet: a date cell gives its day whatever format shows it.
QString SheetDate(const WorkbookSheet &sheet, int row, int column);

// A "yyyy-MM-dd" date as a statement value; an empty text is no date (null).
QVariant DateOrNull(const QString &date);

// The employee id rule of this suite: 1 to 12 digits, not beginning with 0.
bool ValidEmployeeId(const QString &id);

// "导入人员": the right, the file, the reminder to create the departments first, then the import.
TImportOutcome RunEmployeeImport(TDM &dm, OperatorInterface &op, const TLoginUser &user = LoginUser);

// Imports a sheet with the progress window: existing ids are overwritten or skipped as the operator
// answers the first time (the answer holds for the file).
TImportOutcome ImportEmployeeSheet(TDM &dm, const QString &path, OperatorInterface &op, const TLoginUser &user = LoginUser);

// "导出人员": the right, the file (".xlsx"; an existing one only after the operator agreed), then the
// employees of `users` (the grid's query; when it is not open, every employee of a department) through
// the employee export table. No employees: "没有人员资料，无法导出。" and no file.
class TQuery;
enum class TExportResult { NotStarted, NoEmployees, Written, Stopped, Failed };
TExportResult RunEmployeeExport(TDM &dm, TQuery &users, const QStringList &gridCaptions, OperatorInterface &op,
                                const TLoginUser &user = LoginUser);
TExportResult ExportEmployeeSheet(TDM &dm, TQuery &users, const QStringList &gridCaptions, const QString &path,
                                  OperatorInterface &op);
