/*
 * Lets the operator define time slots and shifts and give them to employees. Time slots pass
 * straight to m_timeSlots; a shift is edited in shift and its grid, and saveShift writes it to
 * Schedule and SchTime in one transaction. The assignment buttons go through forSelected, which
 * runs one function per selected employee inside a transaction and then rereads the lists of the
 * shown employee. Those lists are filled by pbShow, and the buttons that delete from them do
 * nothing until listsOpen is set. csh must come before inReturn, which answers through psr.
 */
#include "settings/wizard/schedulingstep.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/login/pageaction.h"

#include <algorithm>

namespace {

// C_AddClick gives both dates in this one text form to its duplicate check and to its insert, so
// that the two compare alike.
const QString DateFormat = QStringLiteral("yyyy-MM-dd");

// Nobody can be logged in while the wizard runs: the set-up itself holds the rights of the three
// scheduling tabs (area and items 1 to 3 of rights word 2).
const TLoginUser &WizardSchedulingUser()
{
    // Built on the first call and kept until the program ends, so the reference handed to the slot
    // and shift members stays valid.
    static const TLoginUser user = [] {
        TLoginUser u;
        // Bit 0 stands for the area, and each tab's enum value is the number of its own bit.
        u.Power[2] = 1 | (1 << int(TSchedulingTab::TimeSlots)) | (1 << int(TSchedulingTab::Shifts))
                     | (1 << int(TSchedulingTab::Employees));
        return u;
    }();
    return user;
}

// The names come in the order of the query. A query that fails gives the same empty list as a
// table without rows, so callers cannot tell the two apart.
QStringList FirstColumn(TDM &dm, const QString &sql)
{
    QStringList names;
    TQuery q(&dm);
    if (OpenQuery(q, sql, {}))
        for (q.first(); !q.eof(); q.next())
            names << q.field(0).asString();
    return names;
}

} // namespace

TFrmPBset::TFrmPBset(TDM &dm, OperatorInterface &op, const TWizardContext &context)
    : m_dm(dm), m_op(op), m_context(context),
      m_timeSlots(dm, op, WizardSchedulingUser(), TTimeSlotVoice{context.WizardCaption, true}),
      m_shifts(dm, op, WizardSchedulingUser(), context.WizardCaption)
{
    // A new shift starts as one cycle of one week. Both values must be set before B_dwChange,
    // which rebuilds the days of the cycle from shift.
    shift.units = CycleWeeks;
    shift.cycles = 1;
    B_dwChange();
}

void TFrmPBset::inReturn()
{
    ++m_entries;
    B_dwChange();
    reTree();
    psr->canNext = true;
}

bool TFrmPBset::CheckInputTimeInfo(const TTimeSlotEditors &editors, TTimeSlotField *failed)
{
    return CheckTimeSlotInput(editors, m_op, failed, m_context.WizardCaption, true);
}

TActionOutcome TFrmPBset::btnTime_AddClick(const TTimeSlotEditors &editors, TTimeSlotField *failed, int *newId)
{
    return m_timeSlots.Add(editors, failed, newId);
}

TActionOutcome TFrmPBset::btnTime_EditClick(int timeid, const TTimeSlotEditors &editors, TTimeSlotField *failed)
{
    // An id of 0 means that no slot is chosen and becomes an empty list, not a list holding 0.
    return m_timeSlots.Change(timeid == 0 ? QList<int>{} : QList<int>{timeid}, editors, failed);
}

TActionOutcome TFrmPBset::btnTime_DelClick(int timeid)
{
    return m_timeSlots.Delete(timeid);
}

void TFrmPBset::B_dwChange()
{
    RebuildCycleDays(shift);
}

QStringList TFrmPBset::GridHeadings()
{
    // The empty first heading stands above the day names, so heading 1 belongs to grid column 1
    // and the numbering needs no offset.
    QStringList headings{QString()};
    for (int column = 1; column <= SlotsPerDay; ++column)
        headings << MessageSectionText("Msg229", "时间段") + QString::number(column);
    return headings;
}

QStringList TFrmPBset::pm1SlotNames() const
{
    return FirstColumn(m_dm, QStringLiteral("select Timename from TimeTable order by Timeid"));
}

