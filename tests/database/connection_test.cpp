#include "dbtest.h"
#include "tests/support/mountspace.h"

#include "core/db/connectionstring.h"
#include "core/db/dbkind.h"
#include "core/settings.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(ConnectionString, KindAndValues)
{
    struct Case
    {
        const char *text;
        DbKind kind;
    } cases[] = {
        {"Provider=SQLite;Data Source=DB/Stellanox.db", DbKind::SQLite},
        {"provider = sqlite ; data source=x.db", DbKind::SQLite},
        {"Provider=PostgreSQL;Data Source=db.local:5433;Initial Catalog=att;User ID=u;Password=p", DbKind::PostgreSQL},
        {"Provider=postgresql;Data Source=h", DbKind::PostgreSQL},
        {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=C:\\a.mdb", DbKind::None},
        {"Data Source=DB/Stellanox.db", DbKind::None},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DatabaseKind(QString::fromLatin1(c.text)), c.kind) << c.text;

    const QString cs = QStringLiteral("Provider=PostgreSQL;Data Source= h:1 ;Initial Catalog=att;User ID=u;Password=p");
    EXPECT_EQ(ConnectionValue(cs, QStringLiteral("data source")), "h:1");
    EXPECT_EQ(ConnectionValue(cs, QStringLiteral("Password")), "p");
    EXPECT_EQ(ServerCatalog(cs), "att");
    EXPECT_EQ(ServerCatalog(QStringLiteral("Provider=PostgreSQL;Data Source=h;Initial Catalog=")), "Tallyra2012");
    EXPECT_EQ(ServerCatalog(QStringLiteral("Provider=PostgreSQL;Initial Catalog=last")), "last");

    SetAppDir(QStringLiteral("/opt/stlx"));
    EXPECT_EQ(SqliteFilePath(QStringLiteral("Provider=SQLite;Data Source=DB/Stellanox.db")), "/opt/stlx/DB/Stellanox.db");
    EXPECT_EQ(SqliteFilePath(QStringLiteral("Provider=SQLite;Data Source=/var/a.db")), "/var/a.db");
    EXPECT_EQ(DatabaseKind(DefaultConnectionString()), DbKind::SQLite);
}

// Whatever the operator types comes back whole: values with ";", "=", quotes or outer blanks are
// quoted, and each provider entry, an empty server and an empty password survive the round trip.
TEST(ConnectionString, BuildAndParseRoundTrip)
{
    const auto server = [](int provider, const char *host, const char *user, const char *password, const char *catalog) {
        TConnectionSettings s;
        s.kind = DbKind::PostgreSQL;
        s.provider = provider;
        s.server = QString::fromUtf8(host);
        s.user = QString::fromUtf8(user);
        s.password = QString::fromUtf8(password);
        s.catalog = QString::fromUtf8(catalog);
        return s;
    };
    TConnectionSettings file;
    file.kind = DbKind::SQLite;
    file.file = QStringLiteral("/data/a;b=c/Stellanox.db");
    const TConnectionSettings cases[] = {
        file,
        server(0, "db.local:5433", "att", "p", "Tallyra2012"),
        server(1, "", "att", "p", "x"),
        server(2, "10.0.0.1", "att", "", "x"),
        server(3, "[::1]:5432", "att", "se;cr=et", "x"),
        server(0, ".", "o'neil", "a\"b'c;", "cat=1"),
        server(0, "h", "u", " padded ", "x"),
    };
    for (const TConnectionSettings &c : cases) {
        const QString text = BuildConnectionString(c);
        EXPECT_EQ(ParseConnectionString(text), c) << text.toStdString();
        EXPECT_EQ(DatabaseKind(text), c.kind) << text.toStdString();
    }
    // The shapes the other programs read.
    EXPECT_EQ(BuildConnectionString(server(0, "h:1", "u", "p", "att")),
              "Provider=PostgreSQL;Data Source=h:1;User ID=u;Password=p;Persist Security Info=True;Initial Catalog=att");
    EXPECT_EQ(BuildConnectionString(server(0, "h", "u", "", "att")),
              "Provider=PostgreSQL;Data Source=h;User ID=u;Persist Security Info=False;Initial Catalog=att");
    EXPECT_EQ(BuildConnectionString(server(0, "h", "u", "a;b", "att")),
              "Provider=PostgreSQL;Data Source=h;User ID=u;Password=\"a;b\";Persist Security Info=True;Initial Catalog=att");
    // Each entry of the provider list is its own.
    QStringList built;
    for (int entry = 0; entry < ServerProviderCount; ++entry)
        built << BuildConnectionString(server(entry, "h", "u", "p", "x"));
    EXPECT_EQ(built.removeDuplicates(), 0);
    // Only the encrypted entry asks for a verified certificate and host name.
    EXPECT_TRUE(ServerConnectOptions(built[3]).contains("sslmode=verify-full"));
    EXPECT_FALSE(ServerConnectOptions(built[0]).contains("sslmode"));

    QString host;
    int port = 0;
    ServerHostPort(QStringLiteral("."), &host, &port);
    EXPECT_EQ(host, "localhost");
    EXPECT_EQ(port, -1);
    ServerHostPort(QStringLiteral("[::1]:6543"), &host, &port);
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, 6543);
}

