/*
 * Runs the terminal library from the main window's first show to the exit. The steps are linked by
 * the handle in DeviceSession(): configureLibrary needs it set, connectTerminals places no calls
 * while it is null, and it is emptied before a manager is stopped. The result pump starts ahead of
 * the library and stops after it. A flag set by saveMainState keeps the stop from running twice.
 */
#include "app/mainservices.h"

#include "core/db/datamodule.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "app/startup.h"
#include "core/updatecheck.h"
#include "devicecomm/connectblocks.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/resultpump.h"
#include "platform/inifile.h"

#include <QDateTime>

std::optional<TerminalCall> TerminalCallFor(int linkMode, const QString &name, const QString &ipAddress, int commPort)
{
    if (linkMode != 1)
        return std::nullopt;
    TerminalCall call{name, TerminalAddressBlock(ipAddress), TerminalConnectPort(commPort)};
    // TerminalAddressBlock answers an address it cannot take with an empty block. The refusal is
    // logged here because the caller gets the same nullopt as for another link mode and cannot
    // tell the two apart.
    if (call.address.isEmpty()) {
        qCWarning(lcStartup) << "terminal" << name << "not called: the address" << ipAddress << "is not an IPv4 address text";
        return std::nullopt;
    }
    return call;
}

TMainServices::TMainServices(TDM &dm, QObject *parent)
    : QObject(parent), m_dm(dm), m_pump(std::make_unique<TResultPump>(DeviceSession()))
{
}

TMainServices::~TMainServices()
{
    // The fallback when saveMainState never ran. The exchange empties the shared handle before
    // Stlx_Stop is entered, and m_pump, destroyed after this body, still exists while the library
    // stops.
    if (!m_stopped && DeviceSession().library)
        Stlx_Stop(std::exchange(DeviceSession().library, nullptr));
}

Tupdate *TMainServices::startUpdateCheck(const QString &appDir)
{
    // The QPointer turns null once the check has deleted itself, so a further call returns the
    // check while it exists and starts a new one after that.
    if (m_update)
        return m_update;
    // The check frees itself when it ends; the program does not wait for it at the exit (it sleeps
    // before asking the server, and the exit must not wait for that).
    m_update = new Tupdate(appDir);
    connect(m_update, &QThread::finished, m_update, &QObject::deleteLater);
    m_update->start();
    return m_update;
}

void TMainServices::markTerminalsOffline()
{
    // Whatever the table says, no terminal is connected before the library has heard from it.
    TQuery query(&m_dm);
    query.setSql(QStringLiteral("update fingerclient set linkstatus=0"));
    if (!query.execSql())
        qCWarning(lcStartup) << "terminal link states not reset:" << query.lastError();
}

void TMainServices::configureLibrary(bool enableLog)
{
    Stlx_SetSdkConfig(DeviceSession().library, 0, 0, enableLog ? 1 : 0);
    TQuery query(&m_dm);
    // The comparison drops empty passwords and, by SQL's rules for null, missing ones too. The
    // first row found supplies the one password the library gets; with no row, or a failed query,
    // no authentication is set.
    query.setSql(QStringLiteral("select * from fingerclient where commpwd<>''"));
    if (query.open() && !query.isEmpty()) {
        query.first();
        const QString password = UnscrambleText(query.fieldByName(QStringLiteral("CommPWD")).asString(), TerminalPasswordKey);
        if (const auto auth = AuthenticationBlock(QStringLiteral("admin"), password))
            Stlx_Set_Connect_Authentication(DeviceSession().library, &*auth);
        else
            qCWarning(lcStartup) << "terminal password longer than 12 characters: no authentication set";
    }
}

void TMainServices::startDeviceLibrary(int port, bool enableLog)
{
    markTerminalsOffline();
    Stlx_Init();
    if (!m_dm.MemDeviceList.isOpen())
        m_dm.MemDeviceList.open();
    // Switched on before the library starts, so that early results find the pump running. A failed
    // start leaves the pump on and the list open until saveMainState.
    m_pump->start();
    DeviceSession().library = Stlx_Start_With_Param(0, port);
    if (!DeviceSession().library) {
        qCWarning(lcStartup) << "device library did not start on port" << port;
        return;
    }
    configureLibrary(enableLog);
    qCInfo(lcStartup) << "device library started on port" << port;
}

bool TMainServices::changeDeviceLibraryPort(int port, bool enableLog)
{
    STLX_HANDLE fresh = Stlx_Start_With_Param(0, port);
    if (!fresh) {
        qCWarning(lcStartup) << "device library cannot listen on port" << port << "- it stays where it is";
        return false;
    }
    // Nobody may reach the old manager while it is torn down; its undelivered results go with it.
    if (STLX_HANDLE old = std::exchange(DeviceSession().library, nullptr))
        Stlx_Stop(old);
    m_dm.MemDeviceList.close();
    markTerminalsOffline();
    m_dm.MemDeviceList.open();
    // Set before the two calls below, which both reach the library through this handle; on a null
    // one connectTerminals would walk the rows without calling a terminal.
    DeviceSession().library = fresh;
    configureLibrary(enableLog);
    connectTerminals({});
    qCInfo(lcStartup) << "device library moved to port" << port;
    return true;
}

void TMainServices::connectTerminals(const std::function<void(const std::optional<TerminalCall> &)> &row)
{
    TQuery &devices = m_dm.QryDevice;
    if (!devices.isOpen() && !devices.open())
        return;
    for (devices.first(); !devices.eof(); devices.next()) {
        const auto call = TerminalCallFor(devices.fieldByName(QStringLiteral("linkmode")).asInteger(),
                                          devices.fieldByName(QStringLiteral("clientname")).asString(),
                                          devices.fieldByName(QStringLiteral("ipaddress")).asString(),
                                          devices.fieldByName(QStringLiteral("CommPort")).asInteger());
        if (row)
            row(call);
        // The handle is read again for each row, after the callback: that may handle events, as
        // the main window's does, and the library could be stopped by then.
        if (call && DeviceSession().library)
            STlx_ClientConnect(DeviceSession().library, call->address.constData(), call->port);
    }
}

void TMainServices::saveMainState(const TMainStateValues &values)
{
    if (m_stopped)
        return;
    // Set ahead of the work, so a call from a second exit path returns at once and the destructor
    // leaves the library alone.
    m_stopped = true;
    IniFile ini = AttIni();
    const QString system = QStringLiteral("System");
    ini.writeString(system, QStringLiteral("LastRunTime"),
                    QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ini.writeString(system, QStringLiteral("Language"), values.language);
    ini.writeString(system, QStringLiteral("Style"), values.style);
    if (!values.operatorName.isEmpty())
        ini.writeString(QStringLiteral("FormSetting"), QStringLiteral("LogonUser"), values.operatorName);

    // The library returns from its stop only after its threads have left their loops, so nothing it
    // queued can reach the pump afterwards.
    if (STLX_HANDLE handle = std::exchange(DeviceSession().library, nullptr))
        Stlx_Stop(handle);
    m_dm.MemDeviceList.close();
    m_pump->stop();
    qCInfo(lcStartup) << "main state saved, services stopped";
}
