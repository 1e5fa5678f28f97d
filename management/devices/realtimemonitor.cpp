/*
 * Shows new records by polling v_record for rows above a logid mark. Start switches the terminals
 * to real-time sending, opens the employee query and sets the mark to the highest stored logid;
 * Poll shows what lies above the mark and moves it up; ShowEmployee fills the grid's panel from
 * the query Start left open. Poll gives way to other operations through the global BusyFlag.
 */
#include "management/devices/realtimemonitor.h"

#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"
#include "core/db/query.h"
#include "core/db/sqldialect.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/devicestate.h"

#include <QLoggingCategory>
#include <cmath>

Q_LOGGING_CATEGORY(lcMonitor, "stlx.monitor")


TRealTimeMonitor::TRealTimeMonitor(OperatorInterface &op) : m_op(op)
{
    // Reads m_running at each call, so it follows Start and Stop by itself.
    grid.startEnabled = [this] { return !m_running; };
}

bool TRealTimeMonitor::Start()
{
    // Cleared first, so that a true left by an earlier start cannot pass for success.
    DeviceSession().realTimeStarted = false;
    RunDeviceOperation(DeviceSession(), doStartRealTime, m_op);
    if (!DeviceSession().realTimeStarted)
        return false;

    // DM's shared query stays open because ShowEmployee searches it. If it does not open, the
    // monitor still starts and the panel shows just the row's code or number.
    TQuery &users = DM->QrySearchUser;
    users.close();
    users.setSql(QStringLiteral("SELECT Userinfo.Userid, Userinfo.Usercode, Userinfo.Name, Userinfo.Deptid, Userinfo.Duty,"
                                " Userinfo.IDCard, Userinfo.Cardnum, Userinfo.Picture, Dept.DeptName"
                                " FROM Userinfo LEFT JOIN Dept ON Userinfo.Deptid=Dept.Deptid order by ")
                 + NumericIdOrder(DM->kind(), QStringLiteral("Userinfo.Userid")));
    if (!users.open())
        qCWarning(lcMonitor) << "the employees of the monitor were not read:" << users.lastError();

    // On an empty checkinout, max(logid) is one row holding null; the mark is then 0 and the first
    // record stored is shown.
    TQuery last(DM);
    last.setSql(QStringLiteral("select max(logid) as maxid from checkinout"));
    m_lastLogid =
        last.open() && !last.isEmpty() && !last.field(0).isNull() ? static_cast<quint32>(last.field(0).asLargeInt()) : 0;

    // Set before the callback, so a listener asking running() gets the new state.
    m_running = true;
    if (stateChanged)
        stateChanged(true);
    return true;
}

void TRealTimeMonitor::Stop()
{
    if (!m_running)
        return;
    m_running = false;
    StopRealTimeMonitor(DeviceSession());
    if (stateChanged)
        stateChanged(false);
}

bool TRealTimeMonitor::Poll()
{
    // ProcessMessages below can deliver a timer tick in mid-loop; that nested call ends here
    // instead of showing the same rows again.
    if (BusyFlag)
        return false;
    m_op.SetBusy(true);
    BusyFlag = true;
    TQuery rows(DM);
    // In the order of logid, so that the mark never passes a row not yet shown.
    rows.setSql(QStringLiteral("select * from v_record where logid>:logid order by logid"));
    rows.setParam(QStringLiteral("logid"), static_cast<qint64>(m_lastLogid));
    if (rows.open()) {
        for (rows.first(); !rows.eof(); rows.next()) {
            const auto field = [&](const char *name) { return rows.fieldByName(QString::fromLatin1(name)); };
            // The temperature goes over in tenths, 36.6 as 366; rounding keeps a product just
            // under the whole number from losing a tenth.
            grid.ShowMonitorRecord(DeviceSession().terminal, DbText(field("checktime").value()), field("checktype").asInteger(),
                                   field("worktype").asInteger(),
                                   static_cast<qint64>(static_cast<quint32>(field("userid").asString().toULongLong())),
                                   field("attflag").asInteger(), field("opendoorflag").asInteger() != 0, 2,
                                   static_cast<qint64>(static_cast<quint32>(field("clientid").asLargeInt())),
                                   static_cast<int>(std::lround(field("temperature").asFloat() * 10)),
                                   field("whynoopen").asInteger(), field("mask").asInteger());
            // Moved after each shown row: from mark 100, rows 101 and 103 leave it at 103.
            m_lastLogid = static_cast<quint32>(field("logid").asLargeInt());
            ProcessMessages();
        }
    } else {
        qCWarning(lcMonitor) << "the monitor's poll failed:" << rows.lastError();
    }
    BusyFlag = false;
    m_op.SetBusy(false);
    return true;
}

void TRealTimeMonitor::ShowEmployee(const QString &code, const QString &number)
{
    // R_Userid holds the employee's code, or the number where no code was known, so both are
    // compared before searching again.
    if (code == grid.R_Userid || (code.isEmpty() && number == grid.R_Userid))
        return;
    TQuery &users = DM->QrySearchUser;
    if (users.isOpen() && users.locate(QStringLiteral("Userid"), {number})) {
        grid.R_Userid = users.fieldByName(QStringLiteral("UserCode")).asString();
        grid.R_Name = users.fieldByName(QStringLiteral("Name")).asString();
        grid.R_Dept = users.fieldByName(QStringLiteral("DeptName")).asString();
        grid.picture = users.fieldByName(QStringLiteral("Picture")).asBytes();
    } else {
        // An employee not in Userinfo shows the attendance number the row has.
        grid.R_Userid = code.isEmpty() ? number : code;
        grid.R_Name.clear();
        grid.R_Dept.clear();
        grid.picture.clear();
    }
    if (grid.picture.isEmpty())
        grid.picture = NoPhotoPicture();
    grid.pictureVisible = !grid.picture.isEmpty();
}

void TRealTimeMonitor::ScheduledDownloadTick(const QTime &now)
{
    AutoReadNewRecords(DeviceSession(), m_op, now);
}
