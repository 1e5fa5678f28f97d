#pragma once
#include "attendance/report/reporttemplate.h"

#include <QString>

// The nine built-in reports: eight over the statistics run's result tables, the seventh over the leave
// list. Numbers are those of their template files Reports/Report<n>.fr3.
enum class BuiltinReport {
    Record = 1,       // MemRecord2: check-ins per employee, three columns
    DayRecord = 2,    // MemRec2: daily record list
    DayReport = 3,    // MemDay: monthly symbol table
    DayReport2 = 4,   // MemDayList2: monthly detail per employee
    StatReport = 5,   // MemStat: period summary
    OtherReport = 6,  // MemAbnor: out and leave
    Leave = 7,        // QryFree: the leave page's list
    OtherReport2 = 8, // MemUClass, exception slots only
    HourReport = 9,   // MemDayHour: monthly hours
};

// "Report3" for report 3: the template's name and file name without ".fr3".
QString BuiltinReportName(BuiltinReport report);
// The section of the language file that holds the report's texts ("Report_Day1" for report 3).
QString BuiltinReportSection(BuiltinReport report);
// The result table the report reads ("MemDay" for report 3).
QString BuiltinReportDataSet(BuiltinReport report);

// The definition carried by the program, compiled.
TReportTemplate BuiltinTemplate(BuiltinReport report);

// The file a template name stands for: Reports/<name>.fr3 in the program folder. A name that is
// empty, too long, holds a path separator, a drive colon, a control character or is "." or "..",
// would leave the folder and is refused (false).
bool ReportTemplatePath(const QString &appDir, const QString &name, QString *path);

// The template of a built-in report: the file Reports/Report<n>.fr3 when there is one and it reads,
// else the built-in definition. When a file is there but cannot be used, `notice` receives the
// language text saying so with the reason; the file itself is left untouched.
TReportTemplate LoadBuiltinTemplate(BuiltinReport report, const QString &appDir, QString *notice);
