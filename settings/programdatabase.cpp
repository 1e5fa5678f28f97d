/*
 * Runs the schema upgrade with a hook that recomputes the access times. A failure of either goes
 * to the log as a warning; the caller gets no result.
 */
#include "settings/programdatabase.h"

#include "core/db/datamodule.h"
#include "core/db/upgrade.h"
#include "management/access/accessgroups.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcUpgrade, "stlx.startup", QtInfoMsg)
}

void UpgradeProgramDatabase(TDM &dm)
{
    QString upgradeError;
    const UpgradeHooks hooks{[&dm] {
        QString error;
        if (!RehashAccessTimes(dm, &error))
            qCWarning(lcUpgrade) << "access time zones:" << error;
    }};
    if (!UpgradeDatabase(hooks, &upgradeError))
        qCWarning(lcUpgrade) << "database upgrade:" << upgradeError;
}
