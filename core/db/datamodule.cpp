/*
 * Owns the program's named database connection and the datasets and in-memory tables built around
 * it. The constructor only describes those datasets; openConnection then connects through
 * ConnectNamed, which prepares the session and notes whether the database takes changes.
 * m_keepOpen records that a connection is wanted: closeConnection clears it, a successful open
 * sets it, and restoreConnection refuses to act without it. checkConnection and
 * reconnectedAfterFailure build on that to replace a lost server session. Since openConnection
 * closes first, the reconnecting methods must set the flag again themselves.
 */
#include "core/db/datamodule.h"
#include "core/db/connectionstring.h"

#include "core/db/fieldtext.h"
#include "core/db/maintenance.h"
#include "core/db/restore.h"

#include "core/language.h"
#include "core/settings.h"
#include "platform/privatefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// Points to the first TDM constructed and is cleared when that one is destroyed. A further TDM
// alive at the same time does not replace it.
TDM *DM = nullptr;

namespace {

// Qt keeps connections in one registry for the whole process, keyed by name, so each TDM needs a
// name of its own or it would replace another's connection.
QString NextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("stlx_dm_%1").arg(++counter);
}

// The counter is shared by all TDM objects and starts at 1. closeConnection and openConnection
// both take a new number, so an unchanged serial means the connection was neither closed nor
// opened in between.
quint64 NextConnectionSerial()
{
    static std::atomic<quint64> counter{0};
    return ++counter;
}

