#include "attendance/statisticsrun.h"

#include "core/db/records.h"
#include "core/language.h"
#include "platform/hugepages.h"

#include <algorithm>

namespace {

// The run appends the rows mostly in their final order already; sort only what is not.
template <class Rows, class Less> void SortStable(Rows &rows, Less less)
{
    if (!std::is_sorted(rows.begin(), rows.end(), less))
        std::stable_sort(rows.begin(), rows.end(), less);
}

// Texts compared without regard to case; the rows of one employee share their department's text, which
// is then equal without a look at its letters.
int CompareText(const QString &a, const QString &b)
{
    if (a.constData() == b.constData() && a.size() == b.size())
        return 0;
    return a.compare(b, Qt::CaseInsensitive);
}

template <class Row> int CompareDeptUid(const Row &a, const Row &b)
{
    if (const int c = CompareText(a.Udept, b.Udept))
        return c;
    return a.Uid < b.Uid ? -1 : (b.Uid < a.Uid ? 1 : 0);
}

template <class Row> bool DeptUidLess(const Row &a, const Row &b)
{
    return CompareDeptUid(a, b) < 0;
}

// The order of the leave and interval rows: department, employee, begin.
bool AbnorLess(const TAbnorRow &a, const TAbnorRow &b)
{
    const int c = CompareDeptUid(a, b);
    return c != 0 ? c < 0 : CompareText(a.Begintime, b.Begintime) < 0;
}

} // namespace

TStatisticsRun::TStatisticsRun(QSqlDatabase db, DbKind kind, TAttendanceTables &tables, TDM *publishTo)
    : Db(db), Kind(kind), Tables(tables), PublishTo(publishTo)
{
}

TStatisticsRun::Outcome TStatisticsRun::Start(int firstDay, int lastDay, const TEmployeeSelection &selection,
                                              std::vector<TEmployee> &employees)
{
    if (firstDay > lastDay)
        return Outcome::NothingToDo;
    employees = LoadEmployees(Db, Kind, selection);
    if (employees.empty())
        return Outcome::NoEmployee;
    FirstDay = firstDay;
    LastDay = lastDay;
    Uids.clear();
    Texts = TAttendanceTexts::FromLanguage();
    LoadStatusTable(Db);
    Reference = LoadReferenceData(Db);
    // The data module's tables show the last run's rows where they are: they let go before the rows change.
    if (PublishTo)
        UnpublishResults(*PublishTo);
    Tables.ClearResults();
    if (WriteMemStatTable && !PrepareMemStatTable(Db))
        return Outcome::Failed;
    return Outcome::Finished;
}

// The employee's rows of the monthly tables, appended before the calculation.
void TStatisticsRun::BeginEmployee(const TEmployee &emp, TDayRow *&dayRow, TDayHourRow *&hourRow)
{
    Uids << emp.UidKey();
    dayRow = nullptr;
    hourRow = nullptr;
    if (IsLongPeriod())
        return;
    // Both monthly tables name the employee the same way.
    const auto identify = [&](auto &row) {
        row.Uid = emp.Uid();
        row.Ucode = emp.Code();
        row.Uname = emp.Name;
        row.Udept = emp.Deptname;
    };
    if (emp.ClassFlag != 0) {
        identify(Tables.MemDay.emplace_back());
        dayRow = &Tables.MemDay.back();
    }
    identify(Tables.MemDayHour.emplace_back());
    hourRow = &Tables.MemDayHour.back();
}

void TStatisticsRun::FinishEmployee(TAttendanceEngine &engine, const TEmployee &emp, TDayRow *dayRow, TDayHourRow *hourRow,
                                    bool fillHours)
{
    engine.CopySlotRows();
    if (emp.ClassFlag != 0 && dayRow) {
        engine.FillDayList(*dayRow);
        engine.CopyDayList();
    }
    if (fillHours && hourRow)
        engine.FillDayHours(*hourRow);
}

