/*
 * Lists employees for scheduling, edits the shift periods and automatic time slots of one focused
 * employee, and copies that schedule to a selection of employees. The searches build a condition
 * and share one list query. In the editor, adding and deleting write at once, while Save stores
 * the mode and replaces the other employees' rows from the focused employee's stored rows. The
 * view part lays out a grid by day and fills it through the attendance engine, so the layout must
 * come first and use the same start date.
 */
#include "settings/employeescheduling.h"
#include "settings/shifts.h"

#include "attendance/engine.h"
#include "attendance/store.h"
#include "attendance/timetext.h"
#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/db/records.h"
#include "core/db/sqldialect.h"
#include "core/datehelpers.h"
#include "core/language.h"
#include "core/progress.h"

namespace {

const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// Every list of the tab has these columns and this order; `where` holds only bound values and ids
// built from parsed integers.
bool OpenEmployeeList(TDM &dm, const QString &where, const QVariantMap &values, QVector<TScheduledEmployee> &rows)
{
    // Emptied before the query, so after a failure the caller holds no rows from an earlier
    // search.
    rows.clear();
    TQuery q(&dm);
    // The left join keeps employees whose Deptid has no row in Dept. The final a.Userid settles
    // the order where the numeric ordering gives equal places.
    if (!OpenQuery(q,
                   QStringLiteral("select a.Userid, a.UserCode, a.Name, a.Deptid, a.ClassFlag, a.Isrest, b.DeptName "
                                  "from Userinfo a left join Dept b on a.Deptid = b.Deptid where %1 order by %2, a.Userid")
                       .arg(where, NumericIdOrder(dm.kind(), QStringLiteral("a.Userid"))),
                   values))
        return false;
    for (q.first(); !q.eof(); q.next()) {
        const auto field = [&q](const char *name) { return q.fieldByName(QString::fromLatin1(name)); };
        rows.push_back({field("Userid").asString().trimmed(), field("UserCode").asString(), field("Name").asString(),
                        field("Deptid").asInteger(), field("ClassFlag").asInteger(), field("Isrest").asBoolean(),
                        field("DeptName").asString()});
    }
    return true;
}

} // namespace

QString ScheduleModeText(int classFlag)
{
    switch (classFlag) {
    case 0: return ResourceText("ScheduleType1", "不排班");
    case 1: return ResourceText("ScheduleType2", "正常排班");
    case 2: return ResourceText("ScheduleType3", "智能排班");
    // An unknown flag is shown as its number, so 7 appears as "7" and is not taken for one of the
    // three modes.
    default: return QString::number(classFlag);
    }
}

namespace {
// The search within `where` (ids and bound values only).
bool SearchEmployeesWhere(TDM &dm, QString where, const QString &userCode, const QString &name, QVector<TScheduledEmployee> &rows)
{
    // Each filled box adds one exact comparison with a bound value, and an empty box adds none.
    // Since the additions begin with " and", the incoming condition must not be empty: code 17
    // without a name gives "1 = 1 and a.UserCode = :code".
    QVariantMap values;
    if (!userCode.isEmpty()) {
        where += QStringLiteral(" and a.UserCode = :code");
        values.insert(QStringLiteral("code"), userCode);
    }
    if (!name.isEmpty()) {
        where += QStringLiteral(" and a.Name = :name");
        values.insert(QStringLiteral("name"), name);
    }
    return OpenEmployeeList(dm, where, values, rows);
}
} // namespace

bool SearchScheduledEmployees(TDM &dm, const QString &userCode, const QString &name, QVector<TScheduledEmployee> &rows,
                              const TLoginUser &user)
{
    // The ids go into the SQL text itself and not through a bound value, so the list is first
    // parsed into integers and then written out again.
    return SearchEmployeesWhere(dm, QStringLiteral("a.Deptid in (%1)").arg(SqlIdList(ParseIdList(user.DeptS))), userCode, name,
                                rows);
}

bool SearchAllScheduledEmployees(TDM &dm, const QString &userCode, const QString &name, QVector<TScheduledEmployee> &rows)
{
    // A condition that holds for every row, there so that the search can append its " and" parts.
    return SearchEmployeesWhere(dm, QStringLiteral("1 = 1"), userCode, name, rows);
}

