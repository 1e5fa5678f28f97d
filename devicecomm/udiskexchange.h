#pragma once
// The USB-disk exchange: terminals without a network write their records, users and templates to a
// flash disk, and read back the users and templates the program writes there. The disk root is the
// mount point of the drive (ending with "/").
#include "core/progress.h"
#include "devicecomm/udiskformat.h"

#include <QString>
#include <QStringList>
#include <optional>

class OperatorInterface;
class TQuery;

// The terminal number the running record import writes into Sensorid.
extern qint64 UDiskMachineNumber;

enum class UDiskFileKind { Records = 1, Users = 2, Templates = 3 };

// The numbered folders of one terminal each directly below folder ("<folder><number>/").
void ListMachineFolders(const QString &folder, QStringList &list);
// The terminal export files of one kind in folder (the ORVAN-C folder), except the backup names.
void ListDeviceExportFiles(UDiskFileKind kind, const QString &folder, QStringList &list);

// Reads one file into the database; each logs its path, its totals and every entry it cannot store,
// and ends after the current entry once BusyFlag is cleared. Returns the totals it logged; none when
// the file does not fit its layout.
std::optional<TImportCounts> ImportUDiskRecords(const QString &path, OperatorInterface &progress);
std::optional<TImportCounts> ImportUDiskUsersYG5(const QString &path, OperatorInterface &progress);
std::optional<TImportCounts> ImportUDiskUsersYG(const QString &path, OperatorInterface &progress);
std::optional<TImportCounts> ImportUDiskUsers(const QString &path, OperatorInterface &progress);
std::optional<TImportCounts> ImportUDiskFingerprints(const QString &path, OperatorInterface &progress);
std::optional<TImportCounts> ImportUDiskFaces(const QString &path, OperatorInterface &progress);

// What became of one entry of a file: stored, passed over (a line says why), or refused by the
// database (its line is logged), which ends the import of the file.
enum class UDiskEntry { Stored, Passed, Refused };
UDiskEntry InsertUDiskRecord(const UDiskAttRecord &record, OperatorInterface &progress);
bool SaveUDiskUser(const UDiskUserFields &fields);
bool SaveUDiskTemplate(const UDiskTemplate &entry);

// The users of the open dataset (all of Userinfo ordered by the numeric id) in the layout of one
// backup family: 1 BAK.YG5, 2 ORVAN-C/YG, 3 BAK.YG2. A stopped export leaves no file.
bool ExportUDiskUsers(int family, const QString &diskRoot, TQuery &users, OperatorInterface &progress);
// The templates of one family: 1 BAK.ZW, 2 ORVAN-C/ZW, 3 BAK.ZW2 (each with BAK-M.ZW for large
// templates), 4 BAK.FAC (faces).
bool ExportUDiskFingerprints(int family, const QString &diskRoot, OperatorInterface &progress);

// The disk's ORVAN-C folder, whatever the letter case it was written with.
QString UDiskExportFolder(const QString &diskRoot);
