#pragma once
// The personnel tab's employee list: the query behind the grid with its three filters, what the grid
// draws beside the stored columns (template presence, terminal numbers) read once per query, the
// commands a selection allows, the detail panel's texts and the selected employees as the terminal
// operations take them.
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "devicecomm/persontransfer.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

class TDM;
class TQuery;

// The query's filters: the department list (ids: "0,3,7", -1 the departed staff; parts that
// are no integer are dropped), an employee number or part of a name, a terminal number.
struct TEmployeeFilter
{
    QString deptIds;
    QString idOrName; // E_Uid: UserCode equal to it, or Name containing it
    QString terminal; // E_Umachine: employees with a right on that terminal
};

// The longest texts the two ribbon fields take.
inline constexpr int EmployeeFilterLength = 20;
inline constexpr int TerminalFilterLength = 10;

// Opens users (normally DM->QryUser) on the employees the filter selects, ordered by the id as a
// number, reading on demand as the grid scrolls. Every text reaches the statement as a bound value.
bool OpenEmployeeQuery(TQuery &users, const TEmployeeFilter &filter, QString *error = nullptr);

// What the grid draws from other tables, read whole for each query instead of once per cell.
class TEmployeeGridExtras
{
public:
    // Reads UserFinger's (employee, finger) pairs and UserPower's terminal numbers.
    bool Load(TDM &dm);
    // Template presence: finger 0-9, 10 (IR face), 11 (iris: 11 or 12), 13 (face).
    bool HasTemplate(const QString &userId, int fingerId) const;
    // The employee's terminal numbers, comma-separated, in number order.
    QString Terminals(const QString &userId) const;

private:
    QHash<QString, quint32> m_templates; // bit n: a template with Fingerid n
    QHash<QString, QString> m_terminals;
};

// The commands a selection of `selected` rows enables: none with no row, all with one, all but
// S_ModifyU with several.
QHash<QString, bool> PersonnelSelectionStates(int selected);
// The items that follow the selection.
const QStringList &SelectionItems();

// The detail panel's texts: user type by MgFlag, verification mode by UserFlag, a right's access
// group (its name, else "常闭组"/"常开组" for 0/1, else the number).
QString UserTypeText(int mgFlag);
QString VerifyModeText(int userFlag);
QString AccessGroupText(const QString &groupName, const QString &powerFlag);

// The employees with these ids as the terminal operations take them, in the given order.
QList<TSelectedEmployee> SelectedEmployeesOf(TDM &dm, const QStringList &userIds);

// Batch operation 4 (upload with templates) or 5 (delete) for the employees on the terminals where
// they hold a right (those of the operator's terminals). False when they hold none.
bool RunOnEmployeeTerminals(TDM &dm, int operation, const QStringList &userIds, OperatorInterface &op,
                            const TLoginUser &user = LoginUser);

// The custom employee field names (BasePara.CustomField "a,b,c,"), in order.
QStringList CustomFieldNames(TDM &dm);

// The check each personnel command makes where it runs: the operator's rights reach its ribbon
// item; otherwise he is told "没有操作权限！".
bool MayRunPersonnelCommand(const QString &item, OperatorInterface &op, const TLoginUser &user = LoginUser);
