#include "core/shell/mainservices.h"

#include "core/db/datamodule.h"
#include "core/scrambler.h"
#include "core/settings.h"
#include "core/shell/startup.h"
#include "core/updatecheck.h"
#include "platform/inifile.h"

#include <QDateTime>
#include <cstring>

namespace {
constexpr int StandardTerminalPort = 5010;
constexpr int FaceTerminalPort = 33302;

// A zero-filled fixed field of 8-bit characters; false when the text does not fit or is not 8-bit.
bool FillField(char *field, std::size_t size, const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    if (bytes.size() > static_cast<qsizetype>(size) || QString::fromLatin1(bytes) != text)
        return false;
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
} // namespace

std::optional<TerminalCall> TerminalCallFor(int linkMode, const QString &name, const QString &ipAddress, int commPort)
{
    if (linkMode != 1)
        return std::nullopt;
    TerminalCall call;
    call.name = name;
    call.address = QByteArray(16, '\0');
    // The library reads the block as a C string: at most 15 characters leave room for its end.
    if (!FillField(call.address.data(), 15, ipAddress.trimmed())) {
        qCWarning(lcStartup) << "terminal" << name << "not called: the address" << ipAddress << "is not an IPv4 address text";
        return std::nullopt;
    }
    call.port = (commPort == 0 || commPort == FaceTerminalPort) ? StandardTerminalPort : commPort;
    return call;
}

std::optional<STLX_AUTH_STRU> AuthenticationBlock(const QString &userName, const QString &password)
{
    STLX_AUTH_STRU auth{};
    if (!FillField(auth.UserName, sizeof auth.UserName, userName) || !FillField(auth.Password, sizeof auth.Password, password))
        return std::nullopt;
    return auth;
}

TMainServices::TMainServices(TDM &dm, QObject *parent)
    : QObject(parent),
      m_dm(dm),
      m_sdkLock(std::make_unique<std::mutex>()),
      m_dashboard(std::make_unique<DashboardServer>(DashboardServer::NewToken()))
{
}

TMainServices::~TMainServices()
{
    if (m_handle)
        Stlx_Stop(std::exchange(m_handle, nullptr));
}

Tupdate *TMainServices::startUpdateCheck(const QString &appDir)
{
    if (m_update)
        return m_update;
    // The check frees itself when it ends; the program does not wait for it at the exit (it sleeps
    // before asking the server, and the exit must not wait for that).
    m_update = new Tupdate(appDir);
    connect(m_update, &QThread::finished, m_update, &QObject::deleteLater);
    m_update->start();
    return m_update;
}

void TMainServices::startDeviceLibrary(int port, bool enableLog)
{
    // Whatever the table says, no terminal is connected before the library has heard from it.
    TQuery query(&m_dm);
    query.setSql(QStringLiteral("update fingerclient set linkstatus=0"));
    if (!query.execSql())
        qCWarning(lcStartup) << "terminal link states not reset:" << query.lastError();

    Stlx_Init();
    if (m_resultPump)
        m_resultPump(true);
    m_handle = Stlx_Start_With_Param(0, port);
    if (!m_handle) {
        qCWarning(lcStartup) << "device library did not start on port" << port;
        return;
    }
    Stlx_SetSdkConfig(m_handle, 0, 0, enableLog ? 1 : 0);

    query.setSql(QStringLiteral("select * from fingerclient where commpwd<>''"));
    if (query.open() && !query.isEmpty()) {
        query.first();
        const QString password = UnscrambleText(query.fieldByName(QStringLiteral("CommPWD")).asString(), TerminalPasswordKey);
        if (const auto auth = AuthenticationBlock(QStringLiteral("admin"), password))
            Stlx_Set_Connect_Authentication(m_handle, &*auth);
        else
            qCWarning(lcStartup) << "terminal password longer than 12 characters: no authentication set";
    }
    qCInfo(lcStartup) << "device library started on port" << port;
}

bool TMainServices::openDashboard(quint16 port)
{
    return m_dashboard->open(port);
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
        if (call && m_handle)
            STlx_ClientConnect(m_handle, call->address.constData(), call->port);
    }
}

void TMainServices::saveMainState(const TMainStateValues &values)
{
    if (m_stopped)
        return;
    m_stopped = true;
    IniFile ini = AttIni();
    const QString system = QStringLiteral("System");
    ini.writeString(system, QStringLiteral("LastRunTime"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ini.writeString(system, QStringLiteral("Language"), values.language);
    ini.writeString(system, QStringLiteral("Style"), values.style);
    if (!values.operatorName.isEmpty())
        ini.writeString(QStringLiteral("FormSetting"), QStringLiteral("LogonUser"), values.operatorName);

    // The library returns from its stop only after its threads have left their loops, so nothing it
    // queued can reach the pump afterwards.
    if (STLX_HANDLE handle = std::exchange(m_handle, nullptr))
        Stlx_Stop(handle);
    if (m_resultPump)
        m_resultPump(false);
    {
        // A dispatch that is running finishes before the lock goes away.
        std::lock_guard guard(*m_sdkLock);
    }
    m_sdkLock.reset();
    qCInfo(lcStartup) << "main state saved, services stopped";
}
