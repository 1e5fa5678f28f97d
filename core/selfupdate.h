#pragma once
#include <QString>

// Leftovers of a self-update, taken care of at the next start of the main program.

// Update.tmp (a new updater delivered while the old one ran) replaces Update. Failures are ignored:
// the old updater then stays.
void SwapInUpdater(const QString &programDir);

struct UnpackResult
{
    bool unpacked = false;   // every entry was written
    int files = 0;
    QString error;           // why the archive was not unpacked completely
};

// Unpacks archive into targetDir with libzip. An entry whose path would leave targetDir (absolute
// names, "..") is refused and nothing of the archive is written then. Every file goes to a temporary
// name first and is renamed into place, so a file being replaced is never left half written.
UnpackResult UnpackArchive(const QString &archive, const QString &targetDir);

// upgrade.zip in the program folder is unpacked there and deleted only after a complete unpack.
UnpackResult UnpackUpgradeArchive(const QString &programDir);

// The working folders Log, DB and Text; false when one cannot be made.
bool CreateDataFolders(const QString &programDir);
