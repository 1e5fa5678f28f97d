#include "devicecomm/devicestate.h"

#include "core/db/dataset.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/progress.h"
#include "core/scrambler.h"
#include "devicecomm/modelcapabilities.h"
#include "devicecomm/recorddownload.h"
#include "devicecomm/settingswrappers.h"

#include <QElapsedTimer>
#include <utility>

namespace {
TDeviceSession TheSession;
} // namespace

TDeviceSession &DeviceSession()
{
    return TheSession;
}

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

} // namespace

OperatorInterface &DeviceOperator()
{
    return TheSession.scopedOperator ? *TheSession.scopedOperator : NoOperator;
}

TDeviceOperatorScope::TDeviceOperatorScope(OperatorInterface &op) : m_previous(std::exchange(TheSession.scopedOperator, &op))
{
}

TDeviceOperatorScope::~TDeviceOperatorScope()
{
    TheSession.scopedOperator = m_previous;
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
    return ModelSupports(deviceType, feature, TheSession.terminal.FirmwareVersion);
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
    TheSession.terminal = t;
    TheSession.clientNumber = QString::number(t.ID);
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