// Puts one slot name into the cells of the marked range, clipped to the day rows and slot columns
// so that row 0 and column 0 stay untouched. A day takes a name once: with columns 1 to 3 of an
// empty row marked, column 1 gets it, and columns 2 and 3 are passed over because column 1 now
// holds it. Without that test PBClassTime, which inserts once per filled cell, would store the
// slot repeatedly for the day.
void TFrmPBset::B_AddClick(const QString &name, const TGridRange &range)
{
    if (name.isEmpty())
        return;
    for (int row = std::max(1, range.top); row <= std::min(range.bottom, shift.grid.DayRows()); ++row)
        for (int column = std::max(1, range.left); column <= std::min(range.right, SlotsPerDay); ++column) {
            bool elsewhere = false;
            for (int other = 1; other <= SlotsPerDay; ++other)
                elsewhere = elsewhere || (other != column && shift.grid.Cell(row, other) == name);
            if (!elsewhere)
                shift.grid.SetCell(row, column, name);
        }
}

// Clipped like B_AddClick. Only the grid in memory changes; SchTime follows when the shift is
// saved.
void TFrmPBset::B_DelClick(const TGridRange &range)
{
    for (int row = std::max(1, range.top); row <= std::min(range.bottom, shift.grid.DayRows()); ++row)
        for (int column = std::max(1, range.left); column <= std::min(range.right, SlotsPerDay); ++column)
            shift.grid.SetCell(row, column, QString());
}

TActionOutcome TFrmPBset::Shift_AddClick(int *newId)
{
    return saveShift(0, newId);
}

TActionOutcome TFrmPBset::Shift_EditClick(int schid)
{
    // saveShift takes 0 for a new shift, so without this test an edit with nothing chosen would go
    // on as an add.
    if (schid == 0)
        return TActionOutcome::Nothing;
    return saveShift(schid, nullptr);
}

TActionOutcome TFrmPBset::Shift_DelClick(int schid)
{
    return m_shifts.Delete(schid);
}

TActionOutcome TFrmPBset::saveShift(int schid, int *newId)
{
    if (shift.name.isEmpty())
        return TActionOutcome::Nothing;
    if (!CheckShiftInput(shift, m_op, m_context.WizardCaption))
        return TActionOutcome::Refused;
    // The Schedule row, the default mark and the SchTime rows belong to one transaction.
    // WriteScheduleRow comes first because PBClassTime needs the shift's id, which for a new shift
    // is not known before.
    TSettingsTransaction transaction(m_dm);
    const bool ok = transaction.begin() && WriteScheduleRow(m_dm, shift, schid);
    // A failing save is dropped without a message, as the page drops a failing post.
    if (!ok || !PBClassTime(schid, shift.isDefault, nullptr) || !transaction.commit())
        return TActionOutcome::Failed;
    // Set only after the commit, so the caller gets no id for a shift that was not stored.
    if (newId)
        *newId = schid;
    return TActionOutcome::Done;
}

bool TFrmPBset::PBClassTime(int Classid, bool bl, QString *error)
{
    // At most one shift is the default: saving this one as default takes the mark from all the
    // others. Saving it without the mark leaves them as they are.
    if (bl
        && !RunStatement(m_dm, QStringLiteral("update Schedule set IsDefault = :no where Schid <> :id"),
                         {{"no", false}, {"id", Classid}}, error))
        return false;
    // The slots are written anew from the grid, not compared with the old rows. The deletion has
    // to come before the inserts, or it would take the new rows too, and the caller's transaction
    // has to cover both.
    if (!RunStatement(m_dm, QStringLiteral("delete from SchTime where Schid = :schid"), {{"schid", Classid}}, error))
        return false;
    for (int row = 1; row <= shift.grid.DayRows(); ++row)
        for (int column = 1; column <= SlotsPerDay; ++column) {
            // The grid holds names, so the insert looks up the id in TimeTable. An empty cell is
            // skipped, and a name that TimeTable does not hold inserts no row without counting as
            // an error.
            const QString name = shift.grid.Cell(row, column);
            if (!name.isEmpty()
                && !RunStatement(m_dm,
                                 QStringLiteral("insert into SchTime (Schid, BeginDay, Timeid) select :schid, :beginday, Timeid "
                                                "from TimeTable where Timename = :timename"),
                                 {{"schid", Classid}, {"beginday", BeginDayOfRow(row)}, {"timename", name}}, error))
                return false;
        }
    return true;
}

