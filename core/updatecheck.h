#pragma once
#include <QDate>
#include <QSslConfiguration>
#include <QString>
#include <QThread>
#include <optional>

// The installed version text of UpdateClient.ini, shown in the status bar and the about box.
QString GetClientVersion();

// A whole number as the settings files write it (decimal, or 0x hex); nullopt when it is none.
std::optional<qint64> ParseInt64(const QString &text);

// The once-per-run question to the update server: is there a newer version than the installed one?
// Runs on a worker thread; talks https only, with the server certificate verified.
class UpdateCheck
{
public:
    explicit UpdateCheck(QString appPath);

    // Tests trust their own certificate authority and do not wait ten seconds.
    void setSslConfiguration(const QSslConfiguration &config) { m_ssl = config; }
    void setDelays(int initialMs, int retryMs)
    {
        m_initialDelayMs = initialMs;
        m_retryDelayMs = retryMs;
    }
    void setToday(QDate today) { m_today = today; }

    // The check itself; true when the server offers a newer version (upbl).
    bool execute();

private:
    std::optional<QByteArray> fetch(const QString &url) const;

    QString m_appPath;
    std::optional<QSslConfiguration> m_ssl;
    int m_initialDelayMs = 10000;
    int m_retryDelayMs = 500;
    QDate m_today;
};

// The thread that runs the check once; its finished() signal reaches the main thread, where the
// window reads upbl and asks the operator.
class Tupdate : public QThread
{
    Q_OBJECT
public:
    explicit Tupdate(QString appPath, QObject *parent = nullptr);
    UpdateCheck &check() { return m_check; }
    bool upbl() const { return m_upbl; }

protected:
    void run() override;

private:
    UpdateCheck m_check;
    bool m_upbl = false;
};

// The operator's answer to the offer: never ask again when the box was ticked (checkState 1), and
// today as the date of the last prompt.
void RecordUpdatePromptAnswer(const QString &appPath, int checkState, QDate today = QDate::currentDate());
