#pragma once
#include "attendance/report/builtinreports.h"
#include "attendance/report/reportlayout.h"
#include "core/operatorrights.h"

#include <QDate>

class TDM;

// Opening a built-in report without a window: the right, the template (its file or the built-in
// definition), the day headers and fonts, the value handler and functions, the rows, the layout.
struct TReportOpening
{
    enum class Outcome { Ready, NoRight, Failed };
    Outcome Result = Outcome::Failed;
    TPreparedReport Prepared;
    QString Caption; // the report's title text
    QString Notice;  // set when the template file could not be used: why, and that the built-in one was
    QString Error;   // why it failed (Failed), or the "no right" text (NoRight)
};

// Rights word 8, item 3: reports and printing.
constexpr int ReportRightsWord = 8;
constexpr int ReportRightsItem = 3;
bool MayPrintReports(const TLoginUser &user = LoginUser);
// What an operator is told when he lacks the right to a command.
QString NoRightText();

// Reads the result tables of the data module (report 7: its leave list QryFree) for the period from
// to `to`. Report 8 shows only the exception slots: it filters MemUClass while it is laid out and
// leaves the table unfiltered afterwards.
TReportOpening OpenBuiltinReport(BuiltinReport report, TDM &dm, const QDate &from, const QDate &to,
                                 const TLoginUser &user = LoginUser);
