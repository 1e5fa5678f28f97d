#include "devicecomm/devicestate.h"

#include "core/db/dataset.h"
#include "core/db/maintenance.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/operatorinterface.h"
#include "core/operatorrights.h"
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
    // Progress still drives BusyFlag although nothing is shown: KeepGoing returns that flag, so a
    // loop that polls it would stop at once if it were not set here.
    void BeginProgress(const QString &, int, ProgressStop) override { BusyFlag = true; }
    void ProgressLabel(const QString &) override {}
    void ProgressLine(const QString &) override {}
    void SetProgress(int, int) override {}
    void StepProgress() override {}
    bool KeepGoing() override
    {
        // Events are pumped before the flag is read, so a handler that clears BusyFlag ends the
        // loop on this very call.
        ProcessMessages();
        return BusyFlag;
    }
    void EndProgress(const QString &) override { BusyFlag = false; }
    void SetBusy(bool) override {}
};

TNoOperator NoOperator;

} // namespace

OperatorInterface &DeviceOperator(TDeviceSession &s)
{
    return s.scopedOperator ? *s.scopedOperator : NoOperator;
}

// The exchange installs the new operator and keeps the former one, so scopes can nest; they must
// end in reverse order, and op must outlive its scope.
TDeviceOperatorScope::TDeviceOperatorScope(TDeviceSession &session, OperatorInterface &op)
    : m_session(session), m_previous(std::exchange(session.scopedOperator, &op))
{
}

TDeviceOperatorScope::~TDeviceOperatorScope()
{
    m_session.scopedOperator = m_previous;
}

std::uint32_t TickCount()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // The cast keeps the low 32 bits. Unsigned differences survive the wrap: from 4294967290 to 5
    // gives 11 ms.
    return static_cast<std::uint32_t>(clock.elapsed());
}

bool ModelSupports(const QString &deviceType, ModelFeature feature)
{
    // The firmware version comes from the program's one session, so the answer depends on the
    // terminal loaded there; it is empty right after LoadCurrentTerminal.
    return ModelSupports(deviceType, feature, TheSession.terminal.FirmwareVersion);
}

void LoadCurrentTerminal(TDeviceSession &s, TDataSet &row)
{
    // Starting from a fresh record drops the previous terminal's handle, flags and serial number.
    // The id's detour through 32 unsigned bits turns a stored -2 into 4294967294.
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
    s.terminal = t;
    s.clientNumber = QString::number(t.ID);
}

void LogProgressLine(TDeviceSession &s, const QString &label, const QString &text)
{
    DeviceOperator(s).ProgressLine(StampedLine(label + text));
}

void LogRefusedWrite(TDeviceSession &s, const QString &label, const QString &text, const QString &table, const QString &error)
{
    LogProgressLine(s, label, text);
    // The cut applies to label, space and text together: 20 + 1 + 240 characters lose the last 11.
    WriteOperatorLog(LoginUser.ID, (label + QLatin1Char(' ') + text).left(250));
    WriteErrorLog(table, label + QStringLiteral(": ") + error);
}

void LogPlainLine(TDeviceSession &s, const QString &text)
{
    DeviceOperator(s).ProgressLine(text);
}

void SetProgressGauge(TDeviceSession &s, int position, int maximum)
{
    DeviceOperator(s).SetProgress(position, maximum);
}

void StepProgressGauge(TDeviceSession &s)
{
    DeviceOperator(s).StepProgress();
}

QString MessageText(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

void LogMessageLine(TDeviceSession &s, const QString &label, const char *key, const char *defaultText)
{
    LogProgressLine(s, label, MessageText(key, defaultText));
}

void ShowDeviceInfo(TDeviceSession &s, const QString &text, int icon)
{
    // Any icon value other than Failure shows as information.
    DeviceOperator(s).Inform(MsgBoxCaption, text,
                             icon == int(InfoPicture::Failure) ? InfoPicture::Failure : InfoPicture::Information);
}

QString RibbonCaption(const QString &item)
{
    return TranslateText(QStringLiteral("FrmMain"), item + QStringLiteral(".Caption"), item);
}
