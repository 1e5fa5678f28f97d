#pragma once
// The device tab's USB-disk menu without a window: the drive list (C_U), and the three commands that
// walk the disk's folders in a fixed order and hand every file to the USB-disk readers and writers
// (devicecomm/udiskexchange.h). Drives are mount points ("/media/op/DISK/"), never letters. Progress,
// Stop, questions and messages go through the operator interface; each command tells its outcome.
#include "core/operatorinterface.h"

#include <QString>
#include <QStringList>
#include <memory>

class IniFile;
class RemovableDrives;

// The drives the menu offers: the mounted removable file systems, or, when [UDisk] Folders of
// Att.ini names folders (separated by ";"), those folders as drives.
std::unique_ptr<RemovableDrives> ConfiguredRemovableDrives(const IniFile &ini);

// How a command ended: not started (no disk, cancelled, no employee), or finished with its headline.
struct TUDiskOutcome
{
    bool ran = false;
    bool stopped = false;          // the operator pressed Stop
    bool nothingFound = false;     // no record file ("Msg195") or no user file ("Msg196") opened
    QString headline;              // the progress window's last headline
    bool employeesChanged = false; // the personnel views are to be read again
};

// The four terminal families of the backup, in their order, with the line each is announced by.
struct TUDiskFamily
{
    int number;
    const char *line;
    bool users; // family 4 gets templates only
};
extern const TUDiskFamily UDiskFamilies[4];

class TUDiskMenu
{
public:
    TUDiskMenu(OperatorInterface &op, const RemovableDrives &drives);

    // U_Refresh: the removable drives now mounted; the last one is chosen (none when there is none).
    void U_Refresh();
    const QStringList &driveItems() const { return m_items; }
    int selectedDrive() const { return m_selected; }
    void selectDrive(int index);
    QString currentDrive() const;

    // U_Record: the record files of the ORVAN-C folder, then the "bak.kq" of every machine folder.
    TUDiskOutcome U_RecordClick();
    // U_Restore: the user files (and their templates) of the ORVAN-C folder, then the backup files of
    // the drive root and of every machine folder.
    TUDiskOutcome U_RestoreClick();
    // U_Backup: every employee, ordered by the number of the id, in the layouts of the four families.
    TUDiskOutcome U_BackupClick();

private:
    // The drive (refreshed when none is chosen) and the operator's go-ahead; empty when not to start.
    QString confirmedDrive();
    // The progress window of a command, titled with its ribbon button's caption.
    void beginProgress(const char *item);
    // The end of a reading command: what was not found, else completed or stopped.
    TUDiskOutcome endReading(bool nothingFound, const QString &nothingFoundText);

    OperatorInterface &m_op;
    const RemovableDrives &m_drives;
    QStringList m_items;
    int m_selected = -1;
};
