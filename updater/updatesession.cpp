#include "updater/updatesession.h"

#include "core/language.h"
#include "core/messagepump.h"
#include "core/selfupdate.h"
#include "core/updatecheck.h"
#include "platform/inifile.h"
#include "updater/filecheck.h"
#include "updater/manifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
// The version file and the readme are short texts; a program file may be large, but each is held in
// memory whole before it is written.
constexpr qint64 TextBytes = 1024 * 1024;
constexpr qint64 FileBytes = qint64(512) * 1024 * 1024;
const QString Section = QStringLiteral("FrmUpdate");
const QString ManifestName = QStringLiteral("Upgrade.html");
const QString ArchiveName = QStringLiteral("upgrade.zip");
} // namespace

UpdateSession::UpdateSession(UpdaterSettings settings, UpdateView &view, UpdateSessionOptions options)
    : m_settings(std::move(settings)), m_view(view), m_options(std::move(options))
{
}

QString UpdateSession::text(const QString &key, const QString &defaultText) const
{
    return ReadLanguageString(m_settings.language(), Section, key, defaultText);
}

HttpsResponse UpdateSession::fetch(const QString &address, qint64 maxBytes)
{
    HttpsClient client;
    if (m_options.ssl)
        client.setSslConfiguration(*m_options.ssl);
    m_view.setProgress(0, 0);
    client.setProgress([this](qint64 received, qint64 total) { m_view.setProgress(received, total > 0 ? total : received); });
    HttpsRequest request;
    request.url = QUrl(address, QUrl::TolerantMode);
    request.timeoutMs = m_options.requestTimeoutMs;
    request.maxBytes = maxBytes;
    request.headers = {{"Accept", "text/html, */*"}, {"User-Agent", "Mozilla/3.0 (compatible; Indy Library)"}};
    HttpsResponse response = client.send(request);
    if (response.ok)
        m_view.setProgress(response.body.size(), response.body.size());
    return response;
}

UpdateSession::CheckResult UpdateSession::checkNewVersion()
{
    // At a later activation the offered number would be compared with itself: the check runs once.
    if (m_checked)
        return *m_checked;
    auto end = [this](CheckResult result) {
        m_checked = result;
        m_view.setButtons(result == CheckResult::Offered, true);
        return result;
    };
    m_view.setButtons(false, true);

    const QString address = m_settings.serverUrl + QStringLiteral("Upgrade.html?v=") + QString::number(m_settings.verN);
    HttpsResponse answer = fetch(address, TextBytes);
    if (!answer.ok) {
        DelayWithMessages(m_options.retryDelayMs);
        answer = fetch(address, TextBytes);
    }
    if (!answer.ok) {
        m_view.addLine(text(QStringLiteral("Msg1"), QStringLiteral("Failed to connect to the server.")));
        return end(CheckResult::ServerFailed);
    }

    // Stored byte for byte: the main program's own check reads the same file.
    const QString manifestPath = m_settings.programDir + ManifestName;
    QSaveFile store(manifestPath);
    if (!store.open(QIODevice::WriteOnly) || store.write(answer.body) != answer.body.size() || !store.commit()) {
        m_view.addLine(FormatText(text(QStringLiteral("CannotWrite"), QStringLiteral("Cannot write %s")), {manifestPath}));
        return end(CheckResult::CannotStore);
    }

    const IniFile manifest(manifestPath);
    const QString offeredVersion = manifest.readString(QStringLiteral("NewVersion"), QStringLiteral("Version"));
    m_view.setStatus(FormatText(text(QStringLiteral("VersionInfo"), QStringLiteral("Current version: %s , Latest version: %s")),
                                {m_settings.mainProg.ProgVer, offeredVersion}));
    const QString numberText =
        manifest.readString(QStringLiteral("NewVersion"), QStringLiteral("VerNumber"), QStringLiteral("0"));
    const std::optional<qint64> offered = ParseInt64(numberText);
    if (!offered) {
        m_view.addLine(FormatText(
            text(QStringLiteral("BadVersionNumber"), QStringLiteral("The offered version number is not a whole number: %s")),
            {numberText}));
        return end(CheckResult::BadVersionNumber);
    }
    if (*offered <= m_settings.verN) {
        m_view.addLine(text(QStringLiteral("Msg2"), QStringLiteral("No new version.")));
        m_view.setProgress(0, 0);
        return end(CheckResult::NoNewVersion);
    }
    m_settings.verS = offeredVersion;
    m_settings.verN = *offered;

    const QString readme = m_settings.serverUrl + QStringLiteral("Upgrade/download/file/") + QString::number(m_settings.verN)
                           + QLatin1Char('/') + ReadmeFileName(m_settings.mainProg.LanguageName);
    const HttpsResponse readmeAnswer = fetch(readme, TextBytes);
    if (!readmeAnswer.ok) {
        m_view.addLine(text(QStringLiteral("Msg1"), QStringLiteral("Failed to connect to the server.")));
        return end(CheckResult::ReadmeFailed);
    }
    m_view.showReadme(DecodeReadme(readmeAnswer.body));
    m_view.setProgress(0, 0);
    return end(CheckResult::Offered);
}

