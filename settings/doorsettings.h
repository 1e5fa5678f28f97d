#pragma once
// The access page's transfer: every stored time zone and access group written to the terminals the
// operator picks in the device selection, after the check of his right to the page (rights word 1
// item 9). The groups and zones themselves are stored by management/access/accessgroups.h.
#include "core/operatorrights.h"
#include "core/login/pageaction.h"

#include <functional>

// "更新门禁设置到终端设备": selectAndRun is the device selection, which runs the batch operation over the
// terminals ticked there when the operator confirms. Nothing when he cancelled or there is no selection.
TActionOutcome SendAccessSettings(OperatorInterface &op, const TLoginUser &user,
                                  const std::function<bool(int operation)> &selectAndRun);
