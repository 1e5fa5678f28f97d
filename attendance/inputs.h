#pragma once
#include "attendance/attendancemath.h"
#include "attendance/tables.h"
#include "attendance/timetext.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

// What the calculation reads from the database, as plain rows.

// The clock times of a time slot as the slot windows use them: each written "HH:mm" (a text that is
// no time as typed), the minutes of check-in and check-out, and whether a window passes midnight.
struct TSlotClock
{
    QString In, Out, BIn, EIn, BOut, EOut;
    int InMinutes = -1, OutMinutes = -1;
    bool InWraps = false, OutWraps = false;
    QString Key;                // the six texts joined: equal keys, equal windows
    double RoundedWorkDays = 0; // the slot's workdays to two decimals, as the expansion takes them
};

// A time slot (TimeTable); time-of-day columns are "HH:mm" texts.
struct TTimeSlot
{
    int Timeid = 0;
    QString Timename;
    QString Intime, Outtime, BIntime, EIntime, BOuttime, EOuttime;
    int Latetime = 0, Leavetime = 0;
    double WorkDays = 0;
    int Longtime = 0;
    bool MustIn = false, MustOut = false;
    bool IsFreeTime = false, IsOverTime = false;
    // Made once per slot definition by PrepareSlotClock; a slot without it is worked out at each use.
    TSlotClock Clock;
    bool ClockReady = false;
};

TSlotClock SlotClockOf(const TTimeSlot &slot);
void PrepareSlotClock(TTimeSlot &slot);

// One row of the view V_Class: a slot on one day entry of a shift's cycle.
struct TShiftSlot
{
    int Schid = 0;
    QString Schname;
    int Cycles = 1;
    int Units = 0;    // 0 days, 1 weeks, 2 months
    int BeginDay = 0; // 0-based day entry of the cycle
    TTimeSlot Slot;
};

// A shift assignment (Usershift), dates as day numbers.
struct TShiftAssignment
{
    int Schid = 0;
    int BeginDate = 0;
    int EndDate = 0;
};

// A temporary shift (UserTempshift): Timeid -1 is a day off.
struct TTempShift
{
    int Timeid = 0;
    int WorkDate = 0;
};

// The employee row of the run.
struct TEmployee
{
    QString Userid;
    QString UserCode;
    QString Name;
    QString Deptname;
    bool Isatt = true;
    bool Isrest = false;
    bool Isovertime = false;
    int ClassFlag = 0; // 0 no schedule, 1 shift assignments, 2 automatic slots
    QString StoredId;  // Userid as Userinfo holds it, untrimmed: the key the employee's inputs are selected by

    // The id as a number ("7" for "007"), parsed once by SetId; an id set directly is parsed at each call.
    double Uid() const { return IdParsed && IdOf == Userid ? IdNumber : Userid.trimmed().toDouble(); }
    // UidText of Uid().
    QString UidKey() const { return IdParsed && IdOf == Userid ? IdText : UidText(Uid()); }
    void SetId(const QString &userid)
    {
        Userid = IdOf = userid;
        IdNumber = userid.trimmed().toDouble();
        IdText = UidText(IdNumber);
        IdParsed = true;
    }
    // UserCode, or the employee id when it is empty.
    QString Code() const { return UserCode.isEmpty() ? Userid : UserCode; }

private:
    QString IdOf; // the Userid that IdNumber and IdText were parsed from (shares its text)
    double IdNumber = 0;
    QString IdText;
    bool IdParsed = false;
};

// A check-in of the record window (a V_Record row).
struct TCheckRecord
{
    QString Logid;
    QString Userid;
    TDateTimeValue Checktime = 0;
    QString CheckTimeText; // "yyyy-MM-dd HH:mm:ss"
    int Checktype = 0;
    int Sensorid = 0;
    int Worktype = 0;
    int AttFlag = 0;
    bool Checked = false; // a manual record
    QString Name;
    QString Deptname;
    QString StatusText;
};

// A leave entry or business trip (UserLeave); class 0 is a business trip.
struct TLeaveEntry
{
    QString Userid;
    QString BeginTime, EndTime; // "yyyy-MM-dd HH:mm:ss"
    int LeaveClassid = 0;
    QString Whys;
};

struct TLeaveClass
{
    int Classid = 0;
    QString Classname;
    QByteArray Showas;
    bool IsLeave = true;
    bool IsTimes = false;
    TUnitRule Unit;
};

struct TWorkCode
{
    int Workid = 0;
    QString WorkName;
    bool IsTimes = false;
    TUnitRule Unit;
};

// The slots, shifts, holidays, leave classes and work codes shared by every employee of a run.
struct TReferenceData
{
    std::vector<TTimeSlot> TimeSlots;               // ordered by Timeid
    QHash<int, std::vector<TShiftSlot>> ShiftSlots; // V_Class rows by Schid
    THolidayCalendar Holidays;
    std::vector<TLeaveClass> LeaveClasses; // table order
    std::vector<TWorkCode> WorkCodes;      // table order

    const TTimeSlot *FindTimeSlot(int timeid) const;
    const TLeaveClass *FindLeaveClass(int classid) const;
    const TLeaveClass *FindLeaveClassByName(const QString &name) const;
    const TWorkCode *FindWorkCode(int workid) const;
    const TWorkCode *FindWorkCodeByName(const QString &name) const;
};

// What one employee brings to the run.
struct TEmployeeData
{
    TEmployee Employee;
    std::vector<TShiftAssignment> Assignments;
    std::vector<TTempShift> TempShifts;
    std::vector<TTimeSlot> AutoSlots;  // UserAutoClass joined with TimeTable, in Lsh order
    std::vector<TCheckRecord> Records; // the record window, by time
    std::vector<TLeaveEntry> Leaves;   // entries overlapping the period
};
