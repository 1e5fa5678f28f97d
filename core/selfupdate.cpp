#include "core/selfupdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <zip.h>

Q_LOGGING_CATEGORY(lcSelfUpdate, "stlx.selfupdate")

void SwapInUpdater(const QString &programDir)
{
    const QDir dir(programDir);
    const QString pending = dir.filePath(QStringLiteral("Update.tmp"));
    if (!QFileInfo::exists(pending))
        return;
    const QString updater = dir.filePath(QStringLiteral("Update"));
    QFile::remove(updater);
    if (!QFile::rename(pending, updater))
        qCWarning(lcSelfUpdate) << "could not put the new updater in place";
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
        zip_error_fini(&ze);
        return result;
    }
    const zip_int64_t count = zip_get_num_entries(zip.handle, 0);
    // Check every name before writing anything.
    QStringList paths;
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(zip_get_name(zip.handle, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS));
        const QString path = SafeEntryPath(name);
        if (path.isEmpty()) {
            result.error = QStringLiteral("entry leaves the target folder: ") + name;
            return result;
        }
        paths << (name.endsWith('/') ? path + '/' : path);
    }
    const QDir target(targetDir);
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
    if (result.unpacked)
        QFile::remove(archive);
    else
        qCWarning(lcSelfUpdate) << "upgrade.zip not unpacked:" << result.error;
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
