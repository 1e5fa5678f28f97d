/*
 * Finds the folders under which removable drives can be reached. One implementation reads the
 * mount table, keeps the entries whose block device sysfs shows as removable or on USB, and
 * unescapes their mount points; the other returns those of its given folders that exist. Nothing
 * is cached: each roots() call looks again.
 */
#include "platform/removabledrives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString WithSlash(QString path)
{
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

// /proc/mounts writes blanks and other special characters in paths as octal escapes ("\040").
QString UnescapeMountPath(const QByteArray &field)
{
    // Bytes are collected first and decoded as UTF-8 at the end, since a character may span
    // several bytes. In "MY\040DISK" the octal 040 is 32, a blank; a backslash without an octal
    // number after it stays as it is.
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += static_cast<char>(value);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    return QString::fromUtf8(out);
}
} // namespace

MountedRemovableDrives::MountedRemovableDrives(QString mountsFile, QString sysBlock)
    : m_mountsFile(std::move(mountsFile)), m_sysBlock(std::move(sysBlock))
{
}

bool MountedRemovableDrives::isRemovable(const QString &device) const
{
    // The block class lists disks and partitions; a partition's folder lies inside its disk's folder.
    QString node = QFileInfo(m_sysBlock + '/' + QFileInfo(device).fileName()).canonicalFilePath();
    if (node.isEmpty())
        return false;
    // For /dev/sdb1 the node ends in sdb/sdb1 and becomes sdb, because only the whole disk has a
    // "removable" file.
    if (QFileInfo::exists(node + QStringLiteral("/partition")))
        node = QFileInfo(node).path();
    QFile removable(node + QStringLiteral("/removable"));
    if (removable.open(QIODevice::ReadOnly) && removable.readAll().trimmed() == "1")
        return true;
    // USB hard disks usually report 0 there, so the bus in the resolved path decides.
    return node.contains(QLatin1String("/usb"));
}

QStringList MountedRemovableDrives::roots() const
{
    QStringList roots;
    QFile mounts(m_mountsFile);
    if (!mounts.open(QIODevice::ReadOnly))
        return roots;
    const QList<QByteArray> lines = mounts.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // Split before unescaping, so that an escaped blank in a path cannot shift the fields.
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 2 || !fields[0].startsWith("/dev/"))
            continue;
        const QString device = UnescapeMountPath(fields[0]);
        if (isRemovable(device)) {
            const QString root = WithSlash(UnescapeMountPath(fields[1]));
            if (!roots.contains(root))
                roots << root;
        }
    }
    return roots;
}

FolderDrives::FolderDrives(QStringList folders) : m_folders(std::move(folders))
{
}

QStringList FolderDrives::roots() const
{
    QStringList roots;
    for (const QString &folder : m_folders)
        if (QFileInfo(folder).isDir())
            roots << WithSlash(QDir(folder).absolutePath());
    return roots;
}
