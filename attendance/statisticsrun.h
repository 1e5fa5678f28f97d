#pragma once
#include "attendance/engine.h"
#include "attendance/publish.h"
#include "attendance/store.h"

#include <functional>
#include <optional>

// The statistics tab's three commands without their window: the run over a period, the query of saved
// results and the save. Each works employee by employee and asks `progress` between employees
// (returning false stops after the current one); the result tables stay filled for the views.
class TStatisticsRun
{
public:
    enum class Outcome { NothingToDo, NoEmployee, Finished, Stopped, Failed };
    // Called once per employee before it is worked on: (employees done, employees in all, the
    // employee). Returns false to stop.
    using Progress = std::function<bool(int done, int total, const TEmployee &employee)>;

    // publishTo: the data module whose in-memory result tables receive each run's results, or null.
    TStatisticsRun(QSqlDatabase db, DbKind kind, TAttendanceTables &tables, TDM *publishTo = nullptr);

    Outcome Run(int firstDay, int lastDay, const TEmployeeSelection &selection, const Progress &progress = {});
    Outcome QuerySaved(int firstDay, int lastDay, const TEmployeeSelection &selection, const Progress &progress = {});
    // Saves the last run's rows; the stored rows of the run's employees and period are replaced. A
    // completed save is written to the operator log for operatorId (none when it is negative).
    SaveOutcome Save(const std::function<bool()> &keepGoing = {}, QString *error = nullptr, int operatorId = -1);

    // The database the next commands work on. A caller made before the program's connection is open
    // (the statistics tab is) points its run at the connection when a command starts.
    void UseDatabase(QSqlDatabase db, DbKind kind)
    {
        Db = std::move(db);
        Kind = kind;
    }

    // Off: the run neither empties nor fills the database table MemStat (a run for a figure of its
    // own, which must leave the statistics command's stored summary alone).
    void SetWriteMemStatTable(bool write) { WriteMemStatTable = write; }

    // How many employees' inputs a run reads at a time; 0 reads the whole selection at once. The results
    // do not depend on it.
    void SetInputBatch(size_t employees) { InputBatch = employees; }

    // The slot of the results with that running number made normal, its employee's totals corrected
    // (the rules and calendar of the last run apply). False when there is no such slot or no totals.
    bool SetSlotNormal(int slotLsh);

    // The period of the last run or query.
    int PeriodFirst() const { return FirstDay; }
    int PeriodLast() const { return LastDay; }
    bool IsLongPeriod() const { return LastDay - FirstDay > 30; }
    const QStringList &RunUids() const { return Uids; }

private:
    using Prepare = std::function<void(const std::vector<TEmployee> &employees)>;
    using Work =
        std::function<void(TAttendanceEngine &engine, size_t index, const TEmployee &emp, TDayRow *dayRow, TDayHourRow *hourRow)>;
    // The employee loop of both commands: selection, tables, progress, the monthly rows, the summary
    // table and the final order.
    Outcome Walk(int firstDay, int lastDay, const TEmployeeSelection &selection, const Progress &progress, const Prepare &prepare,
                 const Work &work);
    Outcome Start(int firstDay, int lastDay, const TEmployeeSelection &selection, std::vector<TEmployee> &employees);
    void BeginEmployee(const TEmployee &emp, TDayRow *&dayRow, TDayHourRow *&hourRow);
    void FinishEmployee(TAttendanceEngine &engine, const TEmployee &emp, TDayRow *dayRow, TDayHourRow *hourRow, bool fillHours);
    void SortResults();
    size_t InputBatchSize() const;

    QSqlDatabase Db;
    DbKind Kind;
    TAttendanceTables &Tables;
    TDM *PublishTo;
    TReferenceData Reference;
    TAttendanceTexts Texts;
    int FirstDay = 0;
    int LastDay = -1;
    QStringList Uids;
    bool WriteMemStatTable = true;
    std::optional<size_t> InputBatch;
};