class ConnectionTest : public DbTest
{
};

// A file that is no database, or a server that refuses the login: the connection stays closed with the
// "LinkDBError" text, and nothing on disk changes.
TEST_P(ConnectionTest, BadDatabaseGivesLinkErrorAndChangesNothing)
{
    QString cs = connectionString();
    QByteArray before;
    const QString file = m_dir.path() + QStringLiteral("/DB/Stellanox.db");
    if (kind() == DbKind::SQLite) {
        QDir().mkpath(m_dir.path() + QStringLiteral("/DB"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        before = QByteArray("This is a spreadsheet, not a database.\n").repeated(200);
        f.write(before);
    } else {
        cs.replace(QRegularExpression(QStringLiteral("Password=[^;]*")), QStringLiteral("Password=wrong"));
    }
    const QStringList entriesBefore = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

    QString error;
    EXPECT_FALSE(DM->openConnection(cs, &error));
    EXPECT_FALSE(DM->connected());
    EXPECT_EQ(error, QStringLiteral("数据库连接失败，请重新配置数据库！"));
    EXPECT_FALSE(DM->connectionError().isEmpty());
    EXPECT_FALSE(DM->connectionError().contains(QStringLiteral("wrong")));

    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), entriesBefore);
    if (kind() == DbKind::SQLite) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
        EXPECT_EQ(QDir(m_dir.path() + QStringLiteral("/DB")).entryList(QDir::Files), QStringList{"Stellanox.db"});
    }
    // The data module keeps working with a good connection afterwards.
    EXPECT_TRUE(DM->openConnection(kind() == DbKind::SQLite ? QStringLiteral("Provider=SQLite;Data Source=") + m_dir.path()
                                                                  + QStringLiteral("/other.db")
                                                            : connectionString()));
}

namespace {
// Takes write access to a folder away from this test process: a read-only view of it in a mount
// namespace of the process's own when it runs as root (who may write any file), else the modes.
::testing::AssertionResult MakeFolderReadOnly(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    if (::geteuid() != 0) {
        for (const QString &file : QDir(folder).entryList(QDir::Files))
            QFile::setPermissions(folder + QLatin1Char('/') + file, QFile::ReadOwner);
        return ::chmod(path.constData(), 0500) == 0 ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "chmod";
    }
    if (const std::string failed = testsupport::EnterPrivateMountSpace(path.constData()); !failed.empty())
        return ::testing::AssertionFailure() << failed;
    if (::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) != 0
        || ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
        return ::testing::AssertionFailure() << "mount: " << std::strerror(errno);
    return ::testing::AssertionSuccess();
}
} // namespace

// A database the program may not change opens for reading and says why it cannot be written: a
// SQLite file in a read-only folder, a server whose database accepts no changes. A file that cannot
// even be opened so names its access as the reason.
TEST_P(ConnectionTest, ReadOnlyDatabaseOpensAndSaysSo)
{
    OpenFreshDatabase();
    EXPECT_TRUE(DM->writeProblem().isEmpty()) << DM->writeProblem().toStdString();
    QString cs = connectionString();
    if (kind() == DbKind::SQLite) {
        // A journal kept beside the file (the older mode) reads from a read-only folder.
        Exec(QStringLiteral("pragma journal_mode=delete"));
        DM->closeConnection();
        ASSERT_TRUE(MakeFolderReadOnly(m_dir.path() + QStringLiteral("/DB")));
    } else {
        Exec(QStringLiteral("alter database %1 set default_transaction_read_only = on").arg(ServerCatalog(cs)));
        DM->closeConnection();
    }
    ASSERT_TRUE(DM->openConnection(cs)) << DM->connectionError().toStdString();
    EXPECT_FALSE(DM->writeProblem().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from OPInfo")).toInt(), 1);
    if (kind() == DbKind::SQLite) {
        TDM other;
        EXPECT_TRUE(
            other.openConnection(QStringLiteral("Provider=SQLite;Data Source=") + m_dir.path() + QStringLiteral("/DB/none.db"))
            == false);
        EXPECT_TRUE(other.connectionError().contains(QStringLiteral("cannot be written")))
            << other.connectionError().toStdString();
    }
    DM->closeConnection();
}

STLX_BOTH_KINDS(ConnectionTest);

// No stored connection: the embedded file DB/Stellanox.db of the program folder, created with its folder,
// in WAL mode.
TEST(DefaultConnection, EmptyStringOpensTheEmbeddedFile)
{
    EnsureApplication();
    QTemporaryDir dir;
    SetAppDir(dir.path());
    TDM dm;
    ASSERT_TRUE(dm.openConnection(QString())) << dm.connectionError().toStdString();
    EXPECT_EQ(dm.kind(), DbKind::SQLite);
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/DB/Stellanox.db")));
    TQuery q(&dm);
    q.setSql(QStringLiteral("pragma journal_mode"));
    ASSERT_TRUE(q.open());
    EXPECT_EQ(q.value(0).toString(), "wal");
}
