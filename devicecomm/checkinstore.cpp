#include "devicecomm/checkinstore.h"

#include "core/db/datamodule.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <memory>

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The statements of the store, prepared once per batch (a download stores thousands of rows in a
// row); outside a batch they are prepared for the one call.
struct Statements
{
    explicit Statements(const QSqlDatabase &db) : exists(db), insertPlain(db), insertExtended(db)
    {
        exists.setForwardOnly(true);
        exists.prepare(QStringLiteral("select Logid from Checkinout where Userid=:userid and CheckTime=:checktime"));
        insertPlain.prepare(QStringLiteral(
            "insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,Checked,mask) "
            "values(:Userid,:CheckTime,:CheckType,:Sensorid,:WorkType,:AttFlag,:OpenDoorFlag,0,0,:mask)"));
        insertExtended.prepare(QStringLiteral(
            "insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,Checked,"
            "temperature,whynoopen,mask) values(:Userid,:CheckTime,:CheckType,:Sensorid,:WorkType,:AttFlag,:OpenDoorFlag,"
            "0,0,:temperature,:whynoopen,:mask)"));
    }
    QSqlQuery exists, insertPlain, insertExtended;
};

// The open batch: whether one is open, whether it began the transaction it must commit, and its
// prepared statements.
int BatchDepth = 0;
bool BatchOwnsTransaction = false;
bool BatchStarted = false;
std::unique_ptr<Statements> BatchStatements;

bool InServerBatch() { return BatchStarted && DM->kind() == DbKind::PostgreSQL; }

void StartBatchTransaction()
{
    if (BatchDepth == 0 || BatchStarted)
        return;
    BatchStarted = true;
    QSqlDatabase db = DM->database();
    // False when the connection already runs a transaction of its caller: the stores then join it.
    BatchOwnsTransaction = db.transaction();
}

void ServerSavepoint(const char *statement)
{
    QSqlQuery q(DM->database());
    q.exec(QString::fromLatin1(statement));
}

// Runs f with the statements of the open batch, or with statements prepared for this call.
template <class F>
auto WithStatements(F f)
{
    if (BatchDepth > 0) {
        if (!BatchStatements)
            BatchStatements = std::make_unique<Statements>(DM->database());
        return f(*BatchStatements);
    }
    Statements once(DM->database());
    return f(once);
}

bool Exists(Statements &st, const QString &userId, const QDateTime &checkTime)
{
    QSqlQuery &q = st.exists;
    q.bindValue(QStringLiteral(":userid"), userId);
    q.bindValue(QStringLiteral(":checktime"), checkTime.toString(TimeFormat));
    const bool exists = q.exec() && q.next();
    q.finish();
    return exists;
}
} // namespace

CheckinBatch::CheckinBatch() { ++BatchDepth; }

CheckinBatch::~CheckinBatch()
{
    if (--BatchDepth > 0)
        return;
    BatchStatements.reset();
    if (BatchStarted && BatchOwnsTransaction) {
        QSqlDatabase db = DM->database();
        if (!db.commit())
            db.rollback();
    }
    BatchStarted = false;
    BatchOwnsTransaction = false;
}

bool CheckRecordExists(const QString &userId, const QDateTime &checkTime)
{
    return WithStatements([&](Statements &st) { return Exists(st, userId, checkTime); });
}

CheckinStoreResult StoreCheckin(const CheckinRow &row)
{
    StartBatchTransaction();
    return WithStatements([&](Statements &st) {
        if (Exists(st, row.Userid, row.CheckTime))
            return CheckinStoreResult::Duplicate;
        const bool extended = row.Temperature.has_value() || row.WhyNoOpen.has_value();
        QSqlQuery &q = extended ? st.insertExtended : st.insertPlain;
        q.bindValue(QStringLiteral(":Userid"), row.Userid);
        q.bindValue(QStringLiteral(":CheckTime"), row.CheckTime.toString(TimeFormat));
        q.bindValue(QStringLiteral(":CheckType"), row.CheckType);
        q.bindValue(QStringLiteral(":Sensorid"), row.Sensorid);
        q.bindValue(QStringLiteral(":WorkType"), row.WorkType);
        q.bindValue(QStringLiteral(":AttFlag"), row.AttFlag);
        q.bindValue(QStringLiteral(":OpenDoorFlag"), row.OpenDoorFlag ? 1 : 0);
        q.bindValue(QStringLiteral(":mask"), row.Mask);
        if (extended) {
            q.bindValue(QStringLiteral(":temperature"), row.Temperature.value_or(0.0));
            q.bindValue(QStringLiteral(":whynoopen"), row.WhyNoOpen.value_or(0));
        }
        // A failed statement aborts a whole server transaction; the savepoint keeps it to this one row.
        const bool savepoint = InServerBatch();
        if (savepoint)
            ServerSavepoint("savepoint checkin_store");
        const bool stored = q.exec();
        q.finish();
        if (savepoint)
            ServerSavepoint(stored ? "release savepoint checkin_store" : "rollback to savepoint checkin_store");
        return stored ? CheckinStoreResult::Stored : CheckinStoreResult::Refused;
    });
}
