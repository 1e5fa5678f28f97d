#pragma once
#include "attendance/attendancemath.h"
#include "attendance/inputs.h"
#include "attendance/rules.h"
#include "attendance/tables.h"

#include <QHash>
#include <array>
#include <utility>
#include <vector>

// The 0-based day entry of a shift's cycle for day D of an assignment that began on `startDay`:
// units 0 days, 1 weeks (weekday from the calendar, weeks counted from the start), 2 months (day of
// month, months counted from the start's month); another unit always gives entry 0. A cycle length
// below 1 counts as 1.
int CycleDayIndex(int units, int cycles, int startDay, int day);

// The order of the slot tables: by day, then by expected start.
bool SlotOrder(const TSlotRow &a, const TSlotRow &b);

// The language texts the calculation writes into its tables, looked up once per run.
struct TAttendanceTexts
{
    QString DisposeRecord;                  // the delete mark of a disposal plan
    std::array<QString, 6> RecordErrorType; // index 1 to 5
    std::array<QString, 7> AttFlag;         // index 0 to 6
    QString Beaway;                         // the business-trip text
    QString ScheduleType1;                  // unscheduled work
    std::array<QString, 7> Week;            // Sunday first

    static TAttendanceTexts FromLanguage();
};

// The attendance calculation of one employee after another: expansion of the schedule into slots,
// matching of the check-ins, evaluation of the slots and the period totals, and the result tables.
// The engine works on the tables it is given; the statistics run owns them.
class TAttendanceEngine
{
public:
    TAttendanceEngine(const TBasePar &par, const std::array<TRULE, StatItemCount> &rules,
                      const std::array<TStatusText, 16> &states, const TReferenceData &reference, const TAttendanceTexts &texts,
                      TAttendanceTables &tables);

    // The period of the run (whole days, day numbers).
    void SetPeriod(int firstDay, int lastDay);
    int FirstDay() const { return First; }
    int LastDay() const { return Last; }
    bool IsLongPeriod() const { return Last - First > 30; }

    // --- Shift expansion ---
    void ExpandUserShifts(const TEmployee &emp, const std::vector<TShiftAssignment> &assignments,
                          const std::vector<TTempShift> &tempShifts, bool holidaysOff, int first, int last);
    void ExpandAutoShifts(const TEmployee &emp, const std::vector<TTimeSlot> &autoSlots, int first, int last);
    void ExpandUserShiftsToClassView(const TEmployee &emp, const std::vector<TShiftAssignment> &assignments,
                                     const std::vector<TTempShift> &tempShifts, bool holidaysOff, int first, int last);
    // Expected times and windows of a slot on day D.
    void SetSlotWindows(TSlotRow &row, const TTimeSlot &slot, int day) const;
    void AddDayRecordRows(const TEmployee &emp);
    void AddDayListRows(const TEmployee &emp);

    // --- Record matching (one check-in at a time, in time order) ---
    void MatchRecordToShift(const TEmployee &emp, const TCheckRecord &rec);
    void MatchRecordToAutoShift(const TEmployee &emp, const TCheckRecord &rec);
    void MatchRecordUnscheduled(const TEmployee &emp, const TCheckRecord &rec);
    void CopyRecordRows();
    // The same, taking the rows out of MemRecord: once nothing reads the employee's rows any more.
    void MoveRecordRows();
    void CopyDayRecords();
    QString AttFlagName(int attFlag) const;

    // --- Break time between punches, after matching ---
    void ApplyBreakTimes();

    // --- Calculation ---
    // statDayHour: the employee's row of the monthly hours table, or null.
    void CalcAttendance(const TEmployee &emp, const std::vector<TLeaveEntry> &leaves, bool withoutDbRow,
                        TDayHourRow *statDayHour);
    void ApplyStatRules();
    int DayKindOf(int day) const { return Reference.Holidays.DayKindOf(day, Par.RestDays); }

    // --- Result tables ---
    void BuildStatColumns();
    void CopySlotRows();
    void FillDayList(TDayRow &dayRow);
    void CopyDayList();
    void FillDayHours(TDayHourRow &hourRow);
    void CalcSavedAttendance(const TEmployee &emp, TDayHourRow *statDayHour);
    // Makes an abnormal slot of the results normal and takes its lateness, early leave, overtime,
    // absence and missing punches back out of its employee's summary row; false (nothing changed)
    // when the employee has no summary row.
    bool SetSlotNormal(TUClassRow &slot);
    // The reload of one employee from saved rows (already read for the period, in order).
    void LoadSavedSlots(const std::vector<TUClassRow> &saved);
    void LoadSavedAbsences(const std::vector<TAbnorRow> &saved);
    void LoadSavedRecords(const TEmployee &emp, const std::vector<TRecordRow> &saved);

    TChstat Chstat;
    TAttendanceMath Math;