bool ScheduledEmployeesOfDepartments(TDM &dm, const QString &selectedIds, QVector<TScheduledEmployee> &rows)
{
    return OpenEmployeeList(dm, QStringLiteral("a.Deptid in (%1)").arg(SqlIdList(ParseIdList(selectedIds))), {}, rows);
}

bool MayOpenScheduleDialog(int selectedCount, OperatorInterface &op)
{
    if (selectedCount > 0)
        return true;
    op.Inform(MsgBoxCaption, ResourceText("SelectShift", "请先选择要进行排班的人员！"), InfoPicture::Information);
    return false;
}

TEmployeeScheduleEditor::TEmployeeScheduleEditor(TDM &dm, OperatorInterface &op, const TScheduledEmployee &focused,
                                                 const TLoginUser &user)
    : m_dm(dm), m_op(op), m_focused(focused), m_user(user)
{
}

TScheduleDialogPage TEmployeeScheduleEditor::Show(const QDate &today)
{
    TScheduleDialogPage page;
    // The proposed period runs from the first of the current month to the end of the year: opened
    // on 15 May, it offers 1 May to 31 December.
    page.firstDate = QDate(today.year(), today.month(), 1);
    page.lastDate = QDate(today.year(), 12, 31);
    TQuery q(&m_dm);
    // A list whose query fails stays empty, and the rest of the page is still filled.
    if (OpenQuery(q, QStringLiteral("select Schname from Schedule order by Schid"), {}))
        for (q.first(); !q.eof(); q.next())
            page.shiftNames << q.fieldByName(QStringLiteral("Schname")).asString();
    if (OpenQuery(q, QStringLiteral("select Timename from TimeTable order by Timeid"), {}))
        for (q.first(); !q.eof(); q.next())
            page.slotNames << q.fieldByName(QStringLiteral("Timename")).asString();
    // Flags other than 0 and 1 open the page on automatic slots, so 2 does, and so would an
    // unknown value such as 7, although ScheduleModeText shows that one as a number.
    page.mode = m_focused.classFlag == 0   ? TScheduleMode::None
                : m_focused.classFlag == 1 ? TScheduleMode::Shifts
                                           : TScheduleMode::AutoSlots;
    page.assignments = Assignments();
    page.autoSlots = AutoSlots();
    return page;
}

QVector<TShiftAssignmentRow> TEmployeeScheduleEditor::Assignments()
{
    QVector<TShiftAssignmentRow> rows;
    TQuery q(&m_dm);
    // The dates stay text as read, because DeleteAssignment finds the row by them and copyTo
    // writes them on to other employees. The left join keeps a period whose shift is no longer in
    // Schedule, so it can still be seen and deleted.
    if (OpenQuery(q,
                  QStringLiteral("select u.Schid, s.Schname, u.BeginDate, u.EndDate from Usershift u "
                                 "left join Schedule s on u.Schid = s.Schid where u.userid = :id order by u.BeginDate, u.Schid"),
                  {{"id", m_focused.userid}}))
        for (q.first(); !q.eof(); q.next())
            rows.push_back(
                {q.fieldByName(QStringLiteral("Schid")).asInteger(), q.fieldByName(QStringLiteral("Schname")).asString(),
                 q.fieldByName(QStringLiteral("BeginDate")).asString(), q.fieldByName(QStringLiteral("EndDate")).asString()});
    return rows;
}

QVector<TAutoSlotRow> TEmployeeScheduleEditor::AutoSlots()
{
    QVector<TAutoSlotRow> rows;
    TQuery q(&m_dm);
    // Lsh identifies the row for DeleteAutoSlot, while Timeid is what copyTo carries to other
    // employees.
    if (OpenQuery(q,
                  QStringLiteral("select a.Lsh, a.Timeid, t.Timename, t.Intime, t.Outtime from UserAutoClass a "
                                 "left join TimeTable t on a.Timeid = t.Timeid where a.userid = :id order by a.Lsh"),
                  {{"id", m_focused.userid}}))
        for (q.first(); !q.eof(); q.next())
            rows.push_back({q.fieldByName(QStringLiteral("Lsh")).asInteger(), q.fieldByName(QStringLiteral("Timeid")).asInteger(),
                            q.fieldByName(QStringLiteral("Timename")).asString(),
                            q.fieldByName(QStringLiteral("Intime")).asString(),
                            q.fieldByName(QStringLiteral("Outtime")).asString()});
    return rows;
}

