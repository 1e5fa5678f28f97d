#pragma once
// The limit of the benchmarks that store check-ins on PostgreSQL: libpq alone, in one transaction,
// the rows sent with one COPY into a temporary table and stored by one insert with the same duplicate
// check as the program's (a punch already stored, or met earlier among the rows, is left out).
#include <QByteArray>
#include <libpq-fe.h>
#include <vector>

struct PgCheckin
{
    QByteArray user, time;
    int type = 0, sensor = 0, work = 0, flags = 0, door = 0, mask = 2;
};

inline bool PgCopyInsert(PGconn *pg, const std::vector<PgCheckin> &rows)
{
    const auto run = [pg](const char *sql, ExecStatusType want) {
        PGresult *res = PQexec(pg, sql);
        const bool good = PQresultStatus(res) == want;
        PQclear(res);
        return good;
    };
    if (!run("begin", PGRES_COMMAND_OK)
        || !run("create temp table limit_rows(seq integer, Userid varchar, CheckTime timestamp(0), CheckType integer, "
                "Sensorid bigint, WorkType integer, AttFlag integer, OpenDoorFlag integer, mask integer) on commit drop",
                PGRES_COMMAND_OK)
        || !run("copy limit_rows from stdin", PGRES_COPY_IN))
        return false;
    QByteArray data;
    data.reserve(static_cast<qsizetype>(rows.size()) * 56);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const PgCheckin &r = rows[i];
        data += QByteArray::number(static_cast<qulonglong>(i)) + '\t' + r.user + '\t' + r.time + '\t' + QByteArray::number(r.type)
                + '\t' + QByteArray::number(r.sensor) + '\t' + QByteArray::number(r.work) + '\t' + QByteArray::number(r.flags)
                + '\t' + QByteArray::number(r.door) + '\t' + QByteArray::number(r.mask) + '\n';
    }
    bool ok = PQputCopyData(pg, data.constData(), static_cast<int>(data.size())) == 1 && PQputCopyEnd(pg, nullptr) == 1;
    while (PGresult *res = PQgetResult(pg)) {
        ok = ok && PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
    }
    return ok
           && run(
               "insert into Checkinout(Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,Exported,Checked,mask) "
               "select Userid,CheckTime,CheckType,Sensorid,WorkType,AttFlag,OpenDoorFlag,0,0,mask from "
               "(select t.*, row_number() over (partition by t.Userid, t.CheckTime order by t.seq) as nth from limit_rows t) b "
               "where nth = 1 and not exists (select 1 from Checkinout c where c.Userid = b.Userid and c.CheckTime = "
               "b.CheckTime) "
               "order by seq",
               PGRES_COMMAND_OK)
           && run("commit", PGRES_COMMAND_OK);
}