TStatisticsRun::Outcome TStatisticsRun::Walk(int firstDay, int lastDay, const TEmployeeSelection &selection,
                                             const Progress &progress, const Prepare &prepare, const Work &work)
{
    std::vector<TEmployee> employees;
    const Outcome start = Start(firstDay, lastDay, selection, employees);
    if (start != Outcome::Finished)
        return start;
    if (prepare)
        prepare(employees);
    TAttendanceEngine engine(BasePar, StatRules, StatusTexts, Reference, Texts, Tables);
    engine.SetPeriod(firstDay, lastDay);
    engine.BuildStatColumns();
    // The monthly rows are addressed while their employee is worked on: no reallocation meanwhile.
    Tables.MemDay.reserve(employees.size());
    Tables.MemDayHour.reserve(employees.size());
    AdviseHugePagesFor(Tables.MemDay);
    AdviseHugePagesFor(Tables.MemDayHour);
    bool stopped = false, reserved = false;
    for (size_t i = 0; i < employees.size(); ++i) {
        const TEmployee &emp = employees[i];
        if (progress && !progress(int(i), int(employees.size()), emp)) {
            stopped = true;
            break;
        }
        if (!emp.Isatt)
            continue;
        TDayRow *dayRow = nullptr;
        TDayHourRow *hourRow = nullptr;
        BeginEmployee(emp, dayRow, hourRow);
        const size_t abnorFrom = Tables.MemAbnor.size();
        work(engine, i, emp, dayRow, hourRow);
        // The employee's leave and interval rows put in order while they are at hand: when the employees
        // come in the table's order, the table needs no sort at the end.
        std::stable_sort(Tables.MemAbnor.begin() + std::ptrdiff_t(abnorFrom), Tables.MemAbnor.end(), AbnorLess);
        if (!reserved && !Tables.MemUClass.empty()) {
            // The first employee with slots shows about how many slot and day rows the run will hold.
            reserved = true;
            const size_t factor = employees.size() / (i + 1) + 1;
            Tables.MemUClass.reserve(Tables.MemUClass.size() * factor);
            Tables.MemDayList2.reserve(Tables.MemDayList2.size() * factor);
            AdviseHugePagesFor(Tables.MemUClass);
            AdviseHugePagesFor(Tables.MemDayList2);
        }
    }
    if (WriteMemStatTable && !WriteMemStatRows(Db, Tables.MemStatDb))
        return Outcome::Failed;
    SortResults();
    if (PublishTo)
        PublishResults(Tables, *PublishTo);
    return stopped ? Outcome::Stopped : Outcome::Finished;
}

size_t TStatisticsRun::InputBatchSize() const
{
    // SQLite finds a batch's check-ins through the (employee, time) key. PostgreSQL may read every
    // check-in of the window for each batch: it reads fewer, larger batches.
    if (InputBatch)
        return *InputBatch;
    return Kind == DbKind::PostgreSQL ? 1000 : 250;
}

TStatisticsRun::Outcome TStatisticsRun::Run(int firstDay, int lastDay, const TEmployeeSelection &selection,
                                            const Progress &progress)
{
    // The inputs are read a batch of employees at a time and let go when the batch is done: what they
    // take stays that of one batch, however many employees the run has.
    const std::vector<TEmployee> *employees = nullptr;
    std::vector<TEmployeeData> batch;
    size_t batchFrom = 0, employeesRead = 0, recordsRead = 0;
    const auto load = [&](const std::vector<TEmployee> &all) {
        employees = &all;
        batch.clear();
        // Every day of every employee becomes one day row.
        Tables.MemRec2.reserve(all.size() * size_t(lastDay - firstDay + 1));
        AdviseHugePagesFor(Tables.MemRec2);
    };
    const auto batchOf = [&](size_t index) -> TEmployeeData & {
        if (index < batchFrom || index >= batchFrom + batch.size()) {
            const size_t batchSize = InputBatchSize();
            if (batchSize == 0) {
                batchFrom = 0;
                batch = LoadEmployeeData(Db, Kind, *employees, selection, firstDay, lastDay);
            } else {
                batchFrom = index;
                const size_t end = std::min(employees->size(), index + batchSize);
                const std::vector<TEmployee> members(employees->begin() + std::ptrdiff_t(index),
                                                     employees->begin() + std::ptrdiff_t(end));
                batch = LoadEmployeeData(Db, Kind, members, TEmployeeSelection::Of(members), firstDay, lastDay);
            }
            // Every check-in of the window becomes one analysed row. The rows of the employees still to
            // come are estimated from those read so far, with room to spare: room not written to costs
            // no memory, while a table that grows by copying holds itself twice meanwhile.
            employeesRead += batch.size();
            for (const TEmployeeData &d : batch)
                recordsRead += d.Records.size();
            const size_t expected = recordsRead * employees->size() / employeesRead;
            if (Tables.MemRecord2.capacity() < expected) {
                Tables.MemRecord2.reserve(expected + expected / 4);
                AdviseHugePagesFor(Tables.MemRecord2);
            }
        }
        return batch[index - batchFrom];
    };
    return Walk(firstDay, lastDay, selection, progress, load,
                [&](TAttendanceEngine &engine, size_t index, const TEmployee &emp, TDayRow *dayRow, TDayHourRow *hourRow) {
                    TEmployeeData &d = batchOf(index);
                    Tables.MemTab.clear();
                    if (emp.ClassFlag == 2) {
                        Tables.MemTabTemp.clear();
                        engine.ExpandAutoShifts(emp, d.AutoSlots, firstDay, lastDay);
                    } else if (emp.ClassFlag == 1) {
                        engine.ExpandUserShifts(emp, d.Assignments, d.TempShifts, emp.Isrest, firstDay, lastDay);
                    }
                    Tables.MemRec.clear();
                    engine.AddDayRecordRows(emp);
                    if (emp.ClassFlag != 0 && !IsLongPeriod())
                        engine.AddDayListRows(emp);
                    Tables.MemRecord.clear();
                    if (!d.Records.empty()) {
                        for (const TCheckRecord &rec : d.Records) {
                            if (emp.ClassFlag == 2)
                                engine.MatchRecordToAutoShift(emp, rec);
                            else if (emp.ClassFlag == 1)
                                engine.MatchRecordToShift(emp, rec);
                            else
                                engine.MatchRecordUnscheduled(emp, rec);
                        }
                        engine.ApplyBreakTimes();
                    }
                    engine.CopyDayRecords();
                    engine.CalcAttendance(emp, d.Leaves, !WriteMemStatTable, hourRow);
                    // The calculation reads the employee's analysed check-ins: they join the run's after it.
                    engine.MoveRecordRows();
                    FinishEmployee(engine, emp, dayRow, hourRow, !d.Records.empty());
                    // The employee's inputs are let go while they are at hand, not all at the end of the batch.
                    d = TEmployeeData();
                });
}