    const TBasePar &Par;
    const std::array<TRULE, StatItemCount> &Rules;
    const std::array<TStatusText, 16> &States;
    const TReferenceData &Reference;
    const TAttendanceTexts &Texts;
    TAttendanceTables &Tables;

private:
    // Matching helpers.
    void AppendDayTime(const TCheckRecord &rec);
    TRecordRow &AddRecordRow(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slotName,
                             const QString &plan, const QString &verdict, bool manual);
    void AddNormal(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slot, bool manual);
    void AddInvalid(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slot, bool manual);
    void AddTakenAs(const TEmployee &emp, const TCheckRecord &rec, int state, const QString &slot);
    void MakeNormal(TRecordRow &row);
    void MakeInvalid(TRecordRow &row);
    void MakeStateError(TRecordRow &row, int state);
    void MakeNormalOrStateError(TRecordRow &row, int state);
    bool IsInvalid(const TRecordRow &row) const;
    TRecordRow *LastRecord();
    TRecordRow *FindRecordByTime(const QString &checktime);
    bool ApplyPairRule(const TEmployee &emp, const TCheckRecord &rec, int state);
    void ApplyState3Rule(const TEmployee &emp, const TCheckRecord &rec, TDateTimeValue minuteTime);
    void SetCheckIn(TSlotRow &slot, const TCheckRecord &rec);
    void SetCheckOut(TSlotRow &slot, const TCheckRecord &rec);
    // The rows of MemTab whose windows can hold a check-in's minute time "yyyy-MM-dd HH:mm".
    std::pair<std::vector<TSlotRow>::iterator, std::vector<TSlotRow>::iterator> SlotsAround(QStringView minute);
    void CommitAutoSlot(const TSlotRow &candidate);
    void InsertSlotSorted(TSlotRow row);
    QString StateName(int state) const;

    // Expansion helpers.
    template <class Emit>
    void ExpandAssignments(const std::vector<TShiftAssignment> &assignments, int first, int last, Emit addSlot) const;
    template <class Row, class AddSlot>
    void ApplyDaysOff(std::vector<Row> &rows, const std::vector<TTempShift> &tempShifts, bool holidaysOff, int first, int last,
                      AddSlot addSlot) const;
    void FillSlotRow(TSlotRow &row, const TEmployee &emp, const TTimeSlot &slot, int day, bool roundWorkday) const;

    // Calculation helpers.
    // A slot without the punches it needs is absent (a missing check-in or check-out that the
    // parameters do not turn into lateness or early leave).
    bool AbsentByPunches(const TSlotRow &slot) const;
    void EvaluateSlot(const TEmployee &emp, TSlotRow &slot, TStatRow &stat, long double &scheduled, long double &attended);
    void ApplyLeaves(const TEmployee &emp, const std::vector<TLeaveEntry> &leaves, TStatRow &stat, long double &attended,
                     long double &trips);
    void ApplyPunchedIntervals(const TEmployee &emp, TStatRow &stat, TDayHourRow *statDayHour);
    TStatRow &InsertStatRow(const TEmployee &emp);
    void FinishTotals(const TEmployee &emp, TStatRow &stat, long double scheduled, long double attended, long double trips,
                      bool writeDbRow);
    QString ItemSymbol(int item) const { return Rules[size_t(item)].Symbol(); }
    TDayListRow *FindDayListRow(const QString &day);
    void AddToColumn(TStatRow &stat, StatColumnKind kind, const QString &name, long double amount);
    void AddAbnorRow(const TAbnorRow &row);
    // Overtime minutes of a day kind (0 work day, 1 rest day, 2 holiday) into the levels, or one
    // occurrence when the Overtime item counts times; countTotal also counts it in OverTime.
    void CountOvertime(long double minutes, int dayKind, bool countTotal);
    // The bookings shared by the calculation and the summary over saved results.
    void BookFreeOvertime(long double days, TDateTimeValue closing);
    void BookAwayInterval(TStatRow &stat, int state, long double days);
    void BookUnscheduledWork(TStatRow &stat, TDayHourRow *statDayHour, TDateTimeValue begin, long double days,
                             const TWorkCode *code);
    void BookWorkCode(TStatRow &stat, const TWorkCode &code, long double minutes);
    void ResetTotals(const TEmployee &emp);

    // "yyyy-MM-dd" of a day: made once per run for the days around the period, shared by every row.
    QString DayTextOf(int day) const;

    int First = 0;
    int Last = -1;
    QString FirstText, AfterLastText; // "yyyy-MM-dd" of the first day and of the day after the last
    std::vector<QString> DayTexts;    // from the day before the period to the day after it

    // The window texts of a slot on a day, the same for every employee that has the slot: made once
    // per slot definition and day. Found by the slot's clock texts, since slot rows come from the
    // shifts, the temporary shifts and each employee's automatic slots alike.
    struct SlotWindowTexts
    {
        QString Key; // the slot's clock texts
        QString On, Off, SOn, EOn, SOff, EOff;
    };
    mutable std::vector<std::vector<SlotWindowTexts>> WindowTexts; // by day, as DayTexts
    // The texts of the shift analysis that follow from a slot's expected times alone, by those times.
    struct ShiftTexts
    {
        QString Duration, On, Off, Span;
    };
    QHash<std::pair<QString, QString>, ShiftTexts> ShiftTextsByTimes;
};
