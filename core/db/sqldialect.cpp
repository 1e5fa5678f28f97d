/*
 * Turns text ids into sortable numbers for either database.
 */
#include "core/db/sqldialect.h"

QString NumericIdOrder(DbKind kind, const QString &column)
{
    // Eighteen digits always fit a bigint, so the cast cannot overflow.
    if (kind == DbKind::PostgreSQL)
        return QStringLiteral("(case when %1 ~ '^[0-9]{1,18}$' then cast(%1 as bigint) end)").arg(column);
    return QStringLiteral("cast(%1 as integer)").arg(column);
}
