#pragma once
#include "core/db/datamodule.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// The private PostgreSQL server the CTest fixture started; empty host when it is not running.
struct TestServer
{
    QString host;
    int port = 0;
    QString user;
    QString password;
};
TestServer ReadTestServer();

// The Qt application object the SQL drivers expect; created once.
void EnsureApplication();

// A database of each kind, fresh for each test: a SQLite file in the test's own program folder, or a new
// database on the test server (dropped afterwards). DM is the test's data module.
class DbTest : public ::testing::TestWithParam<DbKind>
{
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    DbKind kind() const { return GetParam(); }
    // The connection string of the test's database (not opened by itself).
    QString connectionString() const { return m_connectionString; }
    // Opens the test's database in DM and brings it to the current schema.
    void OpenFreshDatabase();
    // Runs one statement on DM (the test's own setup), failing the test when it fails.
    void Exec(const QString &sql, const QVariantMap &params = {});
    // The first column of the first row of a query, invalid when it fails or has no row.
    QVariant Scalar(const QString &sql, const QVariantMap &params = {});
    // The column names of a table or view, in lower case and sorted.
    QStringList ColumnsOf(const QString &table);
    // Whether the database holds an index of that name (in any case).
    bool HasIndex(const QString &name);

    QTemporaryDir m_dir;
    std::unique_ptr<TDM> m_dm;
    QString m_connectionString;
    QString m_serverDatabase;
};

struct KindName
{
    std::string operator()(const ::testing::TestParamInfo<DbKind> &info) const
    {
        return info.param == DbKind::SQLite ? "SQLite" : "PostgreSQL";
    }
};

#define STLX_BOTH_KINDS(suite)                                                                                                   \
    INSTANTIATE_TEST_SUITE_P(Kinds, suite, ::testing::Values(DbKind::SQLite, DbKind::PostgreSQL), KindName())
