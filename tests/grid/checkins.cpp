/*
 * Generates check-ins inside the database, with a recursive query on SQLite and generate_series
 * otherwise. Both statements must compute the same values, since the grid tests expect the same
 * cells on either kind: row 1000 gets employee "0", 16:40:00, state 4, terminal 1, unchecked.
 */
#include "checkins.h"

#include "core/db/datamodule.h"

bool FillCheckins(DbKind kind, int rows, QString *error)
{
    TQuery q(DM);
    if (kind == DbKind::SQLite) {
        q.setSql(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < :rows)"
            " insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, Checked)"
            " select cast(i % 1000 as text), datetime('2024-01-01', '+' || i || ' minutes'), i % 6, 1 + i % 4, i % 2 from n"));
    } else {
        q.setSql(QStringLiteral(
            "insert into Checkinout (Userid, CheckTime, CheckType, Sensorid, Checked)"
            " select cast(i % 1000 as varchar), timestamp '2024-01-01' + i * interval '1 minute', i % 6, 1 + i % 4, i % 2"
            " from generate_series(1, :rows) i"));
    }
    q.setParam(QStringLiteral("rows"), rows);
    const bool ok = q.execSql();
    if (!ok && error)
        *error = q.lastError();
    return ok;
}
