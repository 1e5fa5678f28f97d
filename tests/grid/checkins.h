#pragma once
#include "core/db/dbkind.h"

#include <QString>

// Fills Checkinout of DM's database with `rows` check-ins in one statement: Logid 1 to rows, employees
// "0" to "999" in turn, one minute apart from 2024-01-01 00:01:00, states 0 to 5, terminals 1 to 4,
// every other one checked. False when the statement fails.
bool FillCheckins(DbKind kind, int rows, QString *error);

// The check-ins in the order they were stored.
inline const QString CheckinQuery =
    QStringLiteral("select Logid, Userid, CheckTime, CheckType, Sensorid, Checked from Checkinout order by Logid");
