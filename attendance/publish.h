#pragma once
#include "attendance/tables.h"

class TDM;

// Shows the result tables of a run in the data module's in-memory tables of the same names, which the
// analysis pages and reports read: MemUClass, MemRecord2, MemRec2, MemAbnor, MemDay, MemDayList2,
// MemDayHour, and MemStat, whose fields are defined anew from the run's columns. Each table is left in
// the order that the statistics run gives it. The tables read the run's rows where they are, without a
// copy: the rows must not move while they are shown. A run takes them off (UnpublishResults) before it
// changes them; once the run's tables are gone, the data module's tables read as empty.
void PublishResults(const TAttendanceTables &tables, TDM &dm);

// One table again after the results were changed by hand: MemRecord2, MemUClass, MemStat.
void PublishRecordRows(const TAttendanceTables &tables, TDM &dm);
void PublishSlotRows(const TAttendanceTables &tables, TDM &dm);
void PublishStatRows(const TAttendanceTables &tables, TDM &dm);

// Empties the data module's result tables, which then show nothing of the run's rows.
void UnpublishResults(TDM &dm);
