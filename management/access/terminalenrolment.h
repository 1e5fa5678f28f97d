#pragma once
// Employees enrolled on terminals or removed from them for the rights dialogs: batch operation 4
// (upload with templates) or 5 (delete) of the device layer over chosen terminals of the operator.
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
#include "devicecomm/persontransfer.h"

#include <QList>
#include <QSet>

// Runs the batch operation for the employees over those of clientNumbers that are the operator's
// terminals (every terminal for ADMIN), without the layer's questions; the progress window and its
// log go to the operator. An employee is sent to, or removed from, a terminal only where he has a
// UserPower row for it (the operations' rule), and his row's group goes with him. The device list
// (DM->MemDeviceCard) and the selected employees of the device layer are as before afterwards.
// Does nothing while another long operation runs or when no terminal is left. Works on the program's
// data module DM, as the device layer does.
void RunOnOperatorTerminals(int operation, const QSet<int> &clientNumbers, const QList<TSelectedEmployee> &employees,
                            OperatorInterface &op, const TLoginUser &user = LoginUser);
