#pragma once
// The device groups: a tree of named groups (DeviceGroup) into which terminals are filed
// (FingerClient.floorid, -1 for none). Names are unique, on adding and on renaming alike; a group is
// deleted and its terminals released by its id.
#include <QString>

enum class GroupChange {
    Done,
    Nothing,   // empty name, or a rename to the same text
    Duplicate, // another group already has that name
    Failed,    // the database refused the statement
};

// A new group under parentId; *newId gets its devicegroupid.
GroupChange AddDeviceGroup(const QString &name, int parentId, int *newId = nullptr);
// Gives group groupId (now called oldName) the name newName.
GroupChange RenameDeviceGroup(int groupId, const QString &oldName, const QString &newName);
// Releases the group's terminals (floorid -1) and deletes the group.
GroupChange DeleteDeviceGroup(int groupId);

// What the group buttons and the tree's menu offer: with no group selected nothing; for the root or a
// group with subgroups no delete (add and modify keep the state they had); for any other group all.
struct GroupCommands
{
    bool add = false, modify = false, remove = false;
};
GroupCommands GroupCommandsFor(bool selected, bool rootOrParent, GroupCommands current);