namespace {
// The statement and values of one row for an employee, run when no such row exists yet.
TActionOutcome InsertOnce(TDM &dm, const QString &existing, const QString &insert, const QVariantMap &values)
{
    // The same values are bound to both statements, so the query and the insert have to use the
    // same placeholders. Nothing means the row was already there, which callers can tell apart
    // from Failed.
    TQuery q(&dm);
    if (!OpenQuery(q, existing, values))
        return TActionOutcome::Failed;
    if (!q.isEmpty())
        return TActionOutcome::Nothing;
    return RunStatement(dm, insert, values) ? TActionOutcome::Done : TActionOutcome::Failed;
}
} // namespace

TActionOutcome TEmployeeScheduleEditor::AddAssignment(const QString &shiftName, const QDate &from, const QDate &to)
{
    // Missing input is sorted out before the right is checked, so an incomplete entry gives
    // Nothing and not Refused.
    if (shiftName.isEmpty() || m_focused.userid.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op))
        return TActionOutcome::Refused;
    // Stays 0 when the lookup succeeds without finding the name; that gives Nothing, while a
    // failed lookup gives Failed.
    int schid = 0;
    if (!ShiftIdByName(m_dm, shiftName, schid))
        return TActionOutcome::Failed;
    if (schid == 0)
        return TActionOutcome::Nothing;
    const QVariantMap values{
        {"id", m_focused.userid}, {"schid", schid}, {"b", from.toString(DateFormat)}, {"e", to.toString(DateFormat)}};
    // A row counts as existing only when employee, shift and both dates agree. The same shift from
    // 1 to 30 June is therefore stored beside one from 1 to 15 June.
    return InsertOnce(m_dm,
                      QStringLiteral("select Schid from Usershift where userid = :id and Schid = :schid and BeginDate = :b "
                                     "and EndDate = :e"),
                      QStringLiteral("insert into Usershift (userid, Schid, BeginDate, EndDate) values (:id, :schid, :b, :e)"),
                      values);
}

TActionOutcome TEmployeeScheduleEditor::DeleteAssignment(const TShiftAssignmentRow &row)
{
    if (m_focused.userid.isEmpty() || row.beginDate.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op))
        return TActionOutcome::Refused;
    // The row is addressed by its four values, since Assignments reads no row number for a period.
    return RunStatement(
               m_dm,
               QStringLiteral("delete from Usershift where userid = :id and Schid = :schid and BeginDate = :b and EndDate = :e"),
               {{"id", m_focused.userid}, {"schid", row.schid}, {"b", row.beginDate}, {"e", row.endDate}})
               ? TActionOutcome::Done
               : TActionOutcome::Failed;
}

TActionOutcome TEmployeeScheduleEditor::AddAutoSlot(const QString &slotName)
{
    if (slotName.isEmpty() || m_focused.userid.isEmpty())
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op))
        return TActionOutcome::Refused;
    TTimeSlotNames names(m_dm);
    // As with shifts, 0 after a successful lookup means that no slot has this name.
    int timeid = 0;
    if (!names.Find(slotName, timeid))
        return TActionOutcome::Failed;
    if (timeid == 0)
        return TActionOutcome::Nothing;
    // The times of the slot are not copied; AutoSlots joins them from TimeTable on each read, so a
    // changed slot shows its new times.
    return InsertOnce(m_dm, QStringLiteral("select Lsh from UserAutoClass where userid = :id and Timeid = :timeid"),
                      QStringLiteral("insert into UserAutoClass (userid, Timeid) values (:id, :timeid)"),
                      {{"id", m_focused.userid}, {"timeid", timeid}});
}

