#pragma once
// What the three tabs of the scheduling page share: the right of each tab (rights word 2), the grid of
// up to four time-slot names per day that the shift tab edits for the days of a cycle and the
// employee tab shows and composes for the dates of a range, the dialog that adds one time slot to
// chosen days of such a grid, the look-up of a slot's id by its name, and the hint of a grid cell.
#include "core/operatorinterface.h"
#include "core/operatorrights.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class TDM;

// Item k of rights word 2 grants tab k of the scheduling page.
enum class TSchedulingTab : int { TimeSlots = 1, Shifts = 2, Employees = 3 };

// The check at the start of every action of a scheduling tab, made where it runs: true when the
// operator holds the tab's item of rights word 2; otherwise tells him "没有操作权限！" (picture 2).
bool MayRunSchedulingAction(TSchedulingTab tab, const TLoginUser &user, OperatorInterface &op);

// A day holds at most this many time slots (grid columns 1 to 4).
inline constexpr int SlotsPerDay = 4;

// The day rows of a scheduling grid (the heading row is the window's): row r (1 to DayRows()) has a
// label (grid column 0) and up to four time-slot names (grid columns 1 to 4, filled from the left).
// Rows and columns outside the grid read as empty and take nothing.
class TSlotGrid
{
public:
    int DayRows() const { return int(m_rows.size()); }
    // Makes the grid hold exactly these day rows with these labels. The names stay in their row
    // numbers; the names of rows beyond a shorter grid are dropped.
    void SetLabels(const QStringList &labels);
    QString Label(int row) const;
    QStringList Labels() const;
    // Whether columns 1 to 4 of the row are all empty.
    bool RowEmpty(int row) const;

    QString Cell(int row, int column) const;
    void SetCell(int row, int column, const QString &name);
    // Empties columns 1 to 4 of every day row ("清除时间段", "清除(&C)").
    void ClearSlots();

    // The rule of the slot dialogs and of the schedule view: the name goes into the first empty cell
    // of the row, unless a cell before that one holds the name already; a row whose four cells hold
    // other names takes nothing.
    enum class Placement { Placed, AlreadyThere, Full };
    Placement Place(int row, const QString &name);
    // Loading a stored shift: the first empty cell of the row, without the test for the same name.
    bool PutFirstEmpty(int row, const QString &name);

    bool operator==(const TSlotGrid &) const = default;

private:
    struct Row
    {
        QString label;
        std::array<QString, SlotsPerDay> names;
        bool operator==(const Row &) const = default;
    };
    std::vector<Row> m_rows;
};

// A time slot as the slot dialogs describe it: "name(on-off)".
struct TSlotSummary
{
    QString name, onDuty, offDuty;
};

// Which dialog adds the slot: the shift tab's (days of a cycle) or the temporary shifts' (dates).
enum class TSlotDialogKind { ShiftDays, TemporaryDates };

// "保存(&O)" of the slot dialog: the slot goes into every ticked day (item i is grid row i + 1) by the
// placement rule. Days that hold it already are listed in the report "InsertTimeErr1" ...
// "InsertTimeErr2", shown with picture 1; a full day is left as it is and not listed. Nothing is
// written to the database. Returns the report shown (empty when none was needed).
QString PlaceSlotOnDays(TSlotGrid &grid, const TSlotSummary &slot, QList<int> tickedItems, TSlotDialogKind kind,
                        OperatorInterface &op);

// The grids name time slots; a save turns each name back into the id of the first slot of that name
// (in id order), as the database compares names. Each name is looked up once per save.
class TTimeSlotNames
{
public:
    explicit TTimeSlotNames(TDM &dm) : m_dm(dm) {}
    // The slot's Timeid, 0 when no slot has the name; false (error set) when the look-up failed.
    bool Find(const QString &name, int &timeid, QString *error = nullptr);
    // The slots a grid row names, left to right, each once (names are not unique, two may name one
    // slot). A name that no slot has is left out and added to unknownCells as "<rowName>: <name>".
    bool RowSlots(const TSlotGrid &grid, int row, const QString &rowName, QList<int> &timeids, QStringList *unknownCells,
                  QString *error = nullptr);

private:
    TDM &m_dm;
    std::vector<std::pair<QString, int>> m_found;
};

// One grid cell whose name matches no time slot: "<row>: <name>".
QString UnknownSlotCell(const QString &row, const QString &name);
// Tells the operator which cells were not stored because their time slot no longer exists (picture 2).
void TellSlotsNotStored(OperatorInterface &op, const QStringList &cells);

// The hint of a grid cell when it is selected: empty for an empty cell; the slot's times, thresholds,
// work days and work minutes for a slot name; the current hint unchanged for a name no slot has.
QString TimeSlotHint(TDM &dm, const QString &cellName, const QString &currentHint);
