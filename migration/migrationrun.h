#pragma once
#include "core/httpsclient.h"
#include "migration/migrationsettings.h"
#include "migration/migrationview.h"

#include <QDate>
#include <QJsonArray>
#include <QSslConfiguration>
#include <optional>

class QSqlQuery;
class ReadOnlyDatabase;

struct MigrationRequest
{
    QString companyCode;
    QString password;
    int region = 0; // item of the region list: 0 and 1 "us", 2 "ap", 3 "eu"
};

struct MigrationOptions
{
    std::optional<QSslConfiguration> ssl; // tests trust their own certificate authority
    int requestTimeoutMs = 30000;
    QDate today; // the records' window ends tomorrow; invalid: the current date
};

// One upload run: the login, then departments, employees, templates, photos and records, each when its
// box is ticked as the run reaches it. The first failed upload ends the run; Cancel ends it before the
// next row. The database is only read.
class MigrationRun
{
public:
    enum class End {
        MissingCredentials, // company code or password empty: nothing happened
        DatabaseUnavailable,
        LoginFailed,  // no answer to either login request
        LoginRefused, // the reply was not successful or carried no data
        Cancelled,
        UploadFailed,
        Completed,
    };

    MigrationRun(MigrationSettings settings, MigrationView &view, MigrationOptions options = {});

    End run(const MigrationRequest &request);
    // Cancel: the run stops before its next row.
    void cancel() { m_runFlag = false; }
    bool running() const { return m_running; }

    // A text of the tool's section of the language file.
    QString text(const QString &key, const QString &defaultText) const;

    struct Phase;

private:
    End runPhase(const Phase &phase, ReadOnlyDatabase &db);
    // Sends one upload; false (and the failure logged) when it failed or was not successful.
    bool upload(const Phase &phase, const QJsonArray &items);
    HttpsResponse post(const QString &path, const QByteArray &body);

    MigrationSettings m_settings;
    MigrationView &m_view;
    MigrationOptions m_options;
    QString m_baseAddress;
    QString m_token;
    bool m_runFlag = false;
    bool m_running = false;
};
