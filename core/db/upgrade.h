#pragma once
#include <QString>
#include <functional>

struct UpgradeHooks
{
    // Recomputes the access-time keys once the column for them was added (the door-access part owns it).
    std::function<void()> rehashAccessTimes;
};

// Brings the connected database to the current schema: a new, empty database is created at the current
// version; an older one gets the missing columns, tables and views, each step guarded by its probe.
// Ensures the default operator group and operator (only while their tables are empty) and the root
// device group. Uses DM->Qry. False only when the operator tables cannot be read (error then says why).
bool UpgradeDatabase(const UpgradeHooks &hooks = {}, QString *error = nullptr);

// Runs a script of batches through DM->Qry: a batch ends at a line "GO" (any case, nothing else on
// the line); the lines of a batch are joined without a separator; text after the last "GO" is not run.
// Stops at the first batch that fails (error says why).
bool RunSqlBatches(const QString &script, QString *error = nullptr);

// Runs every UpSql/*.sql script once (RunSqlBatches). A script whose batches all ran is deleted; one
// that failed is logged in err.log and moved to UpSql/failed/.
void RunUpgradeScripts();

// The statistics table MemStat, created when it is missing (the statistics run calls this).
bool EnsureMemStatTable();
