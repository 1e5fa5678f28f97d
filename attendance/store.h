#pragma once
#include "attendance/inputs.h"
#include "attendance/rules.h"
#include "attendance/tables.h"
#include "core/db/dbkind.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <functional>
#include <vector>

// What the attendance calculation reads from and writes to the database. Every outside value is a
// bound parameter; department lists are built from integers.

// The attendance states, statistics items and parameters; missing rows are created with defaults.
void LoadStatusTable(QSqlDatabase db, std::array<TStatusText, 16> &states = StatusTexts);
void LoadStatItem(QSqlDatabase db, int index, const QString &key, std::array<TRULE, StatItemCount> &rules = StatRules);
void LoadAttendanceParameters(QSqlDatabase db, TBasePar &par = BasePar, std::array<TRULE, StatItemCount> &rules = StatRules);
// Takes the page's item editors into the rule and its Statitems row; false (nothing stored) when the
// minimum unit is no number. Index -1 does nothing.
bool SaveStatItem(QSqlDatabase db, int index, TStatItemEditors &editors, std::array<TRULE, StatItemCount> &rules = StatRules);

// Which employees a command works on: one employee, or the employees of a list of departments.
struct TEmployeeSelection
{
    QString userid;        // non-empty: this employee alone
    QList<int> deptIds;    // otherwise these departments (-1: departed staff)
    bool everyone = false; // every employee, whatever his department
    QStringList storedIds; // not empty: these employees, by their ids as Userinfo holds them

    // The employees of a list, by TEmployee::StoredId.
    static TEmployeeSelection Of(const std::vector<TEmployee> &employees);

    // The selection of a department picker's id text ("0,3,7"); parts that are no integer are dropped.
    static TEmployeeSelection FromDeptText(const QString &ids);
};

TReferenceData LoadReferenceData(QSqlDatabase db);
// The selected employees, by id as a number.
std::vector<TEmployee> LoadEmployees(QSqlDatabase db, DbKind kind, const TEmployeeSelection &selection);
// Everything the run needs of the employees (in the given order): assignments and temporary shifts of
// the period, automatic slots, the check-ins of the record window (without those of terminals marked
// 1) and the leave entries overlapping the period. Read with one query per table.
std::vector<TEmployeeData> LoadEmployeeData(QSqlDatabase db, DbKind kind, const std::vector<TEmployee> &employees,
                                            const TEmployeeSelection &selection, int firstDay, int lastDay);

// The statements that read a run's inputs, with their values in the order of their "?" marks: the
// employees, then one per table of LoadEmployeeData.
struct TInputQuery
{
    QString sql;
    QVariantList values;
};
enum { InputEmployees, InputAssignments, InputTempShifts, InputAutoSlots, InputRecords, InputLeaves, InputQueryCount };
std::vector<TInputQuery> RunInputQueries(DbKind kind, const TEmployeeSelection &selection, int firstDay, int lastDay);
// The check-ins of the record window of a period: the day before from 14:00 to the day after until 12:00.
QString RecordWindowStart(int firstDay);
QString RecordWindowEnd(int lastDay);

// Inserts rows a batch at a time: one statement with many rows of bound values, prepared once and run
// again for every full batch. Table and column names are the program's own.
class TBatchInsert
{
public:
    TBatchInsert(QSqlDatabase db, const QString &table, const QStringList &columns, int rowsPerStatement = 50);
    bool Add(const QVariantList &row);
    bool Flush();
    QString Error;

private:
    QString Statement(int rows) const;

    QSqlDatabase Db;
    QString Table;
    QStringList Columns;
    int PerStatement;
    QVariantList Pending;
    int Rows = 0;
    QSqlQuery Full; // the statement of a full batch
    bool FullPrepared = false;
};

// The database table MemStat (of the data module's connection): created when missing, emptied; then
// one row per employee.
bool PrepareMemStatTable(QSqlDatabase db);
bool WriteMemStatRows(QSqlDatabase db, const std::vector<TStatDbRow> &rows);

// Saved results of a period for the employees of a run: their stored rows of the period are replaced
// by the run's rows; a run row that is already stored (a check-in of the evening before the period
// saved with the previous period) is updated in place. keepGoing is asked between rows.
enum class SaveOutcome { Saved, Stopped, Failed };
SaveOutcome SaveResults(QSqlDatabase db, const TAttendanceTables &tables, const QStringList &uids, int firstDay, int lastDay,
                        const std::function<bool()> &keepGoing = {}, QString *error = nullptr);

// The saved rows of one employee (by UidText) for a period, in the order the reload takes them.
std::vector<TUClassRow> ReadSavedSlots(QSqlDatabase db, const QString &uid, int firstDay, int lastDay);
std::vector<TAbnorRow> ReadSavedAbsences(QSqlDatabase db, const QString &uid, int firstDay, int lastDay);
std::vector<TRecordRow> ReadSavedRecords(QSqlDatabase db, const QString &uid, int firstDay, int lastDay);
