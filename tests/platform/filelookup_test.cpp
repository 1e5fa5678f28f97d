/*
 * Checks finding a file whose name is written in another case, and listing the root folders of
 * drives. The drive tests run on a made-up device tree and mount table in a temporary folder, so
 * they do not depend on the machine's own disks.
 */
#include "platform/filelookup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(FileLookup, FindsNamesWrittenInAnotherCase)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("languages");
    QFile f(dir.filePath("languages/English.lng"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(FindPathIgnoringCase(dir.path(), "Languages/english.LNG"), dir.filePath("languages/English.lng"));
    // A name that is not found comes back as it was asked for, and the slash ending the folder is
    // not doubled.
    EXPECT_EQ(FindPathIgnoringCase(dir.path() + "/", "Languages/Missing.lng"), dir.path() + "/Languages/Missing.lng");
}

#include "platform/removabledrives.h"

namespace {
// The folder has to exist already, as opening a file does not create it.
void Touch(const QString &path, const QByteArray &content = {})
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}
} // namespace

TEST(RemovableDrives, MountedDrivesOnRemovableOrUsbDisks)
{
    // A small copy of what the kernel shows: sdb removable, sdc on a USB bus, sda fixed.
    QTemporaryDir dir;
    QDir d(dir.path());
    d.mkpath("devices/pci/ata1/block/sda/sda1");
    d.mkpath("devices/pci/usb1/block/sdc/sdc1");
    d.mkpath("devices/pci/ata2/block/sdb/sdb1");
    Touch(dir.filePath("devices/pci/ata1/block/sda/removable"), "0\n");
    Touch(dir.filePath("devices/pci/ata1/block/sda/sda1/partition"), "1\n");
    Touch(dir.filePath("devices/pci/ata2/block/sdb/removable"), "1\n");
    Touch(dir.filePath("devices/pci/ata2/block/sdb/sdb1/partition"), "1\n");
    Touch(dir.filePath("devices/pci/usb1/block/sdc/removable"), "0\n");
    Touch(dir.filePath("devices/pci/usb1/block/sdc/sdc1/partition"), "1\n");
    d.mkpath("class");
    // Each link is named after its partition and leads into the device tree, where the disk's
    // removable file and the USB bus in the path can be found.
    for (const char *link : {"ata1/block/sda/sda1", "ata2/block/sdb/sdb1", "usb1/block/sdc/sdc1"})
        QFile::link(dir.filePath(QString("devices/pci/") + link), dir.filePath("class/" + QString(link).section('/', -1)));
    // The mount table writes a blank in a path as \040, which has to come back as a blank in the
    // root.
    Touch(dir.filePath("mounts"), "/dev/sda1 / ext4 rw 0 0\n"
                                  "proc /proc proc rw 0 0\n"
                                  "/dev/sdb1 /media/op/MY\\040DISK vfat rw 0 0\n"
                                  "/dev/sdc1 /media/op/USB vfat rw 0 0\n");
    MountedRemovableDrives drives(dir.filePath("mounts"), dir.filePath("class"));
    // sdc1 is listed although its removable file says 0, because its path runs through usb1. The
    // roots keep the order of the mount table and end in a slash.
    EXPECT_EQ(drives.roots(), QStringList({"/media/op/MY DISK/", "/media/op/USB/"}));
}

TEST(RemovableDrives, FolderDrivesListExistingFolders)
{
    QTemporaryDir dir;
    FolderDrives drives({dir.path(), dir.filePath("missing")});
    // The missing folder is left out without an error.
    EXPECT_EQ(drives.roots(), QStringList({dir.path() + "/"}));
}
