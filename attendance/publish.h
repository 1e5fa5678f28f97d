#pragma once
#include "attendance/tables.h"

class TDM;

// Copies the result tables of a run into the data module's in-memory tables of the same names, which
// the analysis pages and reports read: MemUClass, MemRecord2, MemRec2, MemAbnor, MemDay, MemDayList2,
// MemDayHour, and MemStat, whose fields are defined anew from the run's columns. Each table is left in
// the order that the statistics run gives it.
void PublishResults(const TAttendanceTables &tables, TDM &dm);

// One table again after the results were changed by hand: MemRecord2, MemUClass, MemStat.
void PublishRecordRows(const TAttendanceTables &tables, TDM &dm);
void PublishSlotRows(const TAttendanceTables &tables, TDM &dm);
void PublishStatRows(const TAttendanceTables &tables, TDM &dm);
