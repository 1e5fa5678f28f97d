#pragma once
// The statistics tab's commands as one logic class: the run of a period, the query of saved results and
// the save ("统计分析", "查询结果", "保存结果"), each with its question, its progress window with the
// per-employee line and Stop, and its final line; and the page commands that change the results by hand
// (disposal plans carried out on the check-ins, a slot made normal). It owns the results of the last
// run and hands them to the data module's tables that the analysis pages show.
//
//   TStatisticsTab tab(*DM, op);
//   tab.Check(from, to, selection, LoginUser);        // or Select(...)
//   saveButton->setEnabled(tab.HasResults());
//
// Every command checks the operator's right where it runs (rights word 8: item 1 the run, item 2 the
// query, item 5 the save; the area itself for the commands that change check-ins or slots) and tells
// him when he lacks it. A failing step is reported, and the ribbon and BusyFlag are given back.
// One command at a time: while one is in progress (its question and progress window hand events on,
// and the dashboard or the instance socket can reach commands the windows disable) every other is
// refused with a message, so that none clears or changes the rows the running one works on.
#include "attendance/statistics/recorddisposal.h"
#include "attendance/statisticsrun.h"
#include "core/operatorinterface.h"

#include <QDate>
#include <QHash>
#include <memory>

struct TLoginUser;

enum class StatisticsResult {
    Done,        // ran to its end
    Stopped,     // the operator pressed Stop; the rows finished so far stay
    NothingToDo, // From after To, or nothing selected to handle
    NoEmployee,  // the selection holds no employee; he was told
    Refused,     // the operator lacks the right; he was told
    Busy,        // another command of the tab is in progress (a run, a query, a save ...); he was told
    Cancelled,   // the question was cancelled
    Failed,      // a step failed; he was told
};

class TStatisticsTab
{
public:
    TStatisticsTab(TDM &dm, OperatorInterface &op);

    // S_Check: the results of the period for the selection, computed from shifts and check-ins.
    StatisticsResult Check(const QDate &from, const QDate &to, const TEmployeeSelection &selection, const TLoginUser &user);
    // S_Select: the same tables rebuilt from saved results.
    StatisticsResult Select(const QDate &from, const QDate &to, const TEmployeeSelection &selection, const TLoginUser &user);
    // S_SaveResult: the results of the last run stored for the run's employees and period.
    StatisticsResult SaveResult(const TLoginUser &user);

    // The record page: plans marked on the rows of those running numbers, and carried out.
    StatisticsResult MarkRecords(const QList<int> &lshs, int action, const TLoginUser &user);
    StatisticsResult ApplyDisposals(const QList<int> &lshs, const TLoginUser &user);
    // The slot page: the slot of that running number made normal, after the question.
    StatisticsResult SetSlotNormal(int slotLsh, const TLoginUser &user);

    // Results of a finished or stopped run or query are there (the save, report and export commands).
    bool HasResults() const { return m_hasResults; }
    bool IsLongPeriod() const { return m_run.IsLongPeriod(); }
    const TAttendanceTables &Tables() const { return m_tables; }
    const TUClassRow *Slot(int lsh) const;
    // The leave classes' colours, read once at each run.
    const QHash<QString, int> &LeaveColours() const { return m_leaveColours; }
    // The verdict text of a normal record.
    QString NormalText() const { return m_texts.normal; }

private:
    enum class Command { Run, Query };
    StatisticsResult Compute(Command command, const QDate &from, const QDate &to, const TEmployeeSelection &selection,
                             const TLoginUser &user);
    bool Refuse(int bit, const TLoginUser &user);
    // True, after telling the operator, while another command of the tab is in progress.
    bool RefuseWhileBusy();
    // The run works on the data module's connection as it is now (opened after the tab was made).
    void UseProgramDatabase();
    void PublishRecords();
    void PublishSlotsAndTotals();

    TDM &m_dm;
    OperatorInterface &m_op;
    TAttendanceTables m_tables;
    TStatisticsRun m_run;
    TDisposalTexts m_texts;
    QHash<QString, int> m_leaveColours;
    bool m_hasResults = false;
    bool m_busy = false; // a command is in progress
};
