#pragma once
#include <QFile>
#include <QString>
#include <QStringList>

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
// and nothing of it is written then. Every file is written beside its place first ("<file>.unpack"),
// and all are renamed into place only once every one was written whole: a full disk or an unreadable
// entry leaves the folder as it was.
UnpackResult UnpackArchive(const QString &archive, const QString &targetDir);

// upgrade.zip in the program folder is unpacked there and deleted after a complete unpack. A refused
// archive is moved aside to upgrade.zip.refused, so that it is not tried again at every start; one
// whose files could not all be written stays for the next start.
UnpackResult UnpackUpgradeArchive(const QString &programDir);

// A path below the folder (relative, "/" between parts) whose real place, through any links among
// the folders on its way, is inside the folder. The last part counts by where it leads when it is a
// link. Paths that do not exist yet count by their deepest existing folder.
bool PathStaysInside(const QString &folder, const QString &relativePath);

// Opens path for writing as a new file of its own: whatever had the name before (a leftover, or a
// link or second name planted to make the write land elsewhere) is removed, and the file is created
// without following links. False when that fails.
bool OpenFreshFile(QFile &file, const QString &path);

// The updater writes each new file to "<file>.tmp" and renames it over "<file>" once every file has
// arrived. PutTemporaryInPlace does one such rename: only a regular file of its own (never a link)
// whose folder stays inside the program folder is put in place.
bool PutTemporaryInPlace(const QString &programDir, const QString &file, QString *error = nullptr);

// The replacement of the program's files, recorded before its first rename so that one that was cut
// short (the updater killed, the power gone) is completed at the next start of Update or of the main
// program: every downloaded copy had arrived whole before the journal was written, so finishing the
// renames gives the new version complete.
struct UpgradeJournal
{
    QString version; // recorded in UpdateClient.ini when everything is in place
    QString verNumber;
    QStringList files; // the files to replace, below the program folder
};
bool WriteUpgradeJournal(const QString &programDir, const UpgradeJournal &journal);
void RemoveUpgradeJournal(const QString &programDir);

// The installed version, as UpdateClient.ini records it.
bool RecordInstalledVersion(const QString &programDir, const QString &version, const QString &verNumber);

struct ResumedUpgrade
{
    bool found = false;   // a journal was there
    QStringList failures; // files (or "upgrade.zip: why") that could not be put in place
};
// At a start: completes an interrupted replacement (the renames still due, the archive, the version
// record) and removes the journal. Nothing happens without a journal.
ResumedUpgrade FinishInterruptedUpgrade(const QString &programDir);

// A named step of an upgrade, logged. The tests end the process at a step with
// STLX_KILL_AT_UPGRADE_STEP=<step>, to see what the next start makes of the pieces.
void UpgradeStep(const QString &step);

// The working folders Log, DB and Text; false when one cannot be made.
bool CreateDataFolders(const QString &programDir);
