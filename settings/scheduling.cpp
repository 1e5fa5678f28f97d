/*
 * Keeps the day grid in memory as rows of slot names and links those names to TimeTable. SetLabels
 * has to size the grid first, because rows outside it take nothing. The dialog adds names through
 * PlaceSlotOnDays, and a save turns each row into ids through TTimeSlotNames::RowSlots, which
 * gathers unmatched names as text for TellSlotsNotStored. The code here only reads the database.
 */
#include "settings/scheduling.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/login/pageaction.h"

#include <algorithm>

bool MayRunSchedulingAction(TSchedulingTab tab, const TLoginUser &user, OperatorInterface &op)
{
    // The enum value is itself the item number, so Shifts asks for item 2 of word 2. Renumbering
    // the enum would change which right is tested.
    if (HasPower(2, int(tab), user))
        return true;
    op.Inform(MsgBoxCaption, ResourceText("Information14", "没有操作权限！"), InfoPicture::Failure);
    return false;
}

void TSlotGrid::SetLabels(const QStringList &labels)
{
    // Cutting a grid from 14 rows to 7 and going back to 14 leaves rows 8 to 14 without names.
    m_rows.resize(size_t(labels.size()));
    for (qsizetype i = 0; i < labels.size(); ++i)
        m_rows[size_t(i)].label = labels[i];
}

QString TSlotGrid::Label(int row) const
{
    return row >= 1 && row <= DayRows() ? m_rows[size_t(row - 1)].label : QString();
}

QStringList TSlotGrid::Labels() const
{
    QStringList labels;
    for (const Row &r : m_rows)
        labels << r.label;
    return labels;
}

// A row outside the grid counts as empty too, because Cell returns an empty string for it.
bool TSlotGrid::RowEmpty(int row) const
{
    for (int column = 1; column <= SlotsPerDay; ++column)
        if (!Cell(row, column).isEmpty())
            return false;
    return true;
}

QString TSlotGrid::Cell(int row, int column) const
{
    // Rows and columns count from 1 and the storage from 0: cell (1, 1) is m_rows[0].names[0]. The
    // test must come first, since row 0 would turn into a huge unsigned index.
    if (row < 1 || row > DayRows() || column < 1 || column > SlotsPerDay)
        return {};
    return m_rows[size_t(row - 1)].names[size_t(column - 1)];
}

void TSlotGrid::SetCell(int row, int column, const QString &name)
{
    if (row >= 1 && row <= DayRows() && column >= 1 && column <= SlotsPerDay)
        m_rows[size_t(row - 1)].names[size_t(column - 1)] = name;
}

void TSlotGrid::ClearSlots()
{
    for (Row &r : m_rows)
        r.names.fill(QString());
}

// A row outside the grid also gives Full, so the result alone does not tell it from a row with
// four other names.
TSlotGrid::Placement TSlotGrid::Place(int row, const QString &name)
{
    if (row < 1 || row > DayRows())
        return Placement::Full;
    for (QString &cell : m_rows[size_t(row - 1)].names) {
        if (cell == name)
            return Placement::AlreadyThere;
        if (cell.isEmpty()) {
            cell = name;
            return Placement::Placed;
        }
    }
    return Placement::Full;
}

// Two stored slots may share a name; without the test for the same name each of them still gets
// its own cell.
bool TSlotGrid::PutFirstEmpty(int row, const QString &name)
{
    if (row < 1 || row > DayRows())
        return false;
    for (QString &cell : m_rows[size_t(row - 1)].names) {
        if (cell.isEmpty()) {
            cell = name;
            return true;
        }
    }
    return false;
}

QString PlaceSlotOnDays(TSlotGrid &grid, const TSlotSummary &slot, QList<int> tickedItems, TSlotDialogKind kind,
                        OperatorInterface &op)
{
    if (slot.name.isEmpty())
        return {};
    const QString description = slot.name + QLatin1Char('(') + slot.onDuty + QLatin1Char('-') + slot.offDuty + QLatin1Char(')');
    const QString reportStart = ResourceText("InsertTimeErr1", "如下时间段未能加入：");
    QString report = reportStart;
    // An item given twice would be placed first and then found AlreadyThere, and so be reported as
    // a clash. Sorting comes before unique, which removes only neighbours, and also puts the
    // report in day order.
    std::sort(tickedItems.begin(), tickedItems.end());
    tickedItems.erase(std::unique(tickedItems.begin(), tickedItems.end()), tickedItems.end());
    for (int item : tickedItems) {
        const int row = item + 1;
        if (grid.Place(row, slot.name) == TSlotGrid::Placement::AlreadyThere)
            report += QStringLiteral("\r\n\r\n") + grid.Label(row) + QLatin1Char(':') + description;
    }
    // An unchanged opening line means that no day was listed, so nothing is shown.
    if (report == reportStart)
        return {};
    report += QStringLiteral("\r\n\r\n")
              + (kind == TSlotDialogKind::ShiftDays
                     ? ResourceText("InsertTimeErr2", "可能的原因是本时间段同     \r\n已有的时间段重合！")
                     : ResourceText("InsertTimeErr2", "可能的原因是本时间段同      \r\n已有的时间段重合！"));
    op.Inform(MsgBoxCaption, report, InfoPicture::Information);
    return report;
}

