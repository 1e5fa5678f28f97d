// One upgrade in a process of its own, so that a test can kill it at a named step
// (STLX_KILL_AT_UPGRADE_STEP) and look at what it left: the version check and the upgrade of the
// program folder given, against the update server its UpdateClient.ini names, trusting the
// certificate authority in the PEM file given. Exits 0 when installed, 2 when nothing was offered,
// 3 when the upgrade failed.
#include "updater/updatesession.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>

namespace {
struct SilentView : UpdateView
{
    void addLine(const QString &) override {}
    void showReadme(const QString &) override {}
    void setStatus(const QString &) override {}
    void setProgress(qint64, qint64) override {}
    void setButtons(bool, bool) override {}
};
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 4)
        return 64;
    QFile ca(args[2]);
    if (!ca.open(QIODevice::ReadOnly))
        return 65;
    UpdateSessionOptions options;
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.setCaCertificates({QSslCertificate(ca.readAll())});
    options.ssl = ssl;
    options.requestTimeoutMs = 5000;
    options.retryDelayMs = 50;
    options.settleDelayMs = 0;
    options.mainProgram.lockFolder = args[3];
    options.mainProgram.quitWaitMs = 1500;
    options.mainProgram.terminateWaitMs = 3000;
    SilentView view;
    UpdateSession session(LoadUpdaterSettings(args[1]), view, options);
    if (session.checkNewVersion() != UpdateSession::CheckResult::Offered)
        return 2;
    return session.upgrade() == UpdateSession::UpgradeResult::Installed ? 0 : 3;
}
