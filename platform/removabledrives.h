#pragma once
#include <QString>
#include <QStringList>
#include <memory>

// Removable drives (USB flash disks) that terminals without a network write their files to.
// Each root ends with "/".
class RemovableDrives
{
public:
    virtual ~RemovableDrives() = default;
    virtual QStringList roots() const = 0;
};

// The mounted file systems whose block device the kernel marks removable or that sit on a USB bus.
class MountedRemovableDrives : public RemovableDrives
{
public:
    explicit MountedRemovableDrives(QString mountsFile = QStringLiteral("/proc/self/mounts"),
                                    QString sysBlock = QStringLiteral("/sys/class/block"));
    QStringList roots() const override;

private:
    bool isRemovable(const QString &device) const;
    QString m_mountsFile;
    QString m_sysBlock;
};

// Plain folders standing in for drives: the tests' disks, or a folder chosen in the settings.
class FolderDrives : public RemovableDrives
{
public:
    explicit FolderDrives(QStringList folders);
    QStringList roots() const override;

private:
    QStringList m_folders;
};
