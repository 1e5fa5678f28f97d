#include "attendance/tables.h"

int TMemStat::ColumnIndex(StatColumnKind kind, const QString &name) const
{
    for (size_t i = 0; i < Columns.size(); ++i)
        if (Columns[i].Kind == kind && Columns[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

void TMemStat::AddColumn(StatColumnKind kind, const QString &name, bool isInteger)
{
    if (ColumnIndex(kind, name) < 0)
        Columns.push_back({kind, name, isInteger});
}

TStatRow &TMemStat::AppendRow()
{
    Rows.emplace_back();
    Rows.back().Extra.assign(Columns.size(), 0.0);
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
    MemStat.Rows.clear();
    MemStatDb.clear();
    NextRecord2Lsh = NextRec2Lsh = NextAbnorLsh = NextUClassLsh = NextDayList2Lsh = NextStatLsh = 1;
}
