#include "devicecomm/checkinstore.h"

#include "core/db/datamodule.h"

#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The open batch: whether one is open, and whether it began the transaction it must commit.
int BatchDepth = 0;
bool BatchOwnsTransaction = false;
bool BatchStarted = false;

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
} // namespace

CheckinBatch::CheckinBatch() { ++BatchDepth; }

CheckinBatch::~CheckinBatch()
{
    if (--BatchDepth > 0)
        return;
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
    TQuery &q = DM->QryReal;
    q.close();
    q.setSql(QStringLiteral("select Logid from Checkinout where Userid=:userid and CheckTime=:checktime"));
    q.setParam(QStringLiteral("userid"), userId);
    q.setParam(QStringLiteral("checktime"), checkTime.toString(TimeFormat));
    const bool exists = q.open() && !q.isEmpty();
    q.close();
    return exists;
}

CheckinStoreResult StoreCheckin(const CheckinRow &row)
{
    StartBatchTransaction();
    if (CheckRecordExists(row.Userid, row.CheckTime))
        return CheckinStoreResult::Duplicate;
    TQuery &q = DM->Qry;
    q.close();
    const bool extended = row.Temperature.has_value() || row.WhyNoOpen.has_value();
    q.setSql(extended
                 ? QStringLiteral("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,"
                                  "Exported,Checked,temperature,whynoopen,mask) values(:Userid,:CheckTime,:CheckType,"
                                  ":Sensorid,:WorkType,:AttFlag,:OpenDoorFlag,0,0,:temperature,:whynoopen,:mask)")
                 : QStringLiteral("insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,"
                                  "Exported,Checked,mask) values(:Userid,:CheckTime,:CheckType,:Sensorid,:WorkType,:AttFlag,"
                                  ":OpenDoorFlag,0,0,:mask)"));
    q.setParam(QStringLiteral("Userid"), row.Userid);
    q.setParam(QStringLiteral("CheckTime"), row.CheckTime.toString(TimeFormat));
    q.setParam(QStringLiteral("CheckType"), row.CheckType);
    q.setParam(QStringLiteral("Sensorid"), row.Sensorid);
    q.setParam(QStringLiteral("WorkType"), row.WorkType);
    q.setParam(QStringLiteral("AttFlag"), row.AttFlag);
    q.setParam(QStringLiteral("OpenDoorFlag"), row.OpenDoorFlag ? 1 : 0);
    q.setParam(QStringLiteral("mask"), row.Mask);
    if (extended) {
        q.setParam(QStringLiteral("temperature"), row.Temperature.value_or(0.0));
        q.setParam(QStringLiteral("whynoopen"), row.WhyNoOpen.value_or(0));
    }
    // A failed statement aborts a whole server transaction; the savepoint keeps it to this one row.
    const bool savepoint = InServerBatch();
    if (savepoint)
        ServerSavepoint("savepoint checkin_store");
    const bool stored = q.execSql();
    if (savepoint)
        ServerSavepoint(stored ? "release savepoint checkin_store" : "rollback to savepoint checkin_store");
    return stored ? CheckinStoreResult::Stored : CheckinStoreResult::Refused;
}
