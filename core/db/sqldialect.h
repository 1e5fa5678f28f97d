#pragma once
#include "core/db/dbkind.h"

#include <QString>

// An expression that orders an employee-id column by its number (ids are text compared as numbers).
// On the server a text that is not a number sorts last instead of failing the whole statement.
QString NumericIdOrder(DbKind kind, const QString &column);
