/*
 * Opens a SQLite file or a PostgreSQL server through Qt SQL with writing switched off. Each object
 * owns one named connection in Qt's process-wide registry: open() adds it, database() looks it up
 * by name and close() removes it. open() closes first, so it can be called again, and a failed
 * open leaves no connection behind.
 */
#include "migration/readonlydatabase.h"

#include "core/db/connectionstring.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <atomic>

ReadOnlyDatabase::ReadOnlyDatabase()
{
    // The first object gets stlx_readonly_1, the next stlx_readonly_2; adding a connection under a
    // name in use would replace the other one.
    static std::atomic<int> counter{0};
    m_name = QStringLiteral("stlx_readonly_%1").arg(++counter);
}

ReadOnlyDatabase::~ReadOnlyDatabase()
{
    close();
}

QSqlDatabase ReadOnlyDatabase::database() const
{
    // false keeps the lookup from opening a closed connection.
    return QSqlDatabase::database(m_name, false);
}

void ReadOnlyDatabase::close()
{
    if (!QSqlDatabase::contains(m_name))
        return;
    {
        // The handle must be gone before removeDatabase, which expects no user of the connection;
        // hence the inner block.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool ReadOnlyDatabase::open(const QString &connectionString, QString *error)
{
    close();
    m_kind = DatabaseKind(connectionString);
    QString why;
    bool ok = false;
    if (m_kind == DbKind::SQLite) {
        const QString path = SqliteFilePath(connectionString);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        // Checked before opening, so that the error names the path.
        if (!QFileInfo(path).isFile()) {
            why = QStringLiteral("no database file ") + path;
        } else if (!db.open()) {
            why = db.lastError().text();
        } else {
            // Reading the catalogue proves that the file is a database.
            QSqlQuery probe(db);
            ok = probe.exec(QStringLiteral("select count(*) from sqlite_master"))
                 && probe.exec(QStringLiteral("pragma query_only=1"));
            if (!ok)
                why = probe.lastError().text();
        }
    } else if (m_kind == DbKind::PostgreSQL) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_name);
        QString host;
        int port = -1;
        ServerHostPort(ConnectionValue(connectionString, QStringLiteral("Data Source")), &host, &port);
        db.setHostName(host);
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(ServerCatalog(connectionString));
        db.setUserName(ConnectionValue(connectionString, QStringLiteral("User ID")));
        db.setPassword(ConnectionValue(connectionString, QStringLiteral("Password")));
        db.setConnectOptions(ServerConnectOptions(connectionString));
        if (!db.open()) {
            why = db.lastError().text();
        } else {
            QSqlQuery setup(db);
            // Applies to the transactions that start after it in this session, including the
            // implicit one around a single statement.
            ok = setup.exec(QStringLiteral("set session characteristics as transaction read only"));
            if (!ok)
                why = setup.lastError().text();
        }
    } else {
        why = QStringLiteral("unknown database provider");
    }
    if (!ok) {
        // The handles of the branches above are out of scope here, as close() needs. m_kind keeps
        // the kind that was tried.
        close();
        if (error)
            *error = why;
    }
    return ok;
}
