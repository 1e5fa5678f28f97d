/*
 * Asks the update server for a newer version and keeps the operator's answer, with
 * UpdateClient.ini as the state between runs. Tupdate calls UpdateCheck::execute on its own
 * thread, which waits, reads the settings, fetches the answer, stores it as Upgrade.html in the
 * same folder and compares version numbers. A failed request, write or number counts as no newer
 * version. RecordUpdatePromptAnswer writes the two settings a later execute reads before it asks
 * the server.
 */
#include "core/updatecheck.h"

#include "platform/appdir.h"
#include "platform/inifile.h"

#include "core/httpsclient.h"

#include <QSaveFile>
#include <QUrl>

// The programs' file version, in an ELF section of its own: the updater reads it from the main
// program's file when UpdateClient.ini names no installed version.
[[gnu::used, gnu::section(".stlx_version")]] static const char FileVersion[] = STLX_FILE_VERSION;

namespace {
const QString ClientIni = QStringLiteral("UpdateClient.ini");
constexpr int RequestTimeoutMs = 30000;
// The version file is a few lines of text.
constexpr qint64 MaxAnswerBytes = 1024 * 1024;
} // namespace

QString GetClientVersion()
{
    return IniFile(AppDir() + ClientIni)
        .readString(QStringLiteral("CurrentVer"), QStringLiteral("Version"), QStringLiteral("1.0.0.0"));
}

std::optional<qint64> ParseInt64(const QString &text)
{
    QString t = text.trimmed();
    bool ok = false;
    qint64 value = 0;
    // The sign is cut off with the prefix and put back afterwards: "-0x1F" loses three characters,
    // 1F reads as 31, and the result is -31.
    if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("-0x"), Qt::CaseInsensitive)) {
        const bool negative = t.startsWith('-');
        value = t.mid(negative ? 3 : 2).toLongLong(&ok, 16);
        value = negative ? -value : value;
    } else {
        value = t.toLongLong(&ok, 10);
    }
    // Empty or unreadable text gives nullopt and not 0, so a caller can tell it from a real 0.
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

UpdateCheck::UpdateCheck(QString appPath) : m_appPath(std::move(appPath))
{
}

std::optional<QByteArray> UpdateCheck::fetch(const QString &url) const
{
    HttpsClient client;
    if (m_ssl)
        client.setSslConfiguration(*m_ssl);
    HttpsRequest request;
    request.url = QUrl(url);
    request.timeoutMs = RequestTimeoutMs;
    request.maxBytes = MaxAnswerBytes;
    request.headers = {{"User-Agent", "Stellanox-UpdateCheck"}};
    HttpsResponse response = client.send(request);
    if (!response.ok)
        return std::nullopt;
    return std::move(response.body);
}

bool UpdateCheck::execute()
{
    QThread::msleep(static_cast<unsigned long>(m_initialDelayMs));
    IniFile client(m_appPath + ClientIni);
    const QString url = client.readString(QStringLiteral("Server"), QStringLiteral("URL"));
    if (client.readString(QStringLiteral("Server"), QStringLiteral("NeverPrompt"), QStringLiteral("2")) == QLatin1String("1"))
        return false;

    const QDate today = m_today.isValid() ? m_today : QDate::currentDate();
    const auto promptDate =
        ParseInt64(client.readString(QStringLiteral("Server"), QStringLiteral("PromptDate"), QStringLiteral("20000101")));
    // Dates are compared as numbers: with PromptDate 20240310, a run on 20240309 ends here, while
    // one on 20240310 goes on. An unreadable date ends the check too.
    if (!promptDate || today.toString(QStringLiteral("yyyyMMdd")).toLongLong() < *promptDate)
        return false;

    const auto installed =
        ParseInt64(client.readString(QStringLiteral("CurrentVer"), QStringLiteral("VerNumber"), QStringLiteral("0")));
    if (!installed)
        return false;

    const QString request = url + QStringLiteral("Upgrade.html?v=") + QString::number(*installed);
    std::optional<QByteArray> body = fetch(request);
    if (!body) {
        // One second try after a short pause; a second failure ends the check.
        QThread::msleep(static_cast<unsigned long>(m_retryDelayMs));
        body = fetch(request);
    }
    if (!body)
        return false;

    const QString answerPath = m_appPath + QStringLiteral("Upgrade.html");
    // QSaveFile puts the new file in place only at commit, so a write that fails leaves an earlier
    // Upgrade.html as it was.
    QSaveFile answer(answerPath);
    if (!answer.open(QIODevice::WriteOnly) || answer.write(*body) != body->size() || !answer.commit())
        return false;

    const auto offered = ParseInt64(
        IniFile(answerPath).readString(QStringLiteral("NewVersion"), QStringLiteral("VerNumber"), QStringLiteral("0")));
    // An equal number is no offer, and an answer without VerNumber reads as 0.
    return offered && *offered > *installed;
}

Tupdate::Tupdate(QString appPath, QObject *parent) : QThread(parent), m_check(std::move(appPath))
{
}

void Tupdate::run()
{
    m_upbl = m_check.execute();
}

void RecordUpdatePromptAnswer(const QString &appPath, int checkState, QDate today)
{
    IniFile client(appPath + ClientIni);
    client.writeString(QStringLiteral("Server"), QStringLiteral("NeverPrompt"), QString::number(checkState));
    client.writeString(QStringLiteral("Server"), QStringLiteral("PromptDate"), today.toString(QStringLiteral("yyyyMMdd")));
}
