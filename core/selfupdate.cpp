#include "core/selfupdate.h"

#include "platform/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

#include <zip.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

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

// The name a file of the archive is written under before it is moved into place.
QString Beside(const QString &destination)
{
    return destination + QStringLiteral(".unpack");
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
    // Every file is written beside its place first, and moved in only once all of them were written
    // whole: a disk that fills up (or an entry that cannot be read) leaves the folder as it was, not
    // half old and half new.
    QStringList staged;
    const auto discard = [&staged] {
        for (const QString &destination : std::as_const(staged))
            QFile::remove(Beside(destination));
    };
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
            discard();
            result.error = QStringLiteral("cannot read ") + path;
            return result;
        }
        QFile out;
        bool ok = OpenFreshFile(out, Beside(destination));
        char buffer[65536];
        zip_int64_t n = 0;
        while (ok && (n = zip_fread(entry, buffer, sizeof buffer)) > 0)
            ok = out.write(buffer, n) == n;
        zip_fclose(entry);
        ok = ok && n >= 0 && out.flush();
        out.close();
        if (!staged.contains(destination))
            staged << destination;
        if (!ok) {
            discard();
            result.error = QStringLiteral("cannot write ") + path;
            return result;
        }
    }
    for (qsizetype k = 0; k < staged.size(); ++k) {
        const QString &destination = staged[k];
        if (std::rename(QFile::encodeName(Beside(destination)).constData(), QFile::encodeName(destination).constData()) != 0) {
            // Only a folder where a file should go gets here; the archive stays for the next start.
            for (qsizetype rest = k; rest < staged.size(); ++rest)
                QFile::remove(Beside(staged[rest]));
            result.error = QStringLiteral("cannot write ") + target.relativeFilePath(destination);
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

bool PathStaysInside(const QString &folder, const QString &relativePath)
{
    return StaysInside(QDir(folder), relativePath);
}

bool OpenFreshFile(QFile &file, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    if (::unlink(name.constData()) != 0 && errno != ENOENT)
        return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

bool PutTemporaryInPlace(const QString &programDir, const QString &file, QString *error)
{
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        qCWarning(lcSelfUpdate) << "not put in place:" << file << why;
        return false;
    };
    if (!PathStaysInside(programDir, QFileInfo(file).path()))
        return fail(QStringLiteral("its folder leads outside the program folder"));
    const QString temporary = QDir(programDir).filePath(file + QStringLiteral(".tmp"));
    const QFileInfo copy(temporary);
    if (copy.isSymLink() || !copy.isFile())
        return fail(QStringLiteral("the new copy is no regular file"));
    // rename() replaces the target in one step: it is either the old file or the new one.
    if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(QDir(programDir).filePath(file)).constData())
        != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    return true;
}

namespace {
const QString JournalName = QStringLiteral("upgrade.journal");
} // namespace

bool WriteUpgradeJournal(const QString &programDir, const UpgradeJournal &journal)
{
    // One "key=value" a line; a file name may hold "=", so only the first one splits.
    QByteArray text = "Version=" + journal.version.toUtf8() + "\nVerNumber=" + journal.verNumber.toUtf8() + '\n';
    for (const QString &file : journal.files)
        text += "File=" + file.toUtf8() + '\n';
    QSaveFile out(QDir(programDir).filePath(JournalName));
    return out.open(QIODevice::WriteOnly) && out.write(text) == text.size() && out.commit();
}

void RemoveUpgradeJournal(const QString &programDir)
{
    QFile::remove(QDir(programDir).filePath(JournalName));
}

bool RecordInstalledVersion(const QString &programDir, const QString &version, const QString &verNumber)
{
    IniFile client(QDir(programDir).filePath(QStringLiteral("UpdateClient.ini")));
    return client.writeString(QStringLiteral("CurrentVer"), QStringLiteral("Version"), version)
           && client.writeString(QStringLiteral("CurrentVer"), QStringLiteral("VerNumber"), verNumber);
}

ResumedUpgrade FinishInterruptedUpgrade(const QString &programDir)
{
    ResumedUpgrade resumed;
    QFile file(QDir(programDir).filePath(JournalName));
    if (!file.open(QIODevice::ReadOnly))
        return resumed;
    resumed.found = true;
    UpgradeJournal journal;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const qsizetype equals = line.indexOf('=');
        const QByteArray key = line.left(equals);
        const QString value = QString::fromUtf8(line.mid(equals + 1));
        if (equals <= 0)
            continue;
        if (key == "Version")
            journal.version = value;
        else if (key == "VerNumber")
            journal.verNumber = value;
        else if (key == "File")
            journal.files << value;
    }
    file.close();
    qCWarning(lcSelfUpdate) << "an interrupted upgrade is completed:" << journal.files.size() << "files";
    for (const QString &name : std::as_const(journal.files)) {
        // A copy that is gone was put in place before the interruption.
        const QFileInfo copy(QDir(programDir).filePath(name + QStringLiteral(".tmp")));
        if (SafeEntryPath(name) != name || (!copy.exists() && !copy.isSymLink()))
            continue;
        if (!PutTemporaryInPlace(programDir, name))
            resumed.failures << name;
    }
    const UnpackResult archive = UnpackUpgradeArchive(programDir);
    if (!archive.error.isEmpty())
        resumed.failures << QStringLiteral("upgrade.zip: ") + archive.error;
    if (resumed.failures.isEmpty() && !journal.verNumber.isEmpty()
        && !RecordInstalledVersion(programDir, journal.version, journal.verNumber))
        resumed.failures << QStringLiteral("UpdateClient.ini");
    RemoveUpgradeJournal(programDir);
    return resumed;
}

void UpgradeStep(const QString &step)
{
    qCInfo(lcSelfUpdate) << "upgrade step:" << step;
    static const QByteArray killAt = qgetenv("STLX_KILL_AT_UPGRADE_STEP");
    if (!killAt.isEmpty() && step.toUtf8() == killAt)
        ::raise(SIGKILL);
}

bool CreateDataFolders(const QString &programDir)
{
    const QDir dir(programDir);
    bool ok = true;
    for (const char *folder : {"Log", "DB", "Text"})
        ok = dir.mkpath(QString::fromLatin1(folder)) && ok;
    return ok;
}
