#include "devicecomm/devicestate.h"

#include "core/db/dataset.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/progress.h"
#include "core/scrambler.h"
#include "devicecomm/modelcapabilities.h"

#include <QElapsedTimer>
#include <utility>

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
TDeviceCommEvents DeviceCommEvents;

namespace {

// Nobody to report to: lines dropped, questions answered "no", files not chosen.
class TNoOperator : public OperatorInterface
{
public:
    void Inform(const QString &, const QString &, InfoPicture) override {}
    SureAnswer AskSure(const QString &, const QString &, const QString &) override { return {}; }
    QString ChooseOpenFile(const QString &, const QString &, const QString &) override { return {}; }
    QString ChooseSaveFile(const QString &, const QString &, const QString &) override { return {}; }
    QString ChooseFolder(const QString &, const QString &) override { return {}; }
    void BeginProgress(const QString &, int) override { BusyFlag = true; }
    void ProgressLabel(const QString &) override {}
    void ProgressLine(const QString &) override {}
    void SetProgress(int, int) override {}
    void StepProgress() override {}
    bool KeepGoing() override
    {
        ProcessMessages();
        return BusyFlag;
    }
    void EndProgress(const QString &) override { BusyFlag = false; }
    void SetBusy(bool) override {}
};

TNoOperator NoOperator;
OperatorInterface *ScopedOperator = nullptr;

} // namespace

OperatorInterface &DeviceOperator()
{
    return ScopedOperator ? *ScopedOperator : NoOperator;
}

TDeviceOperatorScope::TDeviceOperatorScope(OperatorInterface &op) : m_previous(std::exchange(ScopedOperator, &op))
{
}

TDeviceOperatorScope::~TDeviceOperatorScope()
{
    ScopedOperator = m_previous;
}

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
    DeviceOperator().ProgressLine(StampedLine(label + text));
}

void LogPlainLine(const QString &text)
{
    DeviceOperator().ProgressLine(text);
}

void SetProgressGauge(int position, int maximum)
{
    DeviceOperator().SetProgress(position, maximum);
}

void StepProgressGauge()
{
    DeviceOperator().StepProgress();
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
    DeviceOperator().Inform(MsgBoxCaption, text,
                            icon == int(InfoPicture::Failure) ? InfoPicture::Failure : InfoPicture::Information);
}

QString RibbonCaption(const QString &item)
{
    return TranslateText(QStringLiteral("FrmMain"), item + QStringLiteral(".Caption"), item);
}
