#pragma once
#include <QString>

// The check a command makes before it acts: when the operator's rights do not reach the ribbon item,
// tells him "没有操作权限！" and returns false.
bool CheckOperatorRight(const QString &item);