TStatisticsRun::Outcome TStatisticsRun::QuerySaved(int firstDay, int lastDay, const TEmployeeSelection &selection,
                                                   const Progress &progress)
{
    return Walk(firstDay, lastDay, selection, progress, {},
                [&](TAttendanceEngine &engine, size_t, const TEmployee &emp, TDayRow *dayRow, TDayHourRow *hourRow) {
                    const QString uid = emp.UidKey();
                    engine.LoadSavedSlots(ReadSavedSlots(Db, uid, firstDay, lastDay));
                    engine.LoadSavedAbsences(ReadSavedAbsences(Db, uid, firstDay, lastDay));
                    engine.LoadSavedRecords(emp, ReadSavedRecords(Db, uid, firstDay, lastDay));
                    if (emp.ClassFlag != 0 && !IsLongPeriod())
                        engine.AddDayListRows(emp);
                    engine.CopyRecordRows();
                    engine.CopyDayRecords();
                    engine.CalcSavedAttendance(emp, hourRow);
                    FinishEmployee(engine, emp, dayRow, hourRow, true);
                });
}

SaveOutcome TStatisticsRun::Save(const std::function<bool()> &keepGoing, QString *error, int operatorId)
{
    const SaveOutcome outcome = SaveResults(Db, Tables, Uids, FirstDay, LastDay, keepGoing, error);
    if (outcome == SaveOutcome::Saved && operatorId >= 0)
        WriteOperatorLog(operatorId, TranslateText("Resource", "WriteOPLog8", "保存考勤统计结果")
                                         + QStringLiteral(" [%1 - %2]").arg(DayText(FirstDay), DayText(LastDay + 1)));
    return outcome;
}

bool TStatisticsRun::SetSlotNormal(int slotLsh)
{
    for (TUClassRow &slot : Tables.MemUClass)
        if (slot.Lsh == slotLsh) {
            TAttendanceEngine engine(BasePar, StatRules, StatusTexts, Reference, Texts, Tables);
            engine.SetPeriod(FirstDay, LastDay);
            return engine.SetSlotNormal(slot);
        }
    return false;
}

void TStatisticsRun::SortResults()
{
    SortStable(Tables.MemAbnor, AbnorLess);
    SortStable(Tables.MemStat.Rows, DeptUidLess<TStatRow>);
    SortStable(Tables.MemUClass, [](const TUClassRow &a, const TUClassRow &b) {
        const int c = CompareDeptUid(a, b);
        return c != 0 ? c < 0 : CompareText(a.OnTime, b.OnTime) < 0;
    });
    SortStable(Tables.MemDay, DeptUidLess<TDayRow>);
    SortStable(Tables.MemDayHour, DeptUidLess<TDayHourRow>);
    SortStable(Tables.MemDayList2, [](const TDayListRow &a, const TDayListRow &b) {
        if (const int c = CompareText(a.UDept, b.UDept))
            return c < 0;
        return a.Uid != b.Uid ? a.Uid < b.Uid : CompareText(a.UDate, b.UDate) < 0;
    });
    Tables.MemTab.clear();
    Tables.MemTabTemp.clear();
    Tables.MemRec.clear();
    Tables.MemRecord.clear();
}
