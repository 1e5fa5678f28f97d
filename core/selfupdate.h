#pragma once
#include <QString>

// Leftovers of a self-update, taken care of at the next start of the main program.

// What became of Update.tmp, the new updater delivered while the old one ran.
struct UpdaterSwap
{
    enum Outcome {
        None,    // no Update.tmp
        Swapped, // Update.tmp is now Update
        Failed,  // it could not be renamed: the old updater stays
        Refused, // Update.tmp is no regular file (a folder, a link): moved aside, the old updater stays
    } outcome = None;
    QString detail; // why, and where a refused one went
};
// Update.tmp replaces Update when it is a regular file of its own (never a link or a folder).
UpdaterSwap SwapInUpdater(const QString &programDir);

struct UnpackResult
{
    bool unpacked = false; // every entry was written
    bool refused = false;  // the archive cannot be used at all: unreadable, or an entry would leave the folder
    int files = 0;
    QString error;   // why the archive was not unpacked completely
    QString movedTo; // where a refused upgrade.zip was put aside
};

// Unpacks archive into targetDir with libzip. An entry whose path would leave targetDir (absolute
// names, "..", or a folder on the way that is a link leading out of targetDir) refuses the archive,
// and nothing of it is written then. Every file goes to a temporary name first and is renamed into
// place, so a file being replaced is never left half written.
UnpackResult UnpackArchive(const QString &archive, const QString &targetDir);

// upgrade.zip in the program folder is unpacked there and deleted after a complete unpack. A refused
// archive is moved aside to upgrade.zip.refused, so that it is not tried again at every start; one
// whose files could not all be written stays for the next start.
UnpackResult UnpackUpgradeArchive(const QString &programDir);

// The working folders Log, DB and Text; false when one cannot be made.
bool CreateDataFolders(const QString &programDir);
