/*
 * Opens a built-in report from the rights check to the finished layout, without a window. The
 * loaded template gets its day headers and font, then variables and functions are built from the
 * period, the operator and the leave classes, and the data set chosen for the report is laid out
 * row by row into the result. The statistics rules and the font name come from the globals
 * StatRules and FontSet, so their values at the time of the call shape the report.
 */
#include "attendance/report/reportopening.h"

#include "attendance/report/reportsources.h"
#include "core/db/datamodule.h"
#include "core/language.h"
#include "platform/appdir.h"

bool MayPrintReports(const TLoginUser &user)
{
    return HasPower(ReportRightsWord, ReportRightsItem, user);
}

QString NoRightText()
{
    return TranslateText(QStringLiteral("Resource"), QStringLiteral("Information14"), QString::fromUtf8("没有操作权限！"));
}

namespace {

TDataSet &ReportDataSet(BuiltinReport report, TDM &dm)
{
    switch (report) {
    case BuiltinReport::Record: return dm.MemRecord2;
    case BuiltinReport::DayRecord: return dm.MemRec2;
    case BuiltinReport::DayReport: return dm.MemDay;
    case BuiltinReport::DayReport2: return dm.MemDayList2;
    case BuiltinReport::StatReport: return dm.MemStat;
    case BuiltinReport::OtherReport: return dm.MemAbnor;
    case BuiltinReport::Leave: return dm.QryFree;
    case BuiltinReport::OtherReport2: return dm.MemUClass;
    case BuiltinReport::HourReport: return dm.MemDayHour;
    }
    // Only a value without a case above gets here, and it falls back to the same table as Record.
    return dm.MemRecord2;
}

// A missing connection or a failed refresh gives an empty list, not an error, so the report still
// opens, only without leave classes.
std::vector<TLeaveClassEntry> ReadLeaveClasses(TDM &dm)
{
    std::vector<TLeaveClassEntry> classes;
    if (!dm.connected() || !dm.Tableave.refresh())
        return classes;
    for (dm.Tableave.first(); !dm.Tableave.eof(); dm.Tableave.next())
        classes.push_back({dm.Tableave.fieldByName(QStringLiteral("Classid")).asInteger(),
                           dm.Tableave.fieldByName(QStringLiteral("Classname")).asString(),
                           dm.Tableave.fieldByName(QStringLiteral("Showas")).asString()});
    return classes;
}

// The slots that report 8 lists: those with overtime, lateness, early leave, a memo or a missing
// punch or absence.
bool IsExceptionSlot(const TDataSet &set, const DataRow &row)
{
    static const char *texts[] = {"TAdd", "TLate", "TEarly", "Memo"};
    static const char *flags[] = {"IsNoIn", "IsNoOut", "IsNowork"};
    for (const char *name : texts) {
        // A column the set lacks gives a negative index and is skipped. In these text columns
        // anything but an empty text counts, even "0".
        const int i = set.fieldIndex(QString::fromLatin1(name));
        if (i >= 0 && !row[size_t(i)].toString().isEmpty())
            return true;
    }
    for (const char *name : flags) {
        const int i = set.fieldIndex(QString::fromLatin1(name));
        if (i >= 0 && row[size_t(i)].toBool())
            return true;
    }
    return false;
}

} // namespace

TReportOpening OpenBuiltinReport(BuiltinReport report, TDM &dm, const QDate &from, const QDate &to, const TLoginUser &user)
{
    TReportOpening opening;
    if (!MayPrintReports(user)) {
        opening.Result = TReportOpening::Outcome::NoRight;
        opening.Error = NoRightText();
        return opening;
    }
    // Shared, because the laid out items point to style objects inside the template: the prepared
    // report has to keep it alive after this function returns.
    auto definition = std::make_shared<TReportTemplate>(LoadBuiltinTemplate(report, AppDir(), &opening.Notice));
    SetDayHeaders(*definition, report, from);
    ApplyInterfaceFont(*definition, FontSet.Name);

    TReportContext context;
    context.From = from;
    context.To = to;
    context.OperatorName = user.Name;
    context.LeaveClasses = ReadLeaveClasses(dm);
    const TBuiltinVariables variables(report, context, StatRules);
    const TReportFunctions functions = BuiltinReportFunctions(context.LeaveClasses);
    opening.Caption = variables.Value(QStringLiteral("cell100"), {}).ToText();

    TDataSet &set = ReportDataSet(report, dm);
    // The filter must be in place before `rows` is built, as TDataSetRows collects its row ids
    // once, in its constructor.
    if (report == BuiltinReport::OtherReport2)
        set.setFilterPredicate([&set](const DataRow &row) { return IsExceptionSlot(set, row); });
    const TDataSetRows rows(set);
    const bool laidOut = LayOutReport(definition, &rows, &variables, &functions, opening.Prepared, &opening.Error);
    if (report == BuiltinReport::OtherReport2)
        set.clearFilter();
    opening.Result = laidOut ? TReportOpening::Outcome::Ready : TReportOpening::Outcome::Failed;
    return opening;
}