// Why a SQLite file cannot be written, before it is opened: the file or its folder (which holds the
// journal) refused to this process, a read-only file system. Empty when both may be written.
QString SqliteWriteProblem(const QString &path)
{
    // A file that does not exist yet is no problem in itself; only its folder is tested then. A
    // missing folder is passed over as well, because ConnectNamed creates it afterwards.
    const QFileInfo file(path);
    const QByteArray folder = QFile::encodeName(file.absolutePath());
    if (file.exists() && ::access(QFile::encodeName(path).constData(), W_OK) != 0)
        return QStringLiteral("%1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)));
    if (file.absoluteDir().exists() && ::access(folder.constData(), W_OK) != 0)
        return QStringLiteral("the folder %1 cannot be written: %2")
            .arg(QDir::toNativeSeparators(file.absolutePath()), QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Opens a connection by name to the database a connection string of the given kind names, with the
// program's session settings. On failure reason says why and the connection is left closed. When the
// database opens but accepts no changes, writeProblem (when given) says why; it stays open for reading.
bool ConnectNamed(const QString &name, DbKind kind, const QString &cs, QString *reason, QString *writeProblem = nullptr)
{
    bool ok = false;
    QString cannotWrite;
    if (kind == DbKind::SQLite) {
        const QString path = SqliteFilePath(cs);
        // The name is registered here, before anything can fail, and a failed attempt leaves it
        // registered. The callers remove it: openConnection through closeConnection,
        // openReaderConnection directly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        // The migration tool reads while the program writes: wait for the other's lock instead of failing.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        // Asked before the attempt because the answer serves both outcomes: it explains a failed
        // open, and after a successful one it marks the database as readable only.
        if (!path.isEmpty())
            cannotWrite = SqliteWriteProblem(path);
        // The order of these branches matters. SQLite's own open creates a missing file, so the
        // folder, the remains of a restore and the creation with private access must all be dealt
        // with before db.open() is reached.
        if (path.isEmpty()) {
            *reason = QStringLiteral("no database file in the connection string");
        } else if (!QFileInfo(path).absoluteDir().exists() && !QDir().mkpath(QFileInfo(path).absolutePath())) {
            *reason = QStringLiteral("cannot create the folder of ") + path;
        } else if (!QFileInfo::exists(path)
                   && (QFileInfo::exists(RestoreCopyPath(path)) || QFileInfo::exists(KeptDatabasePath(path)))) {
            // The pieces of a restore that ended half-way: a new, empty database beside them would
            // hide the data (RecoverInterruptedRestore puts one of them in place).
            *reason = QStringLiteral("%1 is missing while %2 or %3 lies beside it")
                          .arg(QDir::toNativeSeparators(path), QFileInfo(RestoreCopyPath(path)).fileName(),
                               QFileInfo(KeptDatabasePath(path)).fileName());
        } else if (!QFileInfo::exists(path) && !CreatePrivateFile(path, false, reason)) {
            // A new database holds personal data: its owner alone reads it (its journal files take
            // the same mode from it).
            *reason = QStringLiteral("cannot create ") + path + QStringLiteral(": ") + *reason;
        } else if (!db.open()) {
            *reason = db.lastError().text();
        } else {
            // Reading the catalogue proves the file is a database before anything is written to it.
            QSqlQuery probe(db);
            // SQLite opens a file without reading its contents, so a file that is no database gets
            // past db.open() and fails only at this query.
            if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
                *reason = probe.lastError().text();
            } else if (!probe.exec(QStringLiteral("pragma journal_mode=wal")) && cannotWrite.isEmpty()) {
                // (A file the program may not write keeps the journal mode it has.)
                *reason = probe.lastError().text();
            } else {
                // From here on the connection counts as open; a refused change only fills
                // cannotWrite.
                ok = true;
                // A file that opens but refuses changes (read-only file, folder or file system) is
                // used for reading, and said so.
                if (cannotWrite.isEmpty()) {
                    // The table is created inside a transaction that is rolled back, so the test
                    // changes nothing in the database. It finds refusals that the access check on
                    // file and folder did not show.
                    probe.exec(QStringLiteral("begin"));
                    // A "locked" error means another connection is writing at the moment. That
                    // passes, so it must not mark the database as read-only.
                    if (!probe.exec(QStringLiteral("create table main.stlx_write_probe (x integer)"))
                        && !probe.lastError().text().contains(QLatin1String("locked"), Qt::CaseInsensitive))
                        cannotWrite = probe.lastError().text();
                    // Also needed after a failed create, since the transaction begun above would
                    // otherwise stay open on the connection.
                    probe.exec(QStringLiteral("rollback"));
                }
            }
            // Ends the statement before the connection may be closed; SQLite cannot fully close a
            // connection that still has an active one.
            probe.finish();
            if (!ok)
                db.close();
        }
        // A file the program may not write fails to open in WAL mode: the reason is then its access.
        if (!ok && !cannotWrite.isEmpty())
            *reason = cannotWrite;
    } else if (kind == DbKind::PostgreSQL) {
        QString host;
        int port = -1;
        ServerHostPort(ConnectionValue(cs, QStringLiteral("Data Source")), &host, &port);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(host);
        // Without a port the value is -1, and for "db:abc" it is 0. Both leave the driver's
        // default port in place.
        if (port > 0)
            db.setPort(port);
        db.setDatabaseName(ServerCatalog(cs));
        db.setUserName(ConnectionValue(cs, QStringLiteral("User ID")));
        db.setPassword(ConnectionValue(cs, QStringLiteral("Password")));
        db.setConnectOptions(ServerConnectOptions(cs));
        ok = db.open();
        if (!ok) {
            *reason = db.lastError().text();
        } else {
            // These statements change only this session, so they have to run again on each new
            // connection; they stand here so that reconnections and reader connections get them
            // too.
            QSqlQuery setup(db);
            // The server's notices (an object that already exists or does not) are no errors of ours.
            setup.exec(QStringLiteral("set client_min_messages to warning"));
            // Times the server fills in (the audit time of CheckLog) are this computer's local times,
            // like every time the program writes.
            setup.prepare(QStringLiteral("select set_config('TimeZone', ?, false)"));
            // The zone is an IANA name such as "Asia/Shanghai". It goes through set_config because
            // a SET statement takes no bound parameters; the false in the call makes it last for
            // the session, not just for the transaction.
            setup.addBindValue(QString::fromUtf8(QTimeZone::systemTimeZoneId()));
            setup.exec();
            // A server that accepts no changes (a standby, a read-only default) is used for reading.
            if (setup.exec(QStringLiteral("show transaction_read_only")) && setup.next()
                && setup.value(0).toString() == QLatin1String("on"))
                cannotWrite = QStringLiteral("the database server accepts no changes (read-only)");
        }
    } else {
        *reason = QStringLiteral("unknown database provider");
    }
    // A write problem is reported only for a connection that opened. After a failure the caller
    // finds the cause in reason and an empty writeProblem.
    if (writeProblem)
        *writeProblem = ok ? cannotWrite : QString();
    return ok;
}

} // namespace

// Neither call needs a connection: the datasets receive their SQL and the memory tables their
// fields. openConnection has to follow before a dataset can be opened.
TDM::TDM() : m_connectionName(NextConnectionName())
{
    defineFixedDatasets();
    DataModuleCreate();
    if (!DM)
        DM = this;
}

// The connection goes first, while the members it works with still exist.
TDM::~TDM()
{
    closeConnection();
    if (DM == this)
        DM = nullptr;
}

QSqlDatabase TDM::database() const
{
    // The false keeps Qt from opening a closed connection as a side effect. With the default of
    // true, asking for the handle would reconnect behind restoreConnection's back.
    return QSqlDatabase::database(m_connectionName, false);
}

bool TDM::connected() const
{
    // The name is looked up first because it is absent from the registry before the first open and
    // after each closeConnection.
    return QSqlDatabase::contains(m_connectionName) && database().isOpen();
}

// Closes for good: with m_keepOpen cleared, restoreConnection will not reopen. A caller that wants
// a reconnection sets the flag again afterwards. Calling this with nothing open is allowed and
// still changes the serial.
void TDM::closeConnection()
{
    m_keepOpen = false;
    m_connectionSerial = NextConnectionSerial();
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    {
        // The handle lives in a block of its own because removeDatabase requires that no
        // QSqlDatabase copy of the connection is left.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

// An empty or blank string stands for the default database. The outcome is split in two: error
// receives a general translated message for the operator, while the technical reason stays in
// m_connectionError.
bool TDM::openConnection(const QString &connectionString, QString *error)
{
    closeConnection();
    m_connectionError.clear();
    m_writeProblem.clear();
    // A copy, not a reference: restoreConnection passes m_connectionString itself, which is
    // assigned below.
    const QString cs = connectionString.trimmed().isEmpty() ? DefaultConnectionString() : connectionString;
    m_kind = DatabaseKind(cs);
    m_connectionString = cs;
    m_connectionSerial = NextConnectionSerial();

    if (!ConnectNamed(m_connectionName, m_kind, cs, &m_connectionError, &m_writeProblem)) {
        // Removes the name that the failed attempt left registered and leaves m_keepOpen false, so
        // a string that never worked is not retried by restoreConnection.
        closeConnection();
        m_kind = DatabaseKind(cs);
        if (error)
            *error = TranslateText(QStringLiteral("Resource"), QStringLiteral("LinkDBError"),
                                   QStringLiteral("数据库连接失败，请重新配置数据库！"));
        return false;
    }
    // Set only after success; from now on a lost connection may be reopened without asking.
    m_keepOpen = true;
    return true;
}

// Returns true at once when the connection is open. Otherwise it reopens the last string, but only
// if that connection was once open and was not closed on purpose.
bool TDM::restoreConnection()
{
    if (connected())
        return true;
    if (!m_keepOpen)
        return false;
    // openConnection clears m_keepOpen on its way through closeConnection and sets it only on
    // success. Without setting it again in this branch, one failed attempt would end all later
    // ones.
    if (!openConnection(m_connectionString)) {
        // Still gone: the next action or look tries again.
        m_keepOpen = true;
        return false;
    }
    // Counts successful reopenings only; a first open through openConnection does not add to it.
    ++m_reconnections;
    WriteErrorLog(QStringLiteral("Database"), QStringLiteral("the lost database connection is open again"));
    return true;
}

// For use after a statement has failed. True means that a new session now stands in place of a
// lost one, so transactions, locks and temporary tables of the old session are gone. False covers
// both a healthy connection, where the statement itself was at fault, and a server that is still
// out of reach.
bool TDM::reconnectedAfterFailure()
{
    // A SQLite database has no server session that could be lost.
    if (m_kind != DbKind::PostgreSQL)
        return false;
    // The driver closes a connection whose server went away.
    if (!connected())
        return m_keepOpen && restoreConnection();
    {
        // The probe sits in a block so that its query is destroyed before closeConnection removes
        // the connection underneath it.
        QSqlQuery probe(database());
        // A transaction that failed earlier refuses every statement, on a session that is well.
        if (probe.exec(QStringLiteral("select 1")) || probe.lastError().nativeErrorCode() == QLatin1String("25P02"))
            return false;
        WriteErrorLog(QStringLiteral("Database"), QStringLiteral("the database connection is lost: ") + probe.lastError().text());
    }
    // The driver still reports the connection as open, so restoreConnection would return at once.
    // It has to be closed first, and the flag that closing clears must then be set again.
    closeConnection();
    m_keepOpen = true;
    return restoreConnection();
}

// Asks the server even when the connection looks open, and repairs it where possible.
bool TDM::checkConnection()
{
    if (!connected())
        return restoreConnection();
    // The result is ignored because false can mean either healthy or still lost; connected() then
    // tells the two apart.
    reconnectedAfterFailure();
    return connected();
}

// Opens a second connection to the same database under the caller's name, with the same session
// settings. The main connection must be open. On success the name belongs to the caller, who has
// to remove it; on failure it is removed here, so the same name can be tried again.
bool TDM::openReaderConnection(const QString &name, QString *reason) const
{
    // Stays the reason when the main connection is closed, since ConnectNamed is then not called.
    QString why = QStringLiteral("no database connection");
    if (connected() && ConnectNamed(name, m_kind, m_connectionString, &why))
        return true;
    // The name may be missing here: ConnectNamed registers it only after it has been called with a
    // known kind.
    if (QSqlDatabase::contains(name))
        QSqlDatabase::removeDatabase(name);
    if (reason)
        *reason = why;
    return false;
}

void TDM::addLeaveTypeField(TQuery &dataSet)
{
    // The class names are read once per open through the module's own query, so that the calculation
    // never replaces what a caller holds in DM.Qry.
    dataSet.addBeforeCalculate([this] {
        // Emptied first so that a deleted class does not keep its name. If the query cannot be
        // opened, the map stays empty and the field shows no names.
        m_leaveClassNames.clear();
        m_calcQuery.setSql(QStringLiteral("select Classid, Classname from LeaveClass"));
        if (m_calcQuery.open())
            for (m_calcQuery.first(); !m_calcQuery.eof(); m_calcQuery.next())
                m_leaveClassNames.insert(m_calcQuery.fieldByName(QStringLiteral("Classid")).asInteger(),
                                         m_calcQuery.fieldByName(QStringLiteral("Classname")).asString());
        m_calcQuery.close();
    });
    dataSet.addCalcField({QStringLiteral("LeaveType"), FieldType::String, 50}, [this](const TQuery::RowReader &row) {
        // Id 0 has a fixed text of its own. Null is tested separately because toInt() turns it
        // into 0 as well, and a leave without a class would then read as that text. An id not in
        // the map gives an empty name.
        const QVariant id = row.value(QStringLiteral("LeaveClassid"));
        if (!id.isNull() && id.toInt() == 0)
            return QVariant(TranslateText(QStringLiteral("Resource"), QStringLiteral("Beaway"), QStringLiteral("公出")));
        return QVariant(m_leaveClassNames.value(id.toInt()));
    });
}

// Sets the SQL and the extra fields without opening anything. Lookup fields name another dataset
// of this module by pointer, together with the key on both sides and the field to fetch, so those
// datasets must live as long as the ones that use them.
void TDM::defineFixedDatasets()
{
    const auto text = [](const char *name, int size) { return FieldDef{QString::fromLatin1(name), FieldType::String, size}; };

    QryOP.setSql(QStringLiteral("Select * from OPinfo"));
    QryDept.setSql(QStringLiteral("Select * from Dept"));

    // QryUser is both a dataset and a source: several datasets below look up employee fields in
    // it, including DeptName, which is itself a lookup in QryDept. Renaming a field here breaks
    // those lookups.
    QryUser.setSql(QStringLiteral("select * from Userinfo"));
    QryUser.addLookupField(text("DeptName", 50), QStringLiteral("Deptid"), &QryDept, QStringLiteral("Deptid"),
                           QStringLiteral("DeptName"));
    // Gives the userid text as a 64-bit number: "000123" becomes 123. Text that is no whole
    // number, or one too large for 64 bits, gives null instead of 0, which could be mistaken for a
    // real id.
    QryUser.addCalcField({QStringLiteral("uid64"), FieldType::LargeInt, 0}, [](const TQuery::RowReader &row) {
        bool ok = false;
        const qint64 id = row.value(QStringLiteral("userid")).toString().toLongLong(&ok);
        return ok ? QVariant(id) : QVariant();
    });

    Tabholiday.setSql(QStringLiteral("select * from Holiday"));
    TabClass.setSql(QStringLiteral("select * from Schedule"));
    TabTime.setSql(QStringLiteral("select * from TimeTable"));
    Tableave.setSql(QStringLiteral("select * from LeaveClass"));
    TabWork.setSql(QStringLiteral("select * from WorkCode"));
    TabProg.setSql(QStringLiteral("select * from OutProg"));

    TabFree.setSql(QStringLiteral("select * from UserLeave"));
    TabFree.addLookupField(text("UserCode", 20), QStringLiteral("userid"), &QryUser, QStringLiteral("userid"),
                           QStringLiteral("UserCode"));
    // This goes through two lookups, from userid to QryUser and from there by Deptid to QryDept.
    TabFree.addLookupField(text("Deptname", 50), QStringLiteral("userid"), &QryUser, QStringLiteral("userid"),
                           QStringLiteral("DeptName"));
    TabFree.addLookupField(text("Username", 50), QStringLiteral("userid"), &QryUser, QStringLiteral("userid"),
                           QStringLiteral("Name"));
    addLeaveTypeField(TabFree);

    // The :Schid parameter needs a value before each open.
    QryClasstime.setSql(QStringLiteral("Select * from Schtime where Schid=:Schid order by Beginday,Timeid"));
    QryClasstime.addLookupField(text("Timename", 50), QStringLiteral("Timeid"), &TabTime, QStringLiteral("Timeid"),
                                QStringLiteral("Timename"));

    QryUserClass.addSql(QStringLiteral("SELECT a.Userid, a.UserCode, a.Name, a.Deptid, a.ClassFlag, a.Isrest, b.DeptName"));
    QryUserClass.addSql(QStringLiteral("FROM Userinfo a LEFT JOIN Dept b ON a.Deptid=b.Deptid"));
    // This first condition limits the result to the userid '0', so opening the query as defined
    // does not load all employees.
    QryUserClass.addSql(QStringLiteral("where a.Userid='0' order by a.Userid"));
    // The field exists in each row but is always null as defined here.
    QryUserClass.addCalcField(text("UserClass", 50), [](const TQuery::RowReader &) { return QVariant(); });

    QryBClass.setSql(QStringLiteral("Select * from Usershift"));
    QryBClass.addLookupField(text("Classname", 50), QStringLiteral("Schid"), &TabClass, QStringLiteral("Schid"),
                             QStringLiteral("Schname"));

    // The condition on Logid keeps an open of this dataset from loading the whole log while still
    // giving it all the columns of CheckLog.
    Insertcheck.setSql(QStringLiteral("select * from CheckLog where Logid=0"));

    QryRlog.setSql(QStringLiteral("select * from CheckLog where Logid=0"));
    QryRlog.addLookupField(text("UserCode", 50), QStringLiteral("userid"), &QryUser, QStringLiteral("userid"),
                           QStringLiteral("UserCode"));
    QryRlog.addLookupField(text("Username", 50), QStringLiteral("userid"), &QryUser, QStringLiteral("userid"),
                           QStringLiteral("Name"));
    QryRlog.addLookupField(text("Deptname", 50), QStringLiteral("userid"), &QryUser, QStringLiteral("userid"),
                           QStringLiteral("DeptName"));
    // QryStatus selects only ids below 8, so a Checktype of 8 or more finds no row there and gets
    // no name.
    QryRlog.addLookupField(text("Typename", 50), QStringLiteral("Checktype"), &QryStatus, QStringLiteral("StatusID"),
                           QStringLiteral("StatusText"));
    QryRlog.addCalcField(text("Edittype", 50), [](const TQuery::RowReader &row) {
        bool ok = false;
        const int flag = row.value(QStringLiteral("OpFlag")).toString().toInt(&ok);
        // Flags 1 to 3 have a text: flag 2 takes the key RecordEditType2 and the default at index
        // 1. Any other value, or text that is no number, leaves the field null and keeps the index
        // within the array.
        if (!ok || flag < 1 || flag > 3)
            return QVariant();
        static const char *defaults[] = {"增加", "修改", "删除"};
        return QVariant(TranslateText(QStringLiteral("Resource"), QStringLiteral("RecordEditType%1").arg(flag),
                                      QString::fromUtf8(defaults[flag - 1])));
    });

    QryOlog.setSql(QStringLiteral("Select * from OPLog where Logid=0"));
    QryOlog.addLookupField(text("OPname", 50), QStringLiteral("Opid"), &QryOP, QStringLiteral("OPID"), QStringLiteral("OPName"));

    // The left joins keep a leave entry whose employee or department no longer exists; the joined
    // columns are then null.
    QryFree.addSql(QStringLiteral("SELECT a.Lsh, a.Userid, a.BeginTime, a.EndTime, a.LeaveClassid, a.Whys, a.Checked, "
                                  "b.usercode, b.Name, b.Deptid, c.DeptName"));
    QryFree.addSql(
        QStringLiteral("FROM (UserLeave a LEFT JOIN Userinfo b ON a.Userid=b.Userid) LEFT JOIN Dept c ON b.Deptid=c.Deptid"));
    QryFree.addSql(QStringLiteral("where a.lsh=0 order by a.Userid"));
    // The same calculated field as in TabFree. Both datasets fill the one shared name map, each
    // time they are opened.
    addLeaveTypeField(QryFree);

    QryStatus.setSql(QStringLiteral("Select * from Status where Statusid<8 order by Statusid"));
    QryMachine.setSql(QStringLiteral("Select * from UserPower order by Userid,clientnumber"));
    QryRecStatus.setSql(QStringLiteral("Select Clientid,ClientName,RecStatus,Clientnumber,ipaddress from FingerClient"));

    QryCurrentTime.setSql(QStringLiteral("Select * from UserAutoClass"));
    QryCurrentTime.addLookupField(text("Timename", 50), QStringLiteral("Timeid"), &TabTime, QStringLiteral("Timeid"),
                                  QStringLiteral("Timename"));
    QryCurrentTime.addLookupField(text("Intime", 5), QStringLiteral("Timeid"), &TabTime, QStringLiteral("Timeid"),
                                  QStringLiteral("Intime"));
    QryCurrentTime.addLookupField(text("Outtime", 5), QStringLiteral("Timeid"), &TabTime, QStringLiteral("Timeid"),
                                  QStringLiteral("Outtime"));

    Qryrecord.setSql(QStringLiteral("select * from Checkinout"));
    QryFingerView.setSql(QStringLiteral("Select Userid,Fingerid from UserFinger order by Userid,Fingerid"));
    QryDevice.setSql(QStringLiteral("select * from fingerclient order by clientid"));
    QryReport.setSql(QStringLiteral("select * from customreport order by reportid"));
    Qryuserpower.addSql(QStringLiteral("SELECT a.Logid, a.userid, a.ClientNumber, a.PowerFlag, b.AccessGroupName, c.ClientName"));
    // Left joins again: a permission stays in the list even when its access group or terminal is
    // not found.
    Qryuserpower.addSql(QStringLiteral("FROM (UserPower a LEFT JOIN AccessGroup b ON a.PowerFlag = b.AccessGroupid) "
                                       "LEFT JOIN FingerClient c ON a.ClientNumber = c.ClientNumber"));
    Qryuserpower.addSql(QStringLiteral("where a.userid=:userid"));
    QryDeviceCard.setSql(QStringLiteral("select * from fingerclient order by clientnumber"));
    // Sorts by linkstatus first, then by topflag, and by toptime only among rows equal in both,
    // each in descending order.
    QryDeviceList.setSql(QStringLiteral("select a.*,b.devicegroupname from fingerclient a left join devicegroup b on "
                                        "a.floorid=b.devicegroupid order by a.linkstatus desc,a.topflag desc,a.toptime desc"));
}

// Describes the in-memory tables as text: fields separated by ";", each a name followed by a type
// code that may carry a size. Layouts shared by several tables are built first and completed per
// table in the list below.
void TDM::DataModuleCreate()
{
    // Two gaps let MemTab and MemTabTemp share this text. The first needs a filler that ends in
    // ";", the second one that begins with it; MemTab adds MemoTime and gbreaktime there,
    // MemTabTemp fills both with nothing.
    const QString memTab =
        QStringLiteral("Uid f; Ucode s20; UDate s10; Udept w50; Uname w50; TimeName w20; OnTime s16; OffTime s16;"
                       "SOntime s16; SOfftime s16; EOntime s16; EOfftime s16; LateTime i; EarlyTime i; OnFlag b;"
                       "OffFlag b; Workday f; WorkLong i; AOntime s19; AOfftime s19; TLate s8; TEarly s8; TAdd s8;"
                       "IsNoIn b; IsNoOut b; IsNowork b; IsFreeTime b; IsOverTime b; Memo w200; %1AbnorFlag i;"
                       "AOntime2 s8; AOfftime2 s8; UWorktime s8; UWorkname s50; AWorktime s8; Checked b%2");
    // Ends without a separator, so MemRec2 starts its extra Worktime field with "; ".
    const QString memRec =
        QStringLiteral("Lsh auto; Uid f; Ucode s20; Udept w50; Uname w50; Udate s10; Uweek w6; Utime s1000; Times i");
    // The leading Lsh and Uid fields are left to the tables, because MemRecord2 puts UidS after
    // Uid and MemRecord does not.
    const QString recordFields =
        QStringLiteral("Ucode s20; Checktime s19; Udept w50; Uname w50; Utype i; Utypename w20; Sensorid i;"
                       "Timename w20; Disposeplan w20; Errorshow w20; Checked b; UAttFlag i; UAttFlagName w20;"
                       "UWorktype i; ULogid s12");
    // MemDayList and MemDayList2 differ only in the size of the four TimeTable fields filled in at
    // the gap, s20 against s11. The text goes on right after each numbered group, so
    // NumberedFieldSpec has to supply the closing separator.
    const QString dayList =
        QStringLiteral("Lsh auto; UDept w50; Uid f; Ucode s20; UName w50; UDate s10; UWeek w10; %1")
        + NumberedFieldSpec("CheckTime", 1, 8, "s5")
        + QStringLiteral("LateTime i; EarlyTime i; AbsentTime f; OverTime f; WorkTime f; LeaveClass s50; LeaveTime f;"
                         "LateTimes i; EarlyTimes i; AbsentDays f; ActualDays f; GCTime f; QJTime f; TimeNumber i;"
                         "fLateTime f; fEarlyTime f; fAbsentTime f; fOverTime f");

    struct Definition
    {
        // Points to a member of this module; the definition does not own it.
        TMemTable *table;
        QString fields;
        QStringList indexes; // "name=fields"
    };
    // The list lives only during this call. A new memory table needs an entry here, or it is left
    // without fields and indexes.
    const Definition definitions[] = {
        {&MemDeviceCard,
         QStringLiteral("Lsh auto; clientnumber i; clientid i; clientname w50; linkmode i; ipaddress s15; DeviceType i;"
                        "CommPort i; CommPWD s50; checked b"),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=clientnumber")}},
        {&Mempower,
         QStringLiteral("clientnumber i; clientname w50; devicegroupid i; devicegroupname w160; yesno b;"
                        "accessgroupid i; accessgroupname w160"),
         {QStringLiteral("PKey=clientnumber")}},
        {&MemDeviceList,
         QStringLiteral("Lsh auto; devIndex i; devID i64; address s50; devType s10; version s20; devFlag i64"),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=devIndex")}},
        {&MemRec, memRec, {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=Ucode;Udate")}},
        {&MemRec2,
         memRec + QStringLiteral("; Worktime f"),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=Ucode;Udate")}},
        {&MemClass,
         QStringLiteral("Uid f; Ucode s20; UDate s10; TimeName w20; OnTime s16; OffTime s16"),
         {QStringLiteral("PrimaryKey=UDate;TimeName")}},
        {&MemTab,
         memTab.arg(QStringLiteral("MemoTime s8;"), QStringLiteral("; gbreaktime s8")),
         {QStringLiteral("PrimaryKey=UDate;TimeName")}},
        {&MemTabTemp, memTab.arg(QString(), QString()), {QStringLiteral("PrimaryKey=UDate;TimeName")}},
        {&MemUClass,
         QStringLiteral("Lsh auto; Uid f; UidS s20; Ucode s20; UDate s10; Udept w50; Uname w50; TimeName w20;"
                        "OnTime s16; OffTime s16; SOntime s16; SOfftime s16; EOntime s16; EOfftime s16; LateTime i;"
                        "EarlyTime i; OnFlag b; OffFlag b; Workday f; WorkLong i; AOntime s19; AOfftime s19; TLate s8;"
                        "TEarly s8; TAdd s8; IsNoIn b; IsNoOut b; IsNowork b; NoworkReport s20; IsFreeTime b;"
                        "IsOverTime b; Memo w200; MemoTime s8; AbnorFlag i; AOntime2 s8; AOfftime2 s8; UWorktime s8;"
                        "UWorkname s50; AWorktime s8; Checked b; gbreaktime s8; gshifttime s8; OnTime2 s5;"
                        "OffTime2 s5; ShiftTime s11"),
         {QStringLiteral("PrimaryKey=UDate;TimeName")}},
        {&MemRecord,
         QStringLiteral("Lsh auto; Uid f; ") + recordFields + QStringLiteral("; gtype i"),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PKey2=ULogid"), QStringLiteral("PrimaryKey=Ucode;Checktime")}},
        {&MemRecord2,
         QStringLiteral("Lsh auto; Uid f; UidS s20; ") + recordFields,
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PKey2=ULogid"), QStringLiteral("PrimaryKey=Ucode;Checktime")}},
        {&MemAbnor,
         QStringLiteral("Lsh auto; Uid f; UidS s20; Ucode s20; Udept w50; Uname w50; Begintime s19; Endtime s19;"
                        "Abnorshow w20; Timelong s20; Workday f; Worklong s20; Remark w250"),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=Ucode;Begintime")}},
        {&MemDay,
         QStringLiteral("Uid f; Ucode s20; Uname w50; Udept w50;") + NumberedFieldSpec("Day", 1, 31, "s50")
             + QStringLiteral("LateTimes i; EarlyTimes i; AbsentDays f; ActualDays f"),
         {QStringLiteral("PrimaryKey=Ucode")}},
        {&MemDayList,
         dayList.arg(NumberedFieldSpec("TimeTable", 1, 4, "s20")),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=UCode;UDate")}},
        {&MemDayHour,
         QStringLiteral("Uid f; Ucode s20; Uname w50; Udept w50;") + NumberedFieldSpec("Day", 1, 31, "f")
             + NumberedFieldSpec("Over", 1, 31, "f"),
         {QStringLiteral("PrimaryKey=Ucode")}},
        {&MemDayList2,
         dayList.arg(NumberedFieldSpec("TimeTable", 1, 4, "s11")),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=UCode;UDate")}},
        {&MemUser,
         QStringLiteral("Lsh auto; Uid f; Ucode s20; Uname w50; Upwd s10; UCardNo s10; UAuth i; Udept i; Ugroup i;"
                        "Uattmode i; UFP1 i; UFP2 i; Uadmingroup i; accessfrom s10; accessto s10"),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=Ucode")}},
        {&MemMessage,
         QStringLiteral("Lsh auto; Udept w50; Uid f; Ucode s20; Uname w50; Message_id i; Message_Flag s20;"
                        "Message_SDate s10; Message_EDate s10; Message_Text w48"),
         {QStringLiteral("PKey=Lsh"), QStringLiteral("PrimaryKey=Message_id")}},
    };
    for (const Definition &d : definitions) {
        // Fields come before indexes, since an index refers to them by name.
        d.table->defineFields(d.fields);
        // Splits at the first "=": "PrimaryKey=Ucode;Udate" gives the index name PrimaryKey and
        // the field list "Ucode;Udate".
        for (const QString &index : d.indexes)
            d.table->addIndex(index.section('=', 0, 0), index.section('=', 1));
    }
}
