#include "devicecomm/devicestate.h"

#include "core/db/dataset.h"
#include "core/language.h"
#include "core/progress.h"
#include "core/scrambler.h"
#include "devicecomm/modelcapabilities.h"

#include <QElapsedTimer>

TMachineInfo CurrentTerminal;
QString CurrentClientNumber;
STLX_HANDLE LibraryHandle = nullptr;
int ExpectedCount = 0;
int ReceivedCount = 0;
int QueriedRecordCount = 0;
std::uint32_t WaitStartTick = 0;
bool CountsRequested = false;
bool RealTimeStarted = false;
bool ClosingFlag = false;
TCountInfo CurrentCounts;
TDDNS CurrentDdns;
ExtendedInfo CurrentExtInfo;
std::array<std::uint8_t, 27> CurrentNetConfig{};
QString CurrentAdminCard, CurrentAdminPassword, CurrentMachineIdText, CurrentMessageText;
int CurrentPictureCount = 0;
std::array<std::uint8_t, 16> BasicConfig1{}, BasicConfig2{};
std::array<std::uint8_t, 6> BasicConfig3{};
std::array<std::uint8_t, 2> FirmwareState{};
QByteArray FingerprintResult, EnrollResult;
QByteArray FaceTemplateBuffer;
int FaceTemplateLength = 0;
std::set<int> WaitingResultTypes;
TDeviceCommHooks DeviceCommHooks;

std::uint32_t TickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

bool ModelSupports(const QString &deviceType, ModelFeature feature)
{
    return ModelSupports(deviceType, feature, CurrentTerminal.FirmwareVersion);
}

void LoadCurrentTerminal(TDataSet &row)
{
    TMachineInfo t;
    t.ID = row.fieldByName(QStringLiteral("clientnumber")).asInteger();
    // Machine ids are unsigned 32-bit values, whatever the column's own type.
    t.SID = static_cast<qint64>(static_cast<std::uint32_t>(row.fieldByName(QStringLiteral("clientid")).asLargeInt()));
    t.Name = row.fieldByName(QStringLiteral("clientname")).asString();
    t.Mode = row.fieldByName(QStringLiteral("linkmode")).asInteger();
    t.Text = row.fieldByName(QStringLiteral("ipaddress")).asString();
    t.DeviceType = row.fieldByName(QStringLiteral("devicetype")).asInteger();
    t.CommPWD = UnscrambleText(row.fieldByName(QStringLiteral("CommPWD")).asString(), TerminalPasswordKey);
    t.CommPort = row.fieldByName(QStringLiteral("CommPort")).asInteger();
    CurrentTerminal = t;
    CurrentClientNumber = QString::number(t.ID);
}

void LogProgressLine(const QString &label, const QString &text)
{
    if (DeviceCommHooks.progress)
        DeviceCommHooks.progress->addLine(StampedLine(label + text));
}

void LogPlainLine(const QString &text)
{
    if (DeviceCommHooks.progress)
        DeviceCommHooks.progress->addLine(text);
}

void SetProgressGauge(int position, int maximum)
{
    if (DeviceCommHooks.progress)
        DeviceCommHooks.progress->setGauge(position, maximum);
}

void StepProgressGauge()
{
    if (DeviceCommHooks.progress)
        DeviceCommHooks.progress->stepGauge();
}

QString MessageText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

void LogMessageLine(const QString &label, const char *key, const char *defaultText)
{
    LogProgressLine(label, MessageText(key, defaultText));
}

void ShowDeviceInfo(const QString &text, int icon)
{
    if (DeviceCommHooks.showInfo)
        DeviceCommHooks.showInfo(MsgBoxCaption, text, icon);
}

QString RibbonCaption(const QString &item)
{
    if (DeviceCommHooks.ribbonCaption)
        return DeviceCommHooks.ribbonCaption(item);
    return TranslateText(QStringLiteral("FrmMain"), item + QStringLiteral(".Caption"), item);
}
