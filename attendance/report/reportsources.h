#pragma once
#include "attendance/report/builtinreports.h"
#include "attendance/report/reportexpression.h"
#include "attendance/rules.h"
#include "core/db/dataset.h"

#include <QDate>
#include <QHash>
#include <array>
#include <vector>

// What the built-in reports read besides their rows: the period, the operator, the leave classes.
struct TLeaveClassEntry
{
    int Id = 0;
    QString Name;
    QString Symbol; // Showas
};

struct TReportContext
{
    QDate From, To;
    QString OperatorName;
    std::vector<TLeaveClassEntry> LeaveClasses; // in table order
};

// A stored date-time as "yyyy-MM-dd HH:mm:ss", from its text alone ("2024-03-05T08:00", "2024-03-05"),
// so that no time zone ever moves it.
QString DateTimeText(const QString &stored);

// The rows of a dataset as the report reads them: its view order (index and filter) at the time of
// construction. The dataset must not change while the report is laid out.
class TDataSetRows : public TReportData
{
public:
    explicit TDataSetRows(TDataSet &dataSet);
    int RowCount() const override { return int(Rows.size()); }
    int FieldIndex(const QString &name) const override { return Set.fieldIndex(name); }
    TReportValue Value(int row, int field) const override;

private:
    TDataSet &Set;
    std::vector<int> Rows; // the dataset's own row numbers, in view order
};

// The value handler of the built-in reports (and, with custom set, of the operators' own templates):
// the texts of the report's language section, the operator and period lines, today's date, and for
// the leave report the begin and end of the row and the employee's code (his id when he has none).
// The language file is read once, when the handler is made.
class TBuiltinVariables : public TReportVariables
{
public:
    TBuiltinVariables(BuiltinReport report, const TReportContext &context, const std::array<TRULE, StatItemCount> &rules,
                      bool custom = false);
    bool Has(const QString &lowerName) const override;
    TReportValue Value(const QString &lowerName, const TEvalContext &context) const override;

private:
    QHash<QString, QString> Texts; // lower-case name -> text
    bool RowTimes = false;         // begintime and endtime come from the row (leave report)
};

// The legend of the symbol table: the language text with the nine statistics items' symbols, then
// every leave class as name, separator and symbol. The separator is the full-width colon when the
// language text holds one, else ":".
QString ReportLegend(const std::array<TRULE, StatItemCount> &rules, const std::vector<TLeaveClassEntry> &leaveClasses);

// The report functions: fr_GetLeaveClassName(id) gives the business-trip text for 0 or a value that
// is not a whole number, else the class's name, empty when there is none.
TReportFunctions BuiltinReportFunctions(const std::vector<TLeaveClassEntry> &leaveClasses);

// The day headers of the symbol table (31) and the hours table (35): Day<i> shows the day of month of
// the day from + i - 1, a line break and its weekday name; the symbol table greys Saturdays and
// Sundays and leaves the other headers white. Headers the template lacks are skipped.
void SetDayHeaders(TReportTemplate &report, BuiltinReport which, const QDate &from);

// The interface font for the objects Memo0 to Memo200 and Day0 to Day200 of a template.
void ApplyInterfaceFont(TReportTemplate &report, const QString &family);
