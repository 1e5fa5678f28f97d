/*
 * Runs the commands of the statistics page: computing or querying results, saving them, planning
 * and carrying out record changes, and setting a slot to normal. Each command first turns away a
 * second one while m_busy is set, then checks rights and preconditions, asks the operator, works
 * on the shared m_tables and reports through m_op. Check and Select fill the tables by way of
 * Compute; saving and record handling need the m_hasResults it leaves behind. Changed rows reach
 * the views only when they are published to the data module.
 */
#include "attendance/statistics/statisticstab.h"

#include "attendance/publish.h"
#include "attendance/statistics/analysisviews.h"
#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorrights.h"
#include "core/progress.h"

#include <QScopedValueRollback>
#include <QSqlError>
#include <exception>

namespace {

// The key is plain Latin-1, but the built-in text holds Chinese and must be read as UTF-8 to stay
// legible.
QString StatisticsText(const char *key, const char *text)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(text));
}

// Rights word 8: the statistics area and its items.
constexpr int StatisticsWord = 8;
constexpr int AreaBit = 0, RunBit = 1, QueryBit = 2, SaveBit = 5;

} // namespace

// The tab is made with the main window, before the start-up opens the database and before the language
// is loaded: the connection is taken when a command runs, the texts at each run.
TStatisticsTab::TStatisticsTab(TDM &dm, OperatorInterface &op)
    : m_dm(dm), m_op(op), m_run(QSqlDatabase(), DbKind::None, m_tables, &dm)
{
}

// Must come before m_run reads or writes the database, because the constructor gives it an empty
// connection of kind None. Compute and SaveResult call it each time, so a connection replaced in
// the data module is picked up.
void TStatisticsTab::UseProgramDatabase()
{
    m_run.UseDatabase(m_dm.database(), m_dm.kind());
}

// True means refused, with the operator already told; the caller only has to return.
bool TStatisticsTab::Refuse(int bit, const TLoginUser &user)
{
    if (HasPower(StatisticsWord, bit, user))
        return false;
    m_op.Inform(MsgBoxCaption, StatisticsText("Information14", "没有操作权限！"), InfoPicture::Failure);
    return true;
}

// Guards against re-entry: commands pump messages or show dialogs, during which another command
// can be clicked. It must be called before the caller sets m_busy, or the command would refuse
// itself.
bool TStatisticsTab::RefuseWhileBusy()
{
    if (!m_busy)
        return false;
    m_op.Inform(MsgBoxCaption, StatisticsText("StatisticsBusy", "考勤统计正在进行，请等它结束后再试。"), InfoPicture::Failure);
    return true;
}

// The pointer leads into MemUClass and holds only until that table is changed or refilled; it is
// null for an unknown number.
const TUClassRow *TStatisticsTab::Slot(int lsh) const
{
    for (const TUClassRow &slot : m_tables.MemUClass)
        if (slot.Lsh == lsh)
            return &slot;
    return nullptr;
}

StatisticsResult TStatisticsTab::Check(const QDate &from, const QDate &to, const TEmployeeSelection &selection,
                                       const TLoginUser &user)
{
    if (RefuseWhileBusy())
        return StatisticsResult::Busy;
    // Restores the flag on each way out, including the early returns and exceptions, so that no
    // path leaves the tab locked.
    const QScopedValueRollback busy(m_busy, true);
    if (Refuse(RunBit, user))
        return StatisticsResult::Refused;
    return Compute(Command::Run, from, to, selection, user);
}

StatisticsResult TStatisticsTab::Select(const QDate &from, const QDate &to, const TEmployeeSelection &selection,
                                        const TLoginUser &user)
{
    if (RefuseWhileBusy())
        return StatisticsResult::Busy;
    const QScopedValueRollback busy(m_busy, true);
    if (Refuse(QueryBit, user))
        return StatisticsResult::Refused;
    return Compute(Command::Query, from, to, selection, user);
}