void TFrmPBset::reTree()
{
    // Cleared before the query, so a failed read leaves an empty tree and not the one from the
    // last entry.
    tree.clear();
    TQuery q(&m_dm);
    if (!OpenQuery(q, QStringLiteral("select Deptid, SupDeptid, DeptName from Dept order by SupDeptid, Deptid"), {}))
        return;
    for (q.first(); !q.eof(); q.next()) {
        const int parentId = q.fieldByName(QStringLiteral("SupDeptid")).asInteger();
        // parent is a position in tree, not a department id, and -1 marks a node without a parent.
        // With the rows 1 under 0, 2 under 0 and 7 under 2, in that order, department 1 gets -1,
        // department 2 gets 0 and department 7 gets 1, the position of department 2. Positions
        // hold because nodes are only appended.
        int parent = -1;
        if (parentId == 0) {
            // Departments directly under 0 hang below the first node, the company.
            parent = tree.empty() ? -1 : 0;
        } else {
            const auto it =
                std::find_if(tree.begin(), tree.end(), [parentId](const TWizardDeptNode &n) { return n.deptId == parentId; });
            parent = it == tree.end() ? -1 : int(it - tree.begin());
        }
        tree.push_back(
            {q.fieldByName(QStringLiteral("Deptid")).asInteger(), q.fieldByName(QStringLiteral("DeptName")).asString(), parent});
    }
}

bool TFrmPBset::cxTreeView4Click(int deptId)
{
    return ScheduledEmployeesOfDepartments(m_dm, QString::number(deptId), employees);
}

bool TFrmPBset::T_SelClick(const QString &userCode, const QString &name)
{
    // With both fields empty nothing is searched and the employees listed so far stay.
    if (userCode.isEmpty() && name.isEmpty())
        return false;
    return SearchAllScheduledEmployees(m_dm, userCode, name, employees);
}

void TFrmPBset::pbShow(const QString &userid)
{
    // The editor object serves only to read the two lists, so the employee it is given carries no
    // more than his id.
    TScheduledEmployee focused;
    focused.userid = userid;
    TEmployeeScheduleEditor reader(m_dm, m_op, focused, WizardSchedulingUser());
    shownUserid = userid;
    assignments = reader.Assignments();
    autoSlots = reader.AutoSlots();
    listsOpen = true;
}

QStringList TFrmPBset::C_bcDropDown() const
{
    return FirstColumn(m_dm, QStringLiteral("select Schname from Schedule order by Schid"));
}

QStringList TFrmPBset::B_sdDropDown() const
{
    return FirstColumn(m_dm, QStringLiteral("select Timename from TimeTable order by Timeid"));
}

// Runs each for the selected employees in one transaction. After the first failure the remaining
// employees are skipped and no commit is tried, so the result is Done only when all of them
// succeeded.
TActionOutcome TFrmPBset::forSelected(const QStringList &selected, const std::function<bool(const QString &, QString *)> &each)
{
    if (selected.isEmpty())
        return TActionOutcome::Nothing;
    TSettingsTransaction transaction(m_dm);
    QString error;
    bool ok = transaction.begin();
    for (const QString &userid : selected)
        ok = ok && each(userid, &error);
    ok = ok && transaction.commit(&error);
    if (!ok)
        TellDatabaseFailure(m_op, error);
    requeryLists(selected);
    return ok ? TActionOutcome::Done : TActionOutcome::Failed;
}

// Once the lists are open they stay with shownUserid, even if that employee is not among the
// selected.
void TFrmPBset::requeryLists(const QStringList &selected)
{
    // Before any click the lists show the employee the focus ends on, the last selected one.
    const QString userid = listsOpen ? shownUserid : selected.isEmpty() ? QString() : selected.last();
    if (!userid.isEmpty())
        pbShow(userid);
}

// Brings the listed employees in line with the ClassFlag just stored, without reading them again;
// the callers use it only after Done.
void TFrmPBset::showMode(const QStringList &selected, TScheduleMode mode)
{
    for (TScheduledEmployee &e : employees)
        if (selected.contains(e.userid))
            e.classFlag = int(mode);
}

TActionOutcome TFrmPBset::C_AddClick(const QString &shiftName, const QDate &from, const QDate &to, const QStringList &selected)
{
    if (shiftName.isEmpty())
        return TActionOutcome::Nothing;
    int schid = 0;
    // False means that the query failed, while an unknown name succeeds and leaves schid at 0.
    if (!ShiftIdByName(m_dm, shiftName, schid))
        return TActionOutcome::Failed;
    // A name no shift has (renamed or deleted since the list dropped down) assigns nothing.
    if (schid == 0)
        return TActionOutcome::Nothing;
    // Each employee is switched to shift mode first, then gets the assignment unless he already
    // holds the same shift with the same two dates. The same shift with another end date is a
    // further row. The chain stops at the first failure, so same is looked at only after its query
    // has opened.
    const TActionOutcome outcome = forSelected(selected, [&](const QString &userid, QString *error) {
        const QVariantMap values{
            {"id", userid}, {"schid", schid}, {"b", from.toString(DateFormat)}, {"e", to.toString(DateFormat)}};
        TQuery same(&m_dm);
        return RunStatement(m_dm, QStringLiteral("update Userinfo set ClassFlag = :flag where Userid = :id"),
                            {{"flag", int(TScheduleMode::Shifts)}, {"id", userid}}, error)
               && OpenQuery(same,
                            QStringLiteral("select Schid from Usershift where userid = :id and Schid = :schid and BeginDate = :b "
                                           "and EndDate = :e"),
                            values, error)
               && (!same.isEmpty()
                   || RunStatement(m_dm,
                                   QStringLiteral("insert into Usershift (userid, Schid, BeginDate, EndDate) "
                                                  "values (:id, :schid, :b, :e)"),
                                   values, error));
    });
    if (outcome == TActionOutcome::Done)
        showMode(selected, TScheduleMode::Shifts);
    return outcome;
}

