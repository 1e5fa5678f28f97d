/*
 * Adds, renames and deletes rows of the devicegroup table and works out which group commands to
 * offer. Adding and renaming first ask GroupNamed whether another group holds the name, then write
 * through Run, which logs a refused statement; the caller learns the result as a GroupChange. No
 * state is kept between calls.
 */
#include "management/devices/devicegroups.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDeviceGroups, "stlx.devicegroups")

namespace {

// The id of another group with this name, 0 when none has it, -1 when the query failed.
int GroupNamed(const QString &name, int exceptId)
{
    TQuery q(DM);
    q.setSql(
        QStringLiteral("select devicegroupid from devicegroup where devicegroupname=:devicegroupname and devicegroupid<>:id"));
    q.setParam(QStringLiteral("devicegroupname"), name);
    q.setParam(QStringLiteral("id"), exceptId);
    if (!q.open())
        return -1;
    // 0 stands for a free name, so a failed query needs its own value: read as 0 it would let a
    // duplicate through.
    return q.isEmpty() ? 0 : q.field(0).asInteger();
}

bool Run(const QString &sql, const QVariantMap &params)
{
    TQuery q(DM);
    q.setSql(sql);
    for (auto it = params.begin(); it != params.end(); ++it)
        q.setParam(it.key(), it.value());
    if (q.execSql())
        return true;
    qCWarning(lcDeviceGroups) << "device group statement failed:" << q.lastError();
    return false;
}

} // namespace

GroupChange AddDeviceGroup(const QString &name, int parentId, int *newId)
{
    if (name.isEmpty())
        return GroupChange::Nothing;
    const int other = GroupNamed(name, 0);
    if (other < 0)
        return GroupChange::Failed;
    if (other > 0)
        return GroupChange::Duplicate;
    if (!Run(QStringLiteral("insert into devicegroup (devicegroupname, supdevicegroupid) values (:name, :parent)"),
             {{QStringLiteral("name"), name}, {QStringLiteral("parent"), parentId}}))
        return GroupChange::Failed;
    // The id is read back by name, which finds the new row because the name was free before the
    // insert; 0 or -1 is no id.
    if (newId) {
        *newId = GroupNamed(name, 0);
        if (*newId <= 0)
            return GroupChange::Failed;
    }
    return GroupChange::Done;
}

GroupChange RenameDeviceGroup(int groupId, const QString &oldName, const QString &newName)
{
    if (newName.isEmpty() || newName == oldName)
        return GroupChange::Nothing;
    // The group itself is left out, so a new name that the database regards as equal to the old
    // one, say in all but letter case, is no duplicate.
    const int other = GroupNamed(newName, groupId);
    if (other < 0)
        return GroupChange::Failed;
    if (other > 0)
        return GroupChange::Duplicate;
    return Run(QStringLiteral("update devicegroup set devicegroupname=:name where devicegroupid=:id"),
               {{QStringLiteral("name"), newName}, {QStringLiteral("id"), groupId}})
               ? GroupChange::Done
               : GroupChange::Failed;
}

GroupChange DeleteDeviceGroup(int groupId)
{
    const QVariantMap id{{QStringLiteral("id"), groupId}};
    // The terminals are released first and a failure stops here, so a refused release never leads
    // to the group being deleted under them.
    if (!Run(QStringLiteral("update fingerclient set floorid=-1 where floorid=:id"), id)
        || !Run(QStringLiteral("delete from devicegroup where devicegroupid=:id"), id))
        return GroupChange::Failed;
    return GroupChange::Done;
}

GroupCommands GroupCommandsFor(bool selected, bool rootOrParent, GroupCommands current)
{
    if (!selected)
        return {};
    if (rootOrParent) {
        // For example {true, false, true} becomes {true, false, false}.
        current.remove = false;
        return current;
    }
    return {true, true, true};
}
