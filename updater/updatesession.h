#pragma once
#include "core/httpsclient.h"
#include "updater/mainprogram.h"
#include "updater/updatersettings.h"
#include "updater/updateview.h"

#include <QSslConfiguration>
#include <QStringList>
#include <optional>

struct UpdateSessionOptions
{
    std::optional<QSslConfiguration> ssl; // tests trust their own certificate authority
    int requestTimeoutMs = 30000;
    int retryDelayMs = 500;
    int settleDelayMs = 500; // the pauses before and after the main program is closed
    MainProgramControl mainProgram;
};

// One run of the updater: the version check when the window first shows, then the upgrade on the
// operator's request. Every long step handles events while it waits.
class UpdateSession
{
public:
    enum class CheckResult {
        ServerFailed,     // the version file could not be fetched (after one retry)
        CannotStore,      // Upgrade.html could not be written
        BadVersionNumber, // the offered number is not a whole number
        NoNewVersion,
        ReadmeFailed,
        Offered,
    };
    enum class UpgradeResult {
        RefusedFileList,    // a listed path would leave the program folder; nothing fetched
        DownloadFailed,     // a file could not be fetched or written; nothing closed or replaced
        MainProgramRunning, // the main program did not end; nothing replaced
        InstallFailed,      // some file, the archive or the version record failed; reported by path
        Installed,
    };

    UpdateSession(UpdaterSettings settings, UpdateView &view, UpdateSessionOptions options = {});

    // The version check. It runs once; a second call returns the first result and changes nothing.
    CheckResult checkNewVersion();
    UpgradeResult upgrade();
    // At the updater's start: an upgrade whose renames were cut short (the updater killed on the way)
    // is completed and ends as one that ran through, with the main program started again. Nothing
    // when no upgrade was cut short.
    std::optional<UpgradeResult> finishInterruptedUpgrade();

    const QString &verS() const { return m_settings.verS; }
    qint64 verN() const { return m_settings.verN; }
    const UpdaterSettings &settings() const { return m_settings; }
    // The paths (or "upgrade.zip", "UpdateClient.ini", the main program) that the last upgrade could
    // not put in place.
    const QStringList &failures() const { return m_failures; }

    // A text of the updater's section of the language file.
    QString text(const QString &key, const QString &defaultText) const;

private:
    HttpsResponse fetch(const QString &address, qint64 maxBytes);
    bool storeTemporary(const QString &path, const QByteArray &bytes);
    // The end of every upgrade that got as far as the files: the main program started, and what could
    // not be put in place (m_failures) reported.
    UpgradeResult restartMainProgram();

    UpdaterSettings m_settings;
    UpdateView &m_view;
    UpdateSessionOptions m_options;
    std::optional<CheckResult> m_checked;
    QStringList m_failures;
};