TActionOutcome TFrmPBset::C_DelClick(const TShiftAssignmentRow &row, const QStringList &selected)
{
    // An empty begin date means that no assignment row is picked.
    if (!listsOpen || row.beginDate.isEmpty())
        return TActionOutcome::Nothing;
    // The picked row serves as a pattern: the same shift and period is deleted for every selected
    // employee, and one who does not have it loses nothing. ClassFlag stays as it is.
    return forSelected(selected, [&](const QString &userid, QString *error) {
        return RunStatement(
            m_dm,
            QStringLiteral("delete from Usershift where userid = :id and Schid = :schid and BeginDate = :b and EndDate = :e"),
            {{"id", userid}, {"schid", row.schid}, {"b", row.beginDate}, {"e", row.endDate}}, error);
    });
}

TActionOutcome TFrmPBset::btn2Click(const QStringList &selected)
{
    // The test looks at the list of the shown employee, but the deletion covers all shifts of
    // everyone selected.
    if (!listsOpen || assignments.isEmpty())
        return TActionOutcome::Nothing;
    return forSelected(selected, [&](const QString &userid, QString *error) {
        return RunStatement(m_dm, QStringLiteral("delete from Usershift where userid = :id"), {{"id", userid}}, error);
    });
}

TActionOutcome TFrmPBset::btnB_AddClick(const QString &slotName, const QStringList &selected)
{
    if (slotName.isEmpty())
        return TActionOutcome::Nothing;
    TTimeSlotNames names(m_dm);
    int timeid = 0;
    // As with shifts, false is a failed lookup and an id of 0 a name that no slot has.
    if (!names.Find(slotName, timeid))
        return TActionOutcome::Failed;
    if (timeid == 0)
        return TActionOutcome::Nothing;
    // Works like C_AddClick, but an automatic slot has no dates, so employee and slot alone decide
    // whether the row is there already. Rows in Usershift are left in place; only the mode
    // changes.
    const TActionOutcome outcome = forSelected(selected, [&](const QString &userid, QString *error) {
        const QVariantMap values{{"id", userid}, {"timeid", timeid}};
        TQuery same(&m_dm);
        return RunStatement(m_dm, QStringLiteral("update Userinfo set ClassFlag = :flag where Userid = :id"),
                            {{"flag", int(TScheduleMode::AutoSlots)}, {"id", userid}}, error)
               && OpenQuery(same, QStringLiteral("select Lsh from UserAutoClass where userid = :id and Timeid = :timeid"), values,
                            error)
               && (!same.isEmpty()
                   || RunStatement(m_dm, QStringLiteral("insert into UserAutoClass (userid, Timeid) values (:id, :timeid)"),
                                   values, error));
    });
    if (outcome == TActionOutcome::Done)
        showMode(selected, TScheduleMode::AutoSlots);
    return outcome;
}

TActionOutcome TFrmPBset::btnB_DelClick(int timeid, const QStringList &selected)
{
    // Besides an open, filled list this needs a picked slot; 0 means none.
    if (!listsOpen || autoSlots.isEmpty() || timeid == 0)
        return TActionOutcome::Nothing;
    return forSelected(selected, [&](const QString &userid, QString *error) {
        return RunStatement(m_dm, QStringLiteral("delete from UserAutoClass where userid = :id and Timeid = :timeid"),
                            {{"id", userid}, {"timeid", timeid}}, error);
    });
}

TActionOutcome TFrmPBset::btn1Click(const QStringList &selected)
{
    if (!listsOpen || autoSlots.isEmpty())
        return TActionOutcome::Nothing;
    // Removes all automatic slots of the selected employees but leaves their ClassFlag, so they
    // stay in the mode they had.
    return forSelected(selected, [&](const QString &userid, QString *error) {
        return RunStatement(m_dm, QStringLiteral("delete from UserAutoClass where userid = :id"), {{"id", userid}}, error);
    });
}