TActionOutcome TEmployeeScheduleEditor::DeleteAutoSlot(int lsh)
{
    // Lsh 0 stands for no row.
    if (lsh == 0)
        return TActionOutcome::Nothing;
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op))
        return TActionOutcome::Refused;
    // The employee's id is part of the condition, so an Lsh belonging to someone else deletes
    // nothing.
    return RunStatement(m_dm, QStringLiteral("delete from UserAutoClass where Lsh = :lsh and userid = :id"),
                        {{"lsh", lsh}, {"id", m_focused.userid}})
               ? TActionOutcome::Done
               : TActionOutcome::Failed;
}

// Stores the mode and schedule of one employee in a transaction of its own. Each failing step
// returns before the commit, so Save can count this employee as failed and go on with the next,
// keeping those already committed.
bool TEmployeeScheduleEditor::copyTo(const QString &userid, TScheduleMode mode, const QVector<TShiftAssignmentRow> &assignments,
                                     const QVector<TAutoSlotRow> &slotRows, QString *error)
{
    TSettingsTransaction transaction(m_dm);
    const QVariantMap id{{"id", userid}};
    if (!transaction.begin()
        || !RunStatement(m_dm, QStringLiteral("update Userinfo set ClassFlag = :flag where Userid = :id"),
                         {{"flag", int(mode)}, {"id", userid}}, error))
        return false;
    // The focused employee is the source of the copy and his rows are already stored, so he gets
    // the new ClassFlag alone. With mode None no schedule rows are touched for anyone.
    if (userid != m_focused.userid && mode == TScheduleMode::Shifts) {
        // The target's periods are replaced, not merged: with three of his own and two in the
        // source, he ends with two. His automatic slots stay in their table, as the other branch
        // does not run.
        if (!RunStatement(m_dm, QStringLiteral("delete from Usershift where userid = :id"), id, error))
            return false;
        for (const TShiftAssignmentRow &a : assignments)
            if (!RunStatement(
                    m_dm,
                    QStringLiteral("insert into Usershift (userid, Schid, BeginDate, EndDate) values (:id, :schid, :b, :e)"),
                    {{"id", userid}, {"schid", a.schid}, {"b", a.beginDate}, {"e", a.endDate}}, error))
                return false;
    } else if (userid != m_focused.userid && mode == TScheduleMode::AutoSlots) {
        if (!RunStatement(m_dm, QStringLiteral("delete from UserAutoClass where userid = :id"), id, error))
            return false;
        // Lsh is left out of the insert, because the source's number belongs to the source's row.
        for (const TAutoSlotRow &s : slotRows)
            if (!RunStatement(m_dm, QStringLiteral("insert into UserAutoClass (userid, Timeid) values (:id, :timeid)"),
                              {{"id", userid}, {"timeid", s.timeid}}, error))
                return false;
    }
    return transaction.commit(error);
}

TScheduleCopyResult TEmployeeScheduleEditor::Save(TScheduleMode mode, const QStringList &selectedUserids)
{
    TScheduleCopyResult result;
    // With nobody selected the call ends before the right is checked and before any progress is
    // shown.
    if (selectedUserids.isEmpty())
        return result;
    if (!MayRunSchedulingAction(TSchedulingTab::Employees, m_user, m_op)) {
        result.outcome = TActionOutcome::Refused;
        return result;
    }
    // Read once before the loop, so each selected employee receives the same schedule, wherever
    // the focused one stands in the selection.
    const QVector<TShiftAssignmentRow> assignments = Assignments();
    const QVector<TAutoSlotRow> slotRows = AutoSlots();
    const QString title = ResourceText("Information7", "员工排班");
    m_op.BeginProgress(title, int(selectedUserids.size()));
    m_op.ProgressLabel(title);
    m_op.ProgressLine(StampedLine(title + QStringLiteral("...")));
    for (const QString &userid : selectedUserids) {
        // Asked between employees, never within one, so a stop leaves no employee half copied.
        // Those stored before the stop keep their new schedule.
        if (!m_op.KeepGoing()) {
            result.stopped = true;
            break;
        }
        // Declared inside the loop so that a message cannot carry over from an earlier employee.
        QString error;
        if (copyTo(userid, mode, assignments, slotRows, &error)) {
            ++result.stored;
        } else {
            ++result.failed;
            m_op.ProgressLine(
                StampedLine(userid + QStringLiteral(": ") + FormatText(ResourceText("SaveDataError", "保存失败：%s"), {error})));
        }
        // Steps for failures as well, so the gauge reaches the total given to BeginProgress when
        // the loop runs to its end.
        m_op.StepProgress();
    }
    // Here a stop outranks failures, but in the outcome below failures outrank a stop. With five
    // selected, two stored, one failed and then a stop, the text says cancelled while the outcome
    // is Failed. A stop without failures gives Nothing even if some were stored, so callers need
    // result.stopped and result.stored as well.
    const QString end = result.stopped       ? ResourceText("CommProcess3", "保存员工排班记录被取消！")
                        : result.failed == 0 ? ResourceText("Information8", "保存员工排班记录完成！")
                                             : FormatText(ResourceText("ScheduleCopyFailed", "%d 名员工的排班记录未能保存！"),
                                                          {QString::number(result.failed)});
    m_op.ProgressLabel(end);
    m_op.EndProgress(end);
    result.outcome = result.failed > 0 ? TActionOutcome::Failed : result.stopped ? TActionOutcome::Nothing : TActionOutcome::Done;
    return result;
}

