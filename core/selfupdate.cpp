#include "core/selfupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <zip.h>

Q_LOGGING_CATEGORY(lcSelfUpdate, "stlx.selfupdate")

namespace {
// Puts a refused file or folder aside under name + ".refused" (an older one there is replaced when it
// is a file). Returns the new path, or empty when it could not be moved.
QString MoveAside(const QString &path)
{
    const QString aside = path + QStringLiteral(".refused");
    const QFileInfo old(aside);
    if (old.exists() || old.isSymLink())
        QFile::remove(aside);
    return QFile::rename(path, aside) || QDir().rename(path, aside) ? aside : QString();
}
} // namespace

UpdaterSwap SwapInUpdater(const QString &programDir)
{
    const QDir dir(programDir);
    const QString pending = dir.filePath(QStringLiteral("Update.tmp"));
    const QFileInfo info(pending);
    UpdaterSwap swap;
    if (!info.exists() && !info.isSymLink())
        return swap;
    // Only a regular file of its own becomes the updater: a link could make Update any file of the
    // computer, a folder is no program.
    if (info.isSymLink() || !info.isFile()) {
        swap.outcome = UpdaterSwap::Refused;
        const QString aside = MoveAside(pending);
        swap.detail = (info.isSymLink() ? QStringLiteral("Update.tmp is a link") : QStringLiteral("Update.tmp is not a file"))
                      + (aside.isEmpty() ? QString() : QStringLiteral("; moved to ") + aside);
        qCWarning(lcSelfUpdate) << "updater not replaced:" << swap.detail;
        return swap;
    }
    const QString updater = dir.filePath(QStringLiteral("Update"));
    QFile::remove(updater);
    if (!QFile::rename(pending, updater)) {
        swap.outcome = UpdaterSwap::Failed;
        swap.detail = QStringLiteral("cannot rename Update.tmp to Update");
        qCWarning(lcSelfUpdate) << "could not put the new updater in place";
        return swap;
    }
    swap.outcome = UpdaterSwap::Swapped;
    return swap;
}

namespace {
// The entry's path below the target, or empty when it would leave the target folder.
QString SafeEntryPath(const QString &name)
{
    if (name.isEmpty() || name.startsWith('/') || name.startsWith('\\') || name.contains(QLatin1String(":")))
        return {};
    const QString cleaned = QDir::cleanPath(QString(name).replace('\\', '/'));
    if (cleaned == QLatin1String("..") || cleaned.startsWith(QLatin1String("../")) || cleaned.startsWith('/'))
        return {};
    return cleaned;
}

// The entry's target stays inside the folder also through links: the target itself, or the deepest
// folder of its path that exists already, resolves (links and all) to a place inside the folder. A
// link in the final place counts by where it leads, since the file would be written there.
bool StaysInside(const QDir &target, const QString &path)
{
    const QString root = QFileInfo(target.path()).canonicalFilePath();
    if (root.isEmpty())
        return false;
    QString existing = target.filePath(path);
    if (const QFileInfo final(existing); final.isSymLink())
        existing = final.symLinkTarget();
    while (!QFileInfo::exists(existing) && existing.size() > 1)
        existing = QFileInfo(existing).path();
    const QString resolved = QFileInfo(existing).canonicalFilePath();
    return resolved == root || resolved.startsWith(root + QLatin1Char('/'));
}

struct ZipArchive
{
    zip_t *handle = nullptr;
    ~ZipArchive()
    {
        if (handle)
            zip_discard(handle);
    }
};
} // namespace

UnpackResult UnpackArchive(const QString &archive, const QString &targetDir)
{
    UnpackResult result;
    int error = 0;
    ZipArchive zip;
    zip.handle = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error);
    if (!zip.handle) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        result.error = QString::fromUtf8(zip_error_strerror(&ze));
        result.refused = true;
        zip_error_fini(&ze);
        return result;
    }
    const zip_int64_t count = zip_get_num_entries(zip.handle, 0);
    // Check every name before writing anything.
    const QDir target(targetDir);
    QStringList paths;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(zip.handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
        const QString path = SafeEntryPath(name);
        if (path.isEmpty() || !StaysInside(target, path)) {
            result.error = QStringLiteral("entry leaves the target folder: ") + name;
            result.refused = true;
            return result;
        }
        paths << (name.endsWith('/') ? path + '/' : path);
    }
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString &path = paths[static_cast<int>(i)];
        if (path.endsWith('/')) {
            target.mkpath(path);
            continue;
        }
        const QString destination = target.filePath(path);
        target.mkpath(QFileInfo(path).path());
        zip_file_t *entry = zip_fopen_index(zip.handle, static_cast<zip_uint64_t>(i), 0);
        if (!entry) {
            result.error = QStringLiteral("cannot read ") + path;
            return result;
        }
        QSaveFile out(destination);
        bool ok = out.open(QIODevice::WriteOnly);
        char buffer[65536];
        zip_int64_t n = 0;
        while (ok && (n = zip_fread(entry, buffer, sizeof buffer)) > 0)
            ok = out.write(buffer, n) == n;
        zip_fclose(entry);
        if (!ok || n < 0 || !out.commit()) {
            result.error = QStringLiteral("cannot write ") + path;
            return result;
        }
        ++result.files;
    }
    result.unpacked = true;
    return result;
}

UnpackResult UnpackUpgradeArchive(const QString &programDir)
{
    const QString archive = QDir(programDir).filePath(QStringLiteral("upgrade.zip"));
    if (!QFileInfo::exists(archive))
        return {};
    UnpackResult result = UnpackArchive(archive, programDir);
    if (result.unpacked) {
        QFile::remove(archive);
        return result;
    }
    qCWarning(lcSelfUpdate) << "upgrade.zip not unpacked:" << result.error;
    if (result.refused) {
        result.movedTo = MoveAside(archive);
        qCWarning(lcSelfUpdate) << "refused upgrade.zip moved to" << result.movedTo;
    }
    return result;
}

bool CreateDataFolders(const QString &programDir)
{
    const QDir dir(programDir);
    bool ok = true;
    for (const char *folder : {"Log", "DB", "Text"})
        ok = dir.mkpath(QString::fromLatin1(folder)) && ok;
    return ok;
}