// The common path of Check and Select, which have already checked the right and set m_busy; the
// command chooses the texts and the m_run method.
StatisticsResult TStatisticsTab::Compute(Command command, const QDate &from, const QDate &to, const TEmployeeSelection &selection,
                                         const TLoginUser &)
{
    // A single day is allowed: from may equal to.
    if (!from.isValid() || !to.isValid() || from > to)
        return StatisticsResult::NothingToDo;
    const bool run = command == Command::Run;
    const QString question = run ? StatisticsText("AskStatAtt", "确定要进行考勤统计分析吗？")
                                 : StatisticsText("AskSearchResult", "确定要查询考勤统计结果吗？");
    if (!m_op.Confirm(SureBoxCaption, question))
        return StatisticsResult::Cancelled;

    const QString title = run ? StatisticsText("StatAtt", "考勤统计分析") : StatisticsText("SearchResult", "考勤结果查询");
    const QString firstLabel = StatisticsText("StatAttProcess1", "正在进行考勤统计分析，请稍等……");
    const QString employeeLabel = StatisticsText("StatAttProcess2", "正在审核员工 %s 的考勤数据……");
    // The progress window opens with the first employee, so that an empty selection is told without it.
    bool begun = false;
    const auto progress = [&](int done, int total, const TEmployee &emp) {
        if (!begun) {
            begun = true;
            m_op.BeginProgress(title, total);
            m_op.ProgressLabel(firstLabel);
            m_op.ProgressLine(StampedLine(firstLabel));
        }
        if (!m_op.KeepGoing())
            return false;
        m_op.ProgressLabel(FormatText(employeeLabel, {emp.Name + QLatin1Char('(') + emp.Userid + QLatin1Char(')')}));
        // done counts the employees already finished, so the first of three shows as 1 of 3.
        m_op.SetProgress(done + 1, total);
        return true;
    };

    // Cleared before the work and given back only for outcomes that left the tables alone. A
    // failed run thus leaves nothing that SaveResult or the record commands would accept.
    const bool hadResults = m_hasResults;
    m_hasResults = false;
    // The plans and verdicts of the run are in the language of the run.
    m_texts = TDisposalTexts::FromLanguage();
    const int first = DayNumber(from), last = DayNumber(to);
    UseProgramDatabase();
    TStatisticsRun::Outcome outcome = TStatisticsRun::Outcome::Failed;
    QString failure;
    // An exception leaves the outcome at Failed and so takes the same clean-up path as a reported
    // failure; its text is preferred to the database's last error.
    try {
        outcome = run ? m_run.Run(first, last, selection, progress) : m_run.QuerySaved(first, last, selection, progress);
    } catch (const std::exception &e) {
        failure = QString::fromLocal8Bit(e.what());
    }

    if (outcome == TStatisticsRun::Outcome::NoEmployee || outcome == TStatisticsRun::Outcome::NothingToDo)
        m_hasResults = hadResults; // nothing was changed
    if (outcome == TStatisticsRun::Outcome::NoEmployee) {
        m_op.Inform(MsgBoxCaption, run ? StatisticsText("NoUser", "选择的部门没有员工，请重新选择！")
                                       : StatisticsText("NoUser", "选择的部门没有员工"));
        return StatisticsResult::NoEmployee;
    }
    if (outcome == TStatisticsRun::Outcome::NothingToDo)
        return StatisticsResult::NothingToDo;
    // No employee was reported, so the window is still closed; it is opened here because the
    // endings below all call EndProgress.
    if (!begun)
        m_op.BeginProgress(title, 0);

    if (outcome == TStatisticsRun::Outcome::Failed) {
        // Half-made results are not kept: nothing of them may be saved over the stored ones.
        m_tables.ClearResults();
        PublishResults(m_tables, m_dm);
        m_op.EndProgress(StatisticsText("CommProcess3", "考勤统计分析被终止！ "));
        m_op.Inform(MsgBoxCaption, failure.isEmpty() ? m_dm.database().lastError().text() : failure, InfoPicture::Failure);
        return StatisticsResult::Failed;
    }
    m_leaveColours = ReadLeaveClassColours(m_dm);
    m_hasResults = true;
    // A cleared BusyFlag counts as a stop even if the run reports completion. A stopped run keeps
    // its results, and m_hasResults lets them be marked and saved.
    const bool stopped = outcome == TStatisticsRun::Outcome::Stopped || !BusyFlag;
    const QString finished = stopped ? StatisticsText("CommProcess3", "考勤统计分析被终止！ ")
                             : run   ? StatisticsText("StatAttProcess3", "考勤统计分析完成！ ")
                                     : StatisticsText("SearchResultOK", "考勤结果查询完成！ ");
    m_op.ProgressLabel(finished);
    m_op.EndProgress(finished);
    return stopped ? StatisticsResult::Stopped : StatisticsResult::Done;
}