bool LayOutScheduleView(const QDate &from, const QDate &to, TSlotGrid &grid)
{
    if (!from.isValid() || !to.isValid() || from > to)
        return false;
    QStringList labels;
    // Both ends are included, so 1 to 31 May gives 31 labels, the first of them for the start
    // date.
    for (QDate d = from; d <= to; d = d.addDays(1))
        labels << d.toString(QStringLiteral("MM-dd")) + QLatin1Char(' ') + WeekdayName(d);
    grid.SetLabels(labels);
    return true;
}

void PutScheduleCell(TSlotGrid &grid, const QString &name, int row)
{
    grid.Place(row, name);
}

bool ShowUserSchedule(TDM &dm, const TScheduledEmployee *focused, int selectedCount, const QDate &from, const QDate &to,
                      TSlotGrid &grid)
{
    // Returns false with the grid untouched when there is no single employee or no valid period to
    // show.
    if (selectedCount > 1 || !focused || !from.isValid() || !to.isValid() || from > to)
        return false;
    grid.ClearSlots();
    // The grid has been cleared by now, so an employee without assigned shifts gets an empty view
    // and true, not the slots of the one shown before.
    if (focused->classFlag != int(TScheduleMode::Shifts) || focused->userid.isEmpty())
        return true;

    // Days are handled as consecutive numbers from here on, which lets a grid row be turned into a
    // day by addition.
    const int first = DayNumber(from), last = DayNumber(to);
    TEmployee employee;
    employee.SetId(focused->userid);
    employee.UserCode = focused->userCode;
    employee.Name = focused->name;
    employee.Isrest = focused->isRest;
    employee.ClassFlag = focused->classFlag;
    TEmployeeSelection selection;
    selection.userid = focused->userid;
    // The list passed in holds this one employee, and the first entry of the result is used as his
    // data below.
    const std::vector<TEmployeeData> data = LoadEmployeeData(dm.database(), dm.kind(), {employee}, selection, first, last);
    const TReferenceData reference = LoadReferenceData(dm.database());
    const TAttendanceTexts texts;
    TAttendanceTables tables;
    // The engine writes its results into tables, so MemClass can be read only after the expansion
    // below.
    TAttendanceEngine engine(BasePar, StatRules, StatusTexts, reference, texts, tables);
    engine.ExpandUserShiftsToClassView(employee, data.front().Assignments, data.front().TempShifts, focused->isRest, first, last);

    // Grid rows count from 1, hence the -1: if the first day has number 100, row 1 is day 100 and
    // row 3 is day 102. A day with several slots places each of them in the same row, in the order
    // of MemClass.
    for (int row = 1; row <= grid.DayRows(); ++row) {
        // Slots are matched by the day's text, so DayText has to give the same form as UDate.
        const QString day = DayText(first + row - 1);
        for (const TClassViewRow &slot : tables.MemClass)
            if (slot.UDate == day)
                PutScheduleCell(grid, slot.TimeName, row);
    }
    return true;
}
