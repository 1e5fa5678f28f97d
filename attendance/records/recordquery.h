#pragma once
// The record query of the records tab: which check-ins of V_Record a choice of period, employee,
// departments, record kind and terminals lists, as one statement with bound values; and the
// statement that deletes the invalid records of the listed period.
#include "core/db/dbkind.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TDM;

// The items of the record-kind list E_RecordFlag, in this order (the main window's language routine
// fills the list).
enum class RecordKind : int { All = 0, Attendance = 1, DoorAccess = 2, AttendanceAndDoor = 3, Invalid = 4 };

// The items of E_RecordFlag in the current language: the four kinds of the language file
// ("E_RecordFlag.Items.Text" of [FrmMain]) and the invalid-record item ("Attflag9") after them. A
// language file with fewer than four kinds keeps the built-in texts of the missing ones, so that an
// item's position always means its kind.
QStringList RecordKindItems();

// A check-in whose verification flags are exactly this value is an invalid record.
inline constexpr int InvalidRecordFlag = 128;

// What the operator chose on the tab.
struct RecordQueryFilter
{
    QDate from;              // first day of the period
    QDate to;                // last day; records up to midnight after it are listed
    QString userId;          // the chosen employee; empty: every employee of deptIds
    QString deptIds;         // the department list of the department picker ("0,3,5")
    int recordKind = 0;      // RecordKind, or -1 when nothing is chosen
    QString terminalNumbers; // "", one terminal number or a comma-separated list
};

// The statement and its values, or why it cannot be run.
struct RecordStatement
{
    QString sql;
    QVariantMap values;
    QString error; // a terminal number that is not one; the statement is empty then
};

// The period's bounds as the database compares them: the first day's midnight and the midnight after
// the last day, both included.
QString PeriodStartText(const QDate &from);
QString PeriodEndText(const QDate &to);

// The terminal numbers of the text, each a whole number; empty items are skipped. ok is false when an
// item is not a number (badItem says which) or no number is given.
QList<int> ParseTerminalNumbers(const QString &text, bool *ok, QString *badItem = nullptr);

// select ... from V_Record: every view column, CheckTime as its wall-clock text "yyyy-MM-dd HH:mm:ss",
// ordered by the employee id as a number and then the time.
RecordStatement BuildRecordQuery(DbKind kind, const RecordQueryFilter &filter);

// The employees that the period's valid records (on the chosen terminals) name but Userinfo does not
// hold yet, with their number of records (columns Userid, n), ordered by the id as a number. The
// records grid lists no such record: its rows come by employee and department.
RecordStatement BuildUnenteredEmployeeRecords(DbKind kind, const RecordQueryFilter &filter);

// The invalid records of the period, deleted.
RecordStatement BuildDeleteInvalidRecords(const RecordQueryFilter &filter);

// The employee item of the pickers: the employee id, four blanks and the name; and the id back from
// such an item (the text before the four blanks).
QString EmployeeItemText(const QString &userId, const QString &name);
QString UserIdOfEmployeeItem(const QString &item);

// One item per employee of the departments, ordered by the employee id as a number. The picker puts
// its "all" item (SelAllText) in front of them.
QStringList RecordEmployeeItems(TDM &dm, const QString &deptIds);
