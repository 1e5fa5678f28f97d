#pragma once
#include "attendance/rowtext.h"

#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <vector>

// The in-memory working and result tables of the attendance calculation. Field names are those the
// result views and reports address. Days are "yyyy-MM-dd" texts, expected slot times
// "yyyy-MM-dd HH:mm", actual check times "yyyy-MM-dd HH:mm:ss", durations "HH:mm:ss".

// The employee id as the number-keyed tables hold it ("7" for the id "007").
inline QString UidText(double uid)
{
    return QString::number(uid, 'f', 0);
}

// One slot of one day: a row of MemTab (the current employee's slots) or MemTabTemp (candidate slots
// of an employee on automatic slots).
struct TSlotRow
{
    double Uid = 0;
    QString Ucode;
    QString UDate;
    QString Udept;
    QString Uname;
    QString TimeName;
    QString OnTime, OffTime;
    QString SOntime, EOntime;
    QString SOfftime, EOfftime;
    int LateTime = 0, EarlyTime = 0;
    bool OnFlag = false, OffFlag = false;
    double Workday = 0;
    int WorkLong = 0;
    bool IsFreeTime = false, IsOverTime = false;
    QString TLate, TEarly;
    int AbnorFlag = 0;
    bool Checked = false;
    QString AOntime, AOfftime;
    QString AOntime2, AOfftime2;
    QString UWorkname;
    QString TAdd;
    bool IsNoIn = false, IsNoOut = false, IsNowork = false;
    QString Memo;
    QString MemoTime;
    QString UWorktime, AWorktime;
    QString gbreaktime;
};

// The schedule view of one employee (names and "HH:mm" times only).
struct TClassViewRow
{
    double Uid = 0;
    QString Ucode;
    QString UDate;
    QString TimeName;
    QString OnTime, OffTime;
};

// The daily record list: one row per day of the period.
struct TDayRecordRow
{
    int Lsh = 0;
    double Uid = 0;
    TRowText Ucode;
    TRowText Udept, Uname;
    TRowText Udate;
    TRowText Uweek;
    TRowText Utime; // the day's check times "HH:mm:ss" joined by " - "
    int Times = 0;
    double Worktime = 0; // hours; only in MemRec2
};

// One analysed check-in: a row of MemRecord (current employee) or MemRecord2 (the run).
struct TRecordRow
{
    double Uid = 0;
    TRowText UidS;
    TRowText Ucode;
    TRowText Checktime;
    TRowText Udept, Uname;
    TRowText Utypename;
    TRowText Timename;
    TRowText Disposeplan;
    TRowText Errorshow;
    TRowText UAttFlagName;
    TRowText ULogid;
    // The numbers and flags last, packed together: a run holds one row per check-in.
    int Lsh = 0;
    int Utype = 0;
    int Sensorid = 0;
    int UAttFlag = 0;
    int UWorktype = 0;
    int gtype = -1; // the record's own state; -1 when it is not known (reloaded rows)
    bool Checked = false;
};

// One leave entry, business trip or punched interval.
struct TAbnorRow
{
    int Lsh = 0;
    double Uid = 0;
    TRowText UidS;
    TRowText Ucode;
    TRowText Udept, Uname;
    TRowText Begintime, Endtime;
    TRowText Abnorshow;
    TRowText Timelong;
    double Workday = 0;
    TRowText Worklong;
    TRowText Remark;
};

// One slot of the run's shift analysis.
struct TUClassRow
{
    double Uid = 0;
    TRowText UidS;
    TRowText Ucode;
    TRowText UDate;
    TRowText Udept, Uname;
    TRowText TimeName;
    TRowText OnTime, OffTime, SOntime, SOfftime, EOntime, EOfftime;
    double Workday = 0;
    TRowText AOntime, AOfftime;
    TRowText TLate, TEarly, TAdd;
    TRowText NoworkReport;
    TRowText Memo;
    TRowText MemoTime;
    TRowText AOntime2, AOfftime2;
    TRowText UWorktime; // credited work time less the break
    TRowText UWorkname;
    TRowText AWorktime; // presence time
    TRowText gbreaktime;
    TRowText gshifttime;
    TRowText OnTime2, OffTime2;
    TRowText ShiftTime;
    // The numbers and flags last, packed together: the run holds many of these rows.
    int Lsh = 0;
    int LateTime = 0, EarlyTime = 0;
    int WorkLong = 0;
    int AbnorFlag = 0;
    bool OnFlag = false, OffFlag = false;
    bool IsNoIn = false, IsNoOut = false, IsNowork = false;
    bool IsFreeTime = false, IsOverTime = false;
    bool Checked = false;
};

// The monthly symbol table: one row per scheduled employee.
struct TDayRow
{
    double Uid = 0;
    TRowText Ucode;
    TRowText Uname, Udept;
    std::array<TRowText, 31> Day;
    int LateTimes = 0, EarlyTimes = 0;
    double AbsentDays = 0, ActualDays = 0;
};