StatisticsResult TStatisticsTab::SaveResult(const TLoginUser &user)
{
    if (RefuseWhileBusy())
        return StatisticsResult::Busy;
    const QScopedValueRollback busy(m_busy, true);
    if (Refuse(SaveBit, user))
        return StatisticsResult::Refused;
    if (!m_hasResults)
        return StatisticsResult::NothingToDo;
    if (!m_op.Confirm(SureBoxCaption, StatisticsText("AskSaveResult", "确定要保存当前的考勤统计结果吗？")))
        return StatisticsResult::Cancelled;

    const QString title = StatisticsText("SaveResult", "保存考勤统计结果");
    const int records = int(m_tables.MemRecord2.size()), slotRows = int(m_tables.MemUClass.size());
    const int total = records + slotRows + int(m_tables.MemAbnor.size());
    // The progress window keeps the ribbon disabled while the rows are written.
    m_op.BeginProgress(title, total);
    m_op.ProgressLine(StampedLine(title + QStringLiteral("...")));
    m_op.ProgressLabel(StatisticsText("SaveResultProcess1", "正在保存记录表，请稍等……"));
    int done = 0;
    // Counts the calls to know which table is being written, which relies on one call per row in
    // the order records, slots, exceptions. With 100 records and 40 slots, the label changes at
    // the calls where done is 100 and 140.
    const auto keepGoing = [&] {
        if (!m_op.KeepGoing())
            return false;
        if (done == records)
            m_op.ProgressLabel(StatisticsText("SaveResultProcess2", "正在保存班次表，请稍等……"));
        else if (done == records + slotRows)
            m_op.ProgressLabel(StatisticsText("SaveResultProcess3", "正在保存异常表，请稍等……"));
        m_op.SetProgress(++done, total);
        return true;
    };
    QString error;
    SaveOutcome outcome = SaveOutcome::Failed;
    UseProgramDatabase();
    // As in Compute, an exception leaves the outcome at Failed, with its text as the error shown.
    try {
        outcome = m_run.Save(keepGoing, &error, user.ID);
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    QString text;
    switch (outcome) {
    case SaveOutcome::Saved: text = StatisticsText("SaveResultProcess4", "保存考勤统计结果完成！"); break;
    case SaveOutcome::Stopped: text = StatisticsText("CommProcess3", "保存考勤统计结果被终止！"); break;
    case SaveOutcome::Failed: text = error; break;
    }
    // The views show every row again, as the rows written were all of them.
    m_dm.MemRecord2.clearFilter();
    m_dm.MemUClass.clearFilter();
    m_dm.MemAbnor.clearFilter();
    m_op.ProgressLabel(text);
    // With no rows at all the total is 0; the minimum of 1 makes the bar end at 1 of 1, that is,
    // full.
    m_op.SetProgress(std::max(total, 1), std::max(total, 1));
    m_op.EndProgress(text);
    if (outcome == SaveOutcome::Failed) {
        m_op.Inform(MsgBoxCaption, error, InfoPicture::Failure);
        return StatisticsResult::Failed;
    }
    return outcome == SaveOutcome::Saved ? StatisticsResult::Done : StatisticsResult::Stopped;
}

StatisticsResult TStatisticsTab::MarkRecords(const QList<int> &lshs, int action, const TLoginUser &user)
{
    if (RefuseWhileBusy())
        return StatisticsResult::Busy;
    const QScopedValueRollback busy(m_busy, true);
    if (lshs.isEmpty() || !m_hasResults)
        return StatisticsResult::NothingToDo;
    if (Refuse(AreaBit, user))
        return StatisticsResult::Refused;
    const QString question =
        FormatText(StatisticsText("Information9", "你选择了 %d 条记录，\n确定要继续吗？"), {QString::number(lshs.size())});
    if (!m_op.Confirm(SureBoxCaption, question))
        return StatisticsResult::Cancelled;
    // An unknown action or numbers without a row change nothing, so the view is not reloaded and
    // keeps its filter; the result is still Done.
    if (MarkRecordDisposal(m_tables.MemRecord2, lshs, action, StatusTexts, m_texts) > 0)
        PublishRecords();
    return StatisticsResult::Done;
}

StatisticsResult TStatisticsTab::ApplyDisposals(const QList<int> &lshs, const TLoginUser &user)
{
    if (RefuseWhileBusy())
        return StatisticsResult::Busy;
    const QScopedValueRollback busy(m_busy, true);
    if (lshs.isEmpty() || !m_hasResults)
        return StatisticsResult::NothingToDo;
    if (Refuse(AreaBit, user))
        return StatisticsResult::Refused;
    const QString question =
        FormatText(StatisticsText("Information9", "你选择了 %d 条记录，\n确定要继续吗？"), {QString::number(lshs.size())});
    if (!m_op.Confirm(SureBoxCaption, question))
        return StatisticsResult::Cancelled;
    m_op.SetBusy(true);
    // Messages are pumped before each row to keep the window responsive. Commands clicked
    // meanwhile are refused by m_busy, which keeps MemRecord2 from being changed under the loop.
    // The callback always answers true, so this command cannot be stopped halfway.
    const TDisposalOutcome outcome = ApplyRecordDisposals(m_dm, m_tables.MemRecord2, lshs, StatusTexts, m_texts, user.Name, [] {
        ProcessMessages();
        return true;
    });
    m_op.SetBusy(false);
    // Published even after an error, because the rows before the failing one are already changed
    // or removed.
    PublishRecords();
    if (!outcome.error.isEmpty()) {
        m_op.Inform(MsgBoxCaption, outcome.error, InfoPicture::Failure);
        return StatisticsResult::Failed;
    }
    return StatisticsResult::Done;
}

StatisticsResult TStatisticsTab::SetSlotNormal(int slotLsh, const TLoginUser &user)
{
    if (RefuseWhileBusy())
        return StatisticsResult::Busy;
    const QScopedValueRollback busy(m_busy, true);
    const TUClassRow *slot = Slot(slotLsh);
    // Also covers an unknown number, for which slot is null. Tested before the rights and the
    // question, so the operator is not asked about a slot that cannot be changed.
    if (!CanSetSlotNormal(1, slot))
        return StatisticsResult::NothingToDo;
    if (Refuse(AreaBit, user))
        return StatisticsResult::Refused;
    if (!m_op.Confirm(SureBoxCaption,
                      TranslateText(QStringLiteral("Message"), QStringLiteral("Information6"), QStringLiteral("Sure?"))))
        return StatisticsResult::Cancelled;
    // Takes the number rather than the pointer found above, so nothing depends on the slot's
    // address after the dialog.
    if (!m_run.SetSlotNormal(slotLsh))
        return StatisticsResult::NothingToDo;
    // The totals are reloaded together with the slots so that both views show the state after the
    // change; the record view is left as it is.
    PublishSlotsAndTotals();
    return StatisticsResult::Done;
}

// The data module's table is loaded anew from the changed rows; its filter is the page's to set again.
void TStatisticsTab::PublishRecords()
{
    PublishRecordRows(m_tables, m_dm);
}

void TStatisticsTab::PublishSlotsAndTotals()
{
    PublishSlotRows(m_tables, m_dm);
    PublishStatRows(m_tables, m_dm);
}
