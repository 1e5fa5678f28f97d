/*
 * Gives a migration test emptied tables, a cloud service of its own and the settings that lead a
 * run to both. A test adds rows, scripts replies and sets up the view, then calls Run(), which
 * builds a new MigrationRun from freshly loaded settings. The run reports to the view while its
 * requests collect in the service, where Batches() and ExpectStringBodies() read them. View and
 * service outlive a single Run(), so a test with several runs has to clear the lines or count
 * calls from a noted start.
 */
#pragma once
// The migration tool's tests, on a database of each kind: the cloud service's stand-in of tools/ over
// HTTPS with a certificate authority made for the run (trusted through the run's test hook), Att.ini
// naming that database and that service, and a view that records what the run shows.
#include "core/scrambler.h"
#include "dbtest.h"
#include "migration/migrationrun.h"
#include "platform/appdir.h"
#include "platform/inifile.h"
#include "tools/cloud_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <functional>
#include <set>

// Plays the window's part for a run: it answers which boxes are ticked and lets a test step in
// between rows through onRow.
struct RecordingMigrationView : MigrationView
{
    QStringList lines;
    int position = 0, maximum = 0;
    std::set<MigrationPhase> unticked;
    std::function<void(int row)> onRow; // called before every row the run reads
    // Counts across all phases and across several runs; only a new view starts again at zero.
    int rows = 0;

    void logLine(const QString &line) override { lines << line; }
    void setProgress(int p, int m) override
    {
        position = p;
        maximum = m;
    }
    // Looked up on every question, so a change to unticked during a run takes effect the next time
    // the run asks.
    bool phaseTicked(MigrationPhase phase) override { return !unticked.count(phase); }
    // Counts before calling back, so the first row is number 1. The check is needed because
    // calling an empty std::function throws.
    void processMessages() override
    {
        QCoreApplication::processEvents();
        ++rows;
        if (onRow)
            onRow(rows);
    }
};

class MigrationTest : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        DbTest::SetUpTestSuite();
        // The pointer is shared by all suites derived from this class: the first one makes the
        // certificates and later ones reuse them.
        if (!certificates)
            certificates = new TestCertificates(MakeTestCertificates());
    }

    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        // Leaves only the rows a test adds itself, on which the exact counts in the tests rely.
        for (const char *table : {"dept", "userinfo", "userfinger", "checkinout"})
            Exec(QStringLiteral("delete from %1").arg(QLatin1String(table)));
        cloud = std::make_unique<CloudService>(*certificates);
        cloud->setAccount("C1", "p", "T0K3N");
        IniFile att(AppDir() + "Att.ini", IniFile::SecretMode);
        att.writeString("System", "DBConnection", ScrambleText(connectionString(), ConnectionStringKey));
        att.writeString("Cloud", "ServiceHost", cloud->host());
    }

    MigrationOptions Options() const
    {
        MigrationOptions o;
        o.ssl = TrustingTestAuthority(*certificates);
        // Short, because a reply that hangs costs the full time on each attempt: a login without
        // an answer takes about four seconds.
        o.requestTimeoutMs = 2000;
        // A fixed day keeps the window of records independent of the clock: 61 days back from
        // 2024-03-15 is 2024-01-14.
        o.today = QDate(2024, 3, 15);
        return o;
    }

    MigrationRun::End Run(const MigrationRequest &request = {"C1", "p", 0})
    {
        MigrationRun run(LoadMigrationSettings(), view, Options());
        // Lets an onRow callback cancel the run it is called from. The run is a local object, so
        // the pointer is cleared before it goes out of scope.
        m_run = &run;
        const MigrationRun::End end = run.run(request);
        m_run = nullptr;
        return end;
    }

    // The rows a test needs.
    void AddDept(const QString &name) { Exec("insert into dept (deptname, supdeptid) values (:n, 0)", {{"n", name}}); }
    // The database assigns the ids, so tests look them up by name instead of assuming a number.
    QVariant DeptId(const QString &name) { return Scalar("select deptid from dept where deptname = :n", {{"n", name}}); }
    void AddEmployee(const QString &id, const QVariantMap &values = {})
    {
        // Columns a test does not name are stored as typed nulls. The keys in values must be the
        // placeholder names of the statement below, such as "dept" and not "deptid".
        QVariantMap v{{"id", id},
                      {"name", QVariant(QMetaType::fromType<QString>())},
                      {"dept", QVariant(QMetaType::fromType<int>())},
                      {"duty", QVariant(QMetaType::fromType<QString>())},
                      {"employ", QVariant(QMetaType::fromType<QString>())},
                      {"card", QVariant(QMetaType::fromType<QString>())},
                      {"tel", QVariant(QMetaType::fromType<QString>())},
                      {"pwd", QVariant(QMetaType::fromType<QString>())},
                      {"pic", QVariant(QMetaType::fromType<QByteArray>())}};
        for (auto it = values.begin(); it != values.end(); ++it)
            v[it.key()] = it.value();
        Exec("insert into userinfo (userid, name, deptid, duty, employdate, cardnum, telephone, pwd, picture) "
             "values (:id, :name, :dept, :duty, :employ, :card, :tel, :pwd, :pic)",
             v);
    }
    void AddTemplate(const QString &id, int finger, const QByteArray &bytes)
    {
        Exec("insert into userfinger (userid, fingerid, fptemplate) values (:id, :f, :t)",
             {{"id", id}, {"f", finger}, {"t", bytes}});
    }
    void AddRecord(const QString &id, const QString &time, int sensor = 1)
    {
        Exec("insert into checkinout (userid, checktime, checktype, sensorid, worktype) values (:id, :t, 0, :s, 2)",
             {{"id", id}, {"t", time}, {"s", sensor}});
    }

    // The items of every upload to an endpoint, in order.
    QList<QJsonArray> Batches(const QByteArray &endpoint) const
    {
        // One array for each request, so the outer size is the number of requests and each inner
        // size the number of items in one.
        QList<QJsonArray> out;
        for (const CloudService::Call &call : cloud->calls(endpoint))
            out << call.json.object().value("data").toArray();
        return out;
    }

    // Every body the service received is a JSON object whose values are all strings (items included).
    void ExpectStringBodies() const
    {
        for (const CloudService::Call &call : cloud->calls()) {
            // ASSERT leaves only this function, not the test that called it. The body is cut to
            // 200 bytes because uploads can exceed a megabyte.
            ASSERT_TRUE(call.json.isObject()) << call.body.left(200).constData();
            const QJsonObject body = call.json.object();
            for (auto it = body.begin(); it != body.end(); ++it) {
                if (it.key() == QLatin1String("data")) {
                    for (const QJsonValue &item : it.value().toArray())
                        for (const QJsonValue &value : item.toObject())
                            EXPECT_TRUE(value.isString()) << call.endpoint.constData();
                } else {
                    EXPECT_TRUE(it.value().isString()) << it.key().toStdString();
                }
            }
        }
    }

    // Being inline, the member can be defined in a header that several test files include.
    static inline TestCertificates *certificates = nullptr;
    std::unique_ptr<CloudService> cloud;
    RecordingMigrationView view;
    MigrationRun *m_run = nullptr;
};
