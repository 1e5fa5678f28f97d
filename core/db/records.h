#pragma once
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Shared routines on the employee, leave-class and operator-log tables, all through DM.

// The integers of a comma list ("0,3,5"), anything that is not one skipped; and the list as SQL text
// for "in (...)" conditions, built only from such integers ("0" when empty, which matches no id in use).
QList<int> ParseIdList(const QString &commaList);
QString SqlIdList(const QList<int> &ids);

// One row of the operator log: the operator's id, the text, the current time. A failing insert is ignored.
void WriteOperatorLog(int operatorId, const QString &text);

// Deletes the employee's rows of every table that refers to him (not his Userinfo row, which is the
// caller's). Stops at the first failure; error says why.
bool DeleteUserRecords(const QString &userId, QString *error = nullptr);
// Moves the employee to the departed-staff pseudo-department (-1).
bool MarkUserLeft(const QString &userId, QString *error = nullptr);

// The terminal numbers of the employee's rights, joined with ","; leaves DM->QryMachine filtered on him.
QString GetUserDeviceList(const QString &userId);
// Every employee's list as GetUserDeviceList gives it, keyed by his id, from one read of the rights:
// for the exports that need the list of every employee.
QHash<QString, QString> UserDeviceLists();
// Grants the employee the listed terminals that exist (access group 0); rights he has stay as they are.
// False when the database refused one of the new rights.
bool GrantUserDevices(const QString &userId, const QString &commaList);

// The items of the leave-class lists: an empty item, the business-trip text, then the class names by id.
QStringList LeaveClassListItems();
// The display colour stored for a leave class name (a 0x00BBGGRR value); white when there is no such class.
int GetLeaveClassColor(const QString &className);

// Stores the custom employee field names ("a,b,c,") in BasePara when they differ from the cached list,
// which then takes the new value. True when something was written.
bool SaveCustomFieldList(const QStringList &names, QString &cachedList);