bool UpdateSession::storeTemporary(const QString &path, const QByteArray &bytes)
{
    const QString temporary = m_settings.programDir + TemporaryFileName(path);
    const QString target = m_settings.programDir + TargetFileName(path);
    if (!QDir().mkpath(QFileInfo(temporary).absolutePath()))
        return false;
    // A copy of our own: a link or second name planted at the temporary name is removed, not written
    // through.
    QFile file;
    bool ok = OpenFreshFile(file, temporary) && file.write(bytes) == bytes.size() && file.flush();
    file.close();
    // The new copy takes the permissions of the file it replaces (an executable stays executable).
    if (ok && QFileInfo(target).isFile())
        ok = QFile::setPermissions(temporary, QFileInfo(target).permissions());
    if (!ok)
        QFile::remove(temporary);
    return ok;
}

UpdateSession::UpgradeResult UpdateSession::upgrade()
{
    m_failures.clear();
    const QStringList paths = ReadFileList(m_settings.programDir + ManifestName);
    for (const QString &path : paths) {
        // The path itself, and its real place through any links among the folders already there.
        if (!IsSafeFileListPath(path) || !PathStaysInside(m_settings.programDir, QFileInfo(TargetFileName(path)).path())) {
            const QString line = FormatText(
                text(QStringLiteral("BadFileList"), QStringLiteral("The file list names a path outside the program folder: %s")),
                {path});
            m_view.setStatus(line);
            m_view.addLine(line);
            m_view.setButtons(false, true);
            return UpgradeResult::RefusedFileList;
        }
    }

    m_view.setButtons(false, false);
    const QString folder =
        m_settings.serverUrl + QStringLiteral("Upgrade/download/file/") + QString::number(m_settings.verN) + QLatin1Char('/');
    for (const QString &path : paths) {
        ProcessMessages();
        m_view.setStatus(text(QStringLiteral("Msg3"), QStringLiteral("Downloading")) + QLatin1Char(' ') + path);
        const HttpsResponse file = fetch(QString(folder + path).replace(QLatin1Char(' '), QStringLiteral("%20")), FileBytes);
        // A server that announces too short a length ends the answer early without any error; a file
        // that says by itself that bytes are missing is a failed download like a broken transfer.
        const bool incomplete = file.ok && IsIncompleteFile(file.body);
        if (!file.ok || incomplete) {
            m_view.setStatus(path + QLatin1Char(' ') + text(QStringLiteral("Msg4"), QStringLiteral("Download failed")));
            if (incomplete)
                m_view.addLine(FormatText(
                    text(QStringLiteral("Incomplete"), QStringLiteral("%s arrived incomplete (%s bytes); nothing was replaced.")),
                    {path, QString::number(file.body.size())}));
            m_view.setButtons(true, true);
            return UpgradeResult::DownloadFailed;
        }
        if (!storeTemporary(path, file.body)) {
            m_view.setStatus(
                FormatText(text(QStringLiteral("CannotWrite"), QStringLiteral("Cannot write %s")), {TemporaryFileName(path)}));
            m_view.setButtons(true, true);
            return UpgradeResult::DownloadFailed;
        }
    }
    m_view.setStatus(text(QStringLiteral("Msg5"), QStringLiteral("Download Complete")));
    m_view.setProgress(0, 0);
    m_view.setStatus(text(QStringLiteral("Msg6"), QStringLiteral("Running the new program, please wait...")));
    DelayWithMessages(m_options.settleDelayMs);

    const QString program = m_settings.mainProgramFile();
    const CloseOutcome closed = CloseMainProgram(program, m_options.mainProgram);
    if (closed == CloseOutcome::StillRunning) {
        const QString line = text(QStringLiteral("StillRunning"), QStringLiteral("Tallyra did not close; no file was replaced."));
        m_view.setStatus(line);
        m_view.addLine(line);
        m_view.setButtons(true, true);
        return UpgradeResult::MainProgramRunning;
    }
    if (closed != CloseOutcome::NotRunning)
        DelayWithMessages(m_options.settleDelayMs);

    // From here on the main program is started again whatever happens to the files. The journal comes
    // first: a replacement cut short is completed at the next start instead of leaving the folder
    // half old, half new.
    UpgradeJournal journal{m_settings.verS, QString::number(m_settings.verN), {}};
    for (const QString &path : paths) {
        if (!IsUpdaterPath(path))
            journal.files << TargetFileName(path);
    }
    if (!WriteUpgradeJournal(m_settings.programDir, journal)) {
        m_failures << journal.files << QStringLiteral("upgrade.journal"); // nothing is replaced without it
    } else {
        UpgradeStep(QStringLiteral("journal written"));
        for (qsizetype k = 0; k < journal.files.size(); ++k) {
            if (!PutTemporaryInPlace(m_settings.programDir, journal.files[k]))
                m_failures << journal.files[k];
            UpgradeStep(QStringLiteral("renamed %1").arg(k + 1));
        }
        if (QFileInfo::exists(m_settings.programDir + ArchiveName)) {
            const UnpackResult unpacked = UnpackUpgradeArchive(m_settings.programDir);
            if (!unpacked.unpacked)
                m_failures << ArchiveName + QStringLiteral(": ") + unpacked.error;
        }
        // The version is recorded only when everything is in place, so an incomplete upgrade is
        // offered again.
        if (m_failures.isEmpty() && !RecordInstalledVersion(m_settings.programDir, journal.version, journal.verNumber))
            m_failures << QStringLiteral("UpdateClient.ini");
        RemoveUpgradeJournal(m_settings.programDir);
    }
    return restartMainProgram();
}

std::optional<UpdateSession::UpgradeResult> UpdateSession::finishInterruptedUpgrade()
{
    const ResumedUpgrade resumed = FinishInterruptedUpgrade(m_settings.programDir);
    if (!resumed.found)
        return std::nullopt;
    // The updater that was cut short had closed the main program; nobody else starts it again.
    m_failures = resumed.failures;
    return restartMainProgram();
}

UpdateSession::UpgradeResult UpdateSession::restartMainProgram()
{
    const QString program = m_settings.mainProgramFile();
    const bool started = StartMainProgram(program, m_settings.programDir);
    if (m_failures.isEmpty() && started)
        return UpgradeResult::Installed;

    for (const QString &failure : std::as_const(m_failures))
        m_view.addLine(FormatText(text(QStringLiteral("NotReplaced"), QStringLiteral("Not put in place: %s")), {failure}));
    if (!started)
        m_view.addLine(FormatText(text(QStringLiteral("NotStarted"), QStringLiteral("Could not start %s")), {program}));
    m_view.setStatus(
        text(QStringLiteral("InstallFailed"), QStringLiteral("The upgrade is not complete; it will be offered again.")));
    m_view.setButtons(false, true);
    return UpgradeResult::InstallFailed;
}
