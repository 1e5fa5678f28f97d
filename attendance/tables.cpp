/*
 * Keeps the summary's variable columns in step with its rows and resets a run's results. AddColumn
 * settles a field name for each column, ColumnIndex finds a column by kind and operator's name,
 * and AppendRow sizes a new row by the columns present then. Columns therefore have to be added
 * before rows: a later column does not lengthen existing rows.
 */
#include "attendance/tables.h"

int TMemStat::ColumnIndex(StatColumnKind kind, const QString &name) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Kind == kind && Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const QStringList &TMemStat::FixedFields()
{
    static const QStringList fields = {"Lsh",       "Udept",     "Ucode",        "Uid",        "Uname",    "Normal",
                                       "Actual",    "Latetime",  "Earlytime",    "Absenttime", "Overtime", "Overtime1",
                                       "Overtime2", "Overtime3", "Freeovertime", "Noin",       "Noout",    "Awaytime",
                                       "Busyleave", "Leave",     "Worktime",     "UWorktime",  "Attrate",  "UidS"};
    return fields;
}

void TMemStat::AddColumn(StatColumnKind kind, const QString &name, bool isInteger)
{
    if (ColumnIndex(kind, name) >= 0)
        return;
    const auto taken = [&](const QString &field) {
        if (FixedFields().contains(field, Qt::CaseInsensitive))
            return true;
        for (const TStatColumn &c : Columns)
            if (c.FieldName.compare(field, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Indexed by int(kind), so the order must follow StatColumnKind.
    static const char *kinds[] = {"LeaveClass", "TimeSlot", "WorkCode", "State"};
    QString field = name;
    // A leave class "Leave" meets the fixed field and becomes "LeaveClass_Leave"; were that taken
    // too, "LeaveClass_Leave2".
    for (int n = 1; taken(field); ++n)
        field = QStringLiteral("%1_%2").arg(QLatin1String(kinds[int(kind)]), name) + (n > 1 ? QString::number(n) : QString());
    Columns.push_back({kind, name, isInteger, field});
}

TStatRow &TMemStat::AppendRow()
{
    Rows.emplace_back();
    Rows.back().Extra.assign(Columns.size(), 0.0);
    // The reference holds only until the next append, which may move the rows.
    return Rows.back();
}

void TAttendanceTables::ClearResults()
{
    MemRecord2.clear();
    MemRec2.clear();
    MemAbnor.clear();
    MemUClass.clear();
    MemDay.clear();
    MemDayList2.clear();
    MemDayHour.clear();
    // Columns stay.
    MemStat.Rows.clear();
    MemStatDb.clear();
    NextRecord2Lsh = NextRec2Lsh = NextAbnorLsh = NextUClassLsh = NextDayList2Lsh = NextStatLsh = 1;
}