// The daily detail: one row per employee and day.
struct TDayListRow
{
    TRowText UDept;
    double Uid = 0;
    TRowText Ucode;
    TRowText UName;
    TRowText UDate;
    TRowText UWeek;
    std::array<TRowText, 4> TimeTable;
    std::array<TRowText, 8> CheckTime;
    int LateTime = 0, EarlyTime = 0;
    double AbsentTime = 0, OverTime = 0, WorkTime = 0;
    TRowText LeaveClass;
    double LeaveTime = 0;
    int LateTimes = 0, EarlyTimes = 0;
    double AbsentDays = 0, ActualDays = 0;
    double GCTime = 0, QJTime = 0;
    double fLateTime = 0, fEarlyTime = 0, fAbsentTime = 0, fOverTime = 0;
    int TimeNumber = 0;
    int Lsh = 0;
};

// The monthly hours table: one row per employee.
struct TDayHourRow
{
    double Uid = 0;
    QString Ucode;
    QString Uname, Udept;
    std::array<double, 31> Day{};
    std::array<double, 31> Over{};
};

// What the columns after the fixed ones of the summary count.
enum class StatColumnKind { LeaveClass, TimeSlot, WorkCode, State };

struct TStatColumn
{
    StatColumnKind Kind = StatColumnKind::LeaveClass;
    QString Name; // the operator's name: caption in the grid, key of the lookups
    bool IsInteger = false;
    QString FieldName; // the field in the data module's table: the name, or with its kind before it
                       // when a fixed field or an earlier column already has that name
};

// One row of the summary.
struct TStatRow
{
    int Lsh = 0;
    QString Udept;
    QString Ucode;
    double Uid = 0;
    QString Uname;
    double Normal = 0, Actual = 0, Latetime = 0, Earlytime = 0, Absenttime = 0;
    double Overtime = 0, Overtime1 = 0, Overtime2 = 0, Overtime3 = 0;
    double Freeovertime = 0;
    int Noin = 0, Noout = 0;
    double Awaytime = 0, Busyleave = 0, Leave = 0;
    double Worktime = 0, UWorktime = 0, Attrate = 0;
    std::vector<double> Extra; // one value per column of TMemStat::Columns
    QString UidS;
};

// The summary: fixed fields, then columns named by the leave classes, time slots, work codes and
// attendance states of the run. The operator's names are looked up within their own kind, so a name
// equal to a fixed field or to a name of another kind never collides; a name repeated within one
// kind has one column.
struct TMemStat
{
    std::vector<TStatColumn> Columns;
    std::vector<TStatRow> Rows;

    int ColumnIndex(StatColumnKind kind, const QString &name) const;
    // The fixed fields, in order; the columns follow them, and UidS comes last.
    static const QStringList &FixedFields();
    // Adds a column unless its kind already has one of that name.
    void AddColumn(StatColumnKind kind, const QString &name, bool isInteger);
    TStatRow &AppendRow();
};

// The row of the database table MemStat.
struct TStatDbRow
{
    QString Userid;
    QString Udept, Uname;
    double Normal = 0, Actual = 0, Latetime = 0, Earlytime = 0, Absenttime = 0, Overtime = 0;
    int Noin = 0, Noout = 0;
    double Awaytime = 0, BLeave = 0, Leave = 0, Freeovertime = 0, Worktime = 0, Attrate = 0;
};

// The per-employee totals of a period.
struct TChstat
{
    QString Usercode;
    long double MustTime = 0, FactTime = 0;
    long double LateTime = 0, EarlyTime = 0, LeaveTime = 0, AbsentTime = 0;
    long double OverTime = 0, OverTime1 = 0, OverTime2 = 0, OverTime3 = 0;
    long double FreeOverTime = 0;
    int Noin = 0, Noout = 0;
    long double OutTime = 0, GOutTime = 0;
    long double Worktime = 0, UWorktime = 0;
    long double Proportion = 0;
};

// Lives as long as the tables that hold it: a view of their rows elsewhere (the data module's tables
// show the run's rows without a copy) checks it before it reads them. Every copy has a mark of its own.
class TLifeMark
{
public:
    TLifeMark() = default;
    TLifeMark(const TLifeMark &) {}
    TLifeMark &operator=(const TLifeMark &)
    {
        m_mark = std::make_shared<char>();
        return *this;
    }
    std::weak_ptr<const void> Watch() const { return m_mark; }

private:
    std::shared_ptr<const void> m_mark = std::make_shared<char>();
};

// Every table of the calculation, in the data module's names.
struct TAttendanceTables
{
    // Working tables of the current employee.
    std::vector<TSlotRow> MemTab;
    std::vector<TSlotRow> MemTabTemp;
    std::vector<TDayRecordRow> MemRec;
    std::vector<TRecordRow> MemRecord;
    std::vector<TDayListRow> MemDayList;
    std::vector<TClassViewRow> MemClass;
    // Result tables of the run.
    std::vector<TRecordRow> MemRecord2;
    std::vector<TDayRecordRow> MemRec2;
    std::vector<TAbnorRow> MemAbnor;
    std::vector<TUClassRow> MemUClass;
    std::vector<TDayRow> MemDay;
    std::vector<TDayListRow> MemDayList2;
    std::vector<TDayHourRow> MemDayHour;
    TMemStat MemStat;
    std::vector<TStatDbRow> MemStatDb; // rows for the database table MemStat

    // Running numbers of the auto-increment fields.
    int NextRecordLsh = 1, NextRecord2Lsh = 1, NextRec2Lsh = 1, NextAbnorLsh = 1, NextUClassLsh = 1;
    int NextDayListLsh = 1, NextDayList2Lsh = 1, NextStatLsh = 1;

    TLifeMark Alive;

    // Empties the per-run result tables.
    void ClearResults();
};
