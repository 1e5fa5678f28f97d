#include "devicecomm/checkinstore.h"

#include "core/db/datamodule.h"

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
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
    return q.execSql() ? CheckinStoreResult::Stored : CheckinStoreResult::Refused;
}