// Answers from m_found when it can. Names without a slot are remembered as 0 as well, but a failed
// look-up is not, so it is tried again. The comparison here is exact: spellings that differ in
// letter case get an entry each, whatever the database makes of them.
bool TTimeSlotNames::Find(const QString &name, int &timeid, QString *error)
{
    for (const auto &[known, id] : m_found) {
        if (known == name) {
            timeid = id;
            return true;
        }
    }
    TQuery q(&m_dm);
    if (!OpenQuery(q, QStringLiteral("select Timeid from TimeTable where Timename = :name order by Timeid"), {{"name", name}},
                   error))
        return false;
    timeid = q.isEmpty() ? 0 : q.fieldByName(QStringLiteral("Timeid")).asInteger();
    m_found.emplace_back(name, timeid);
    return true;
}

// Replaces timeids for each row but only appends to unknownCells, so one list can collect the
// unmatched cells of a whole grid. After false, timeids may hold just the first part of the row.
bool TTimeSlotNames::RowSlots(const TSlotGrid &grid, int row, const QString &rowName, QList<int> &timeids,
                              QStringList *unknownCells, QString *error)
{
    timeids.clear();
    for (int column = 1; column <= SlotsPerDay; ++column) {
        const QString name = grid.Cell(row, column);
        if (name.isEmpty())
            continue;
        int timeid = 0;
        if (!Find(name, timeid, error))
            return false;
        if (timeid == 0) {
            if (unknownCells)
                *unknownCells << UnknownSlotCell(rowName, name);
        } else if (!timeids.contains(timeid)) {
            timeids << timeid;
        }
    }
    return true;
}

QString UnknownSlotCell(const QString &row, const QString &name)
{
    return row + QStringLiteral(": ") + name;
}

void TellSlotsNotStored(OperatorInterface &op, const QStringList &cells)
{
    if (cells.isEmpty())
        return;
    op.Inform(MsgBoxCaption,
              ResourceText("SlotsNotStored", "下列单元格的时间段已不存在，未保存：") + QStringLiteral("\r\n\r\n")
                  + cells.join(QStringLiteral("\r\n")),
              InfoPicture::Failure);
}

// When several slots share the name, the one with the lowest id is described, the same one a save
// would choose. A failed look-up keeps the current hint as well.
QString TimeSlotHint(TDM &dm, const QString &cellName, const QString &currentHint)
{
    if (cellName.isEmpty())
        return {};
    TQuery q(&dm);
    if (!OpenQuery(q, QStringLiteral("select * from TimeTable where Timename = :name order by Timeid"), {{"name", cellName}})
        || q.isEmpty())
        return currentHint;
    const auto field = [&q](const char *name) { return q.fieldByName(QString::fromLatin1(name)).asString(); };
    const QString gap = QStringLiteral("  ");
    const QString minute = ResourceText("Minute", "分钟");
    const QString line = QStringLiteral("\r\n");
    return ResourceText("TimeTable", "时间段：") + cellName + line + line + ResourceText("Intime", "上班时间：") + field("Intime")
           + line + ResourceText("Offtime", "下班时间：") + field("Outtime") + line + ResourceText("Latetime", "记迟到时间：")
           + field("Latetime") + gap + minute + line + ResourceText("Earlytime", "记早退时间：") + field("Leavetime") + gap
           + minute + line + ResourceText("Workday", "记多少工作日：")
           + TwoDecimalText(q.fieldByName(QStringLiteral("Workdays")).asFloat()) + gap + ResourceText("Day", "日") + line
           + ResourceText("Worklong", "记多少时长：") + field("Longtime") + gap + minute;
}
