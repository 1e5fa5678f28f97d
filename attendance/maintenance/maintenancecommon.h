#pragma once
#include "attendance/records/recordquery.h" // the employee items "<id>    <name>" of the pickers
// What the pages of the data-management tab share: the employee pickers ("<id>    <name>"), the
// wall-clock texts the pages build from their date and time pickers, the audit rows of CheckLog and
// the ribbon items whose rights each command checks where it runs.
#include "core/db/dbkind.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <optional>

class TDM;

// The ribbon items of the tab's commands (rights word 7 items 1 to 3, word 13 items 5 to 9).
namespace MaintenanceItem {
inline const QString Leave = QStringLiteral("S_Leave");
inline const QString ForgottenPunch = QStringLiteral("S_ForgetAtt");
inline const QString GroupLateness = QStringLiteral("S_GroupAtt");
inline const QString Purge = QStringLiteral("S_DeleteDB");
inline const QString Backup = QStringLiteral("S_BackupToDB");
inline const QString Restore = QStringLiteral("S_RestoreFromDB");
inline const QString OperatorLog = QStringLiteral("S_ManagerLog");
inline const QString ModificationLog = QStringLiteral("S_ModifyLog");
inline const QString Migration = QStringLiteral("s_cloud");
} // namespace MaintenanceItem

// The items of an employee picker for the department rule's list (a comma list of department ids):
// the employees of those departments ordered by their id as a number, headed by SelAllText when
// withAll is set.
QStringList DepartmentEmployeeItems(TDM &dm, const QString &deptIds, bool withAll);

// The ids of a picker's items, without the SelAllText item and without empty ones, in list order.
QStringList EmployeeIdsOfItems(const QStringList &items);

// "yyyy-MM-dd HH:mm:ss" from a date picker and a time picker. The text is the wall-clock time as the
// database keeps it: no time zone is applied to it.
QString WallClockText(const QDate &date, const QTime &time);

// An SQL expression that gives a date-time column as its wall-clock text "yyyy-MM-dd HH:mm:ss" on each
// kind of database, so that no reader sees it through the computer's time zone.
QString DateTimeTextExpression(DbKind kind, const QString &column);

// One audit row of the record modification log. DTime is filled by the database.
struct TCheckLogEntry
{
    enum Flag { Added = 1, Modified = 2, Deleted = 3 };
    QString Userid;
    QString Checktime; // wall-clock text
    int Checktype = 0;
    int OPFlag = Added;
    QString Whys;
    QString OPname;
    // What a deletion keeps of the record, so that an undo can put it back whole.
    std::optional<qint64> Sensorid;
    std::optional<int> WorkType;
    std::optional<int> AttFlag;
};
bool AppendCheckLog(TDM &dm, const TCheckLogEntry &entry, QString *error = nullptr);

// The reasons written to CheckLog by the forgotten-punch page and by group lateness.
QString ForgottenPunchReason();
QString GroupLatenessReason();
