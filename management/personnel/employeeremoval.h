#pragma once
// Deleting employees and marking them as departed ("删除人员", "人员离职"): after the operator confirms
// (with the box "同时从机器上删除人员信息"), each selected employee in turn, with the progress window
// and its Stop, then, when not stopped and the box was ticked, their removal from the terminals
// where they hold a right (batch operation 5).
//
// A deletion removes the employee's records and his Userinfo row; a stopped deletion removes only the
// employees processed before Stop, the others keep their row and their records. Departing moves the
// employee to the departed staff (Deptid -1); his row and records stay.
#include "core/operatorinterface.h"
#include "core/operatorrights.h"

#include <QStringList>

class TDM;

enum class TRemoval { Delete, Leave };

struct TRemovalOutcome
{
    bool started = false;       // the operator had the right and confirmed
    bool stopped = false;       // Stop was pressed
    bool fromTerminals = false; // the terminal operation ran
    QStringList processed;      // the employees handled, in order
};

TRemovalOutcome RemoveEmployees(TDM &dm, TRemoval kind, const QStringList &userIds, OperatorInterface &op,
                                const TLoginUser &user = LoginUser);
