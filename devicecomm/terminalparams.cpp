#include "devicecomm/terminalparams.h"

#include "core/language.h"
#include "core/scrambler.h"
#include "devicecomm/commwait.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/modelcapabilities.h"
#include "platform/appdir.h"
#include "platform/codepage.h"
#include "platform/inifile.h"

#include <cstring>
#include <stdexcept>

namespace {

constexpr std::uint8_t NotSet = 0xFF;

// One block read into its mirror by the dispatcher; a failure gets the "Msg46" line.
bool ReadBlock(const QString &label, int resultType, int (*exportFn)(STLX_HANDLE, int))
{
    if (RunRequest({resultType}, [&] { return exportFn(LibraryHandle, CurrentTerminal.devIndex); }))
        return true;
    LogMessageLine(label, "Msg46", "获取终端参数失败");
    return false;
}

// An editor's number; an empty editor is "not set"; above `highest` the highest value is written
// (highest < 0: the low byte as it is).
std::uint8_t EditorByte(const QString &text, int highest)
{
    if (text.isEmpty())
        return NotSet;
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("not a number: " + text.toStdString());
    return static_cast<std::uint8_t>(highest < 0 ? v : std::min<qlonglong>(v, highest));
}

QString ByteText(std::uint8_t b)
{
    return b == NotSet ? QString() : QString::number(b);
}

// A UTF-16 text, high byte first, into at most maxChars characters from out.
void PutBigEndianUtf16(std::uint8_t *out, const QString &text, int maxChars)
{
    for (int k = 0; k < std::min<int>(text.size(), maxChars); ++k) {
        const char16_t c = text.at(k).unicode();
        out[2 * k] = static_cast<std::uint8_t>(c >> 8);
        out[2 * k + 1] = static_cast<std::uint8_t>(c);
    }
}

bool D9Model()
{
    return CurrentTerminal.MType.startsWith(QStringLiteral("D9"));
}

} // namespace

QString AnsiToWide(const QByteArray &text)
{
    return CodePageDecode(text, FontSet.CodePage);
}

void PasswordTextBytes(const QString &text, std::uint8_t out[3])
{
    if (text.isEmpty()) {
        out[0] = out[1] = out[2] = 0;
        return;
    }
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    if (!ok)
        throw std::invalid_argument("not a number: " + text.toStdString());
    const std::uint32_t packed =
        ((static_cast<std::uint32_t>(text.size()) & 0xF) << 20) | (static_cast<std::uint32_t>(v) & 0xFFFFF);
    out[0] = static_cast<std::uint8_t>(packed >> 16);
    out[1] = static_cast<std::uint8_t>(packed >> 8);
    out[2] = static_cast<std::uint8_t>(packed);
}

QString PasswordBytesText(const std::uint8_t bytes[3])
{
    if ((bytes[0] & 0x0F) == 0x0F && bytes[1] == 0xFF && bytes[2] == 0xFF)
        return {};
    const std::uint32_t v = (bytes[0] & 0x0Fu) * 65536u + bytes[1] * 256u + bytes[2];
    const int n = bytes[0] >> 4;
    const QString digits = QStringLiteral("00000") + QString::number(v);
    return digits.right(n).rightJustified(n, QLatin1Char('0'));
}

bool GetBasicConfig(const QString &label)
{
    return ReadBlock(label, STLX_RES_GET_BASIC_CFG, Stlx_GetBasicConfigInfo);
}
bool GetBasicConfig2(const QString &label)
{
    return ReadBlock(label, STLX_RES_GET_BASIC_CFG2, Stlx_GetBasicConfigInfo2);
}
bool GetBasicConfig3(const QString &label)
{
    return ReadBlock(label, STLX_RES_GET_BASIC_CFG3, Stlx_GetBasicConfigInfo3);
}
bool GetDeviceExtInfo(const QString &label)
{
    return ReadBlock(label, STLX_RES_GET_DEV_EXT_INFO, Stlx_GetDevExtInfo);
}

bool SetBasicConfig(const QString &)
{
    STLX_BASIC_CFG_STRU block;
    std::memset(&block, NotSet, sizeof block);
    block.Password = (BasicConfig1[8] & 0x0Fu) * 65536u + BasicConfig1[9] * 256u + BasicConfig1[10];
    block.PasswordDigits = BasicConfig1[8] >> 4;
    block.SleepTime = BasicConfig1[11];
    block.Volume = BasicConfig1[12];
    block.Language = NotSet; // the terminal keeps its language
    block.DateFormat = BasicConfig1[14] >> 4;
    block.TimeFormat = BasicConfig1[14] & 0x0F;
    block.Setting12 = 0;
    return RunRequest({STLX_RES_SET_BASIC_CFG},
                      [&] { return Stlx_SetBasicConfigInfo(LibraryHandle, CurrentTerminal.devIndex, &block); });
}

bool SetBasicConfig2(const QString &)
{
    STLX_BASIC_CFG2_STRU block;
    std::memcpy(block.Settings, BasicConfig2.data(), 8);
    block.RecordAlarmThreshold = BasicConfig2[8] * 65536u + BasicConfig2[9] * 256u + BasicConfig2[10];
    block.Settings2[0] = BasicConfig2[11];
    block.Settings2[1] = BasicConfig2[13];
    block.Settings2[2] = BasicConfig2[14];
    block.Settings2[3] = BasicConfig2[15];
    return RunRequest({STLX_RES_SET_BASIC_CFG2},
                      [&] { return Stlx_SetBasicConfigInfo2(LibraryHandle, CurrentTerminal.devIndex, &block); });
}

bool SetBasicConfig3(const QString &)
{
    STLX_BASIC_CFG3_STRU block;
    std::memset(&block, NotSet, sizeof block);
    block.Bytes[0] = BasicConfig3[0];
    block.Bytes[3] = BasicConfig3[5];
    block.Bytes[4] = 1;
    block.Bytes[5] = BasicConfig3[2];
    block.Bytes[12] = BasicConfig3[3];
    block.Bytes[13] = BasicConfig3[4];
    block.Bytes[14] = BasicConfig3[1];
    return RunRequest({STLX_RES_SET_BASIC_CFG3},
                      [&] { return Stlx_SetBasicConfigInfo3(LibraryHandle, CurrentTerminal.devIndex, &block); });
}

bool SetDeviceExtInfo(const QString &)
{
    STLX_DEV_EXT_INFO_STRU block{};
    PutBigEndianUtf16(block.CompanyName, AnsiToWide(CurrentExtInfo.Name.left(25)), 25);
    PutBigEndianUtf16(block.Address, AnsiToWide(CurrentExtInfo.Address.left(50)), 50);
    const QByteArray tax = CurrentExtInfo.TaxNumber.left(15);
    std::memcpy(block.TaxNumber, tax.constData(), static_cast<std::size_t>(tax.size()));
    return RunRequest({STLX_RES_SET_DEV_EXT_INFO},
                      [&] { return Stlx_SetDevExtInfo(LibraryHandle, CurrentTerminal.devIndex, &block); });
}

bool ReadDeviceParameters(const QString &label, TFrmSetValues &f)
{
    // Both blocks are asked whatever the first gave, as the dialog shows what it can.
    const bool read1 = GetBasicConfig(label);
    const bool read2 = GetBasicConfig2(label);
    f.loaded = read1 && read2;
    if (!f.loaded)
        return false;

    f.E_pass = PasswordBytesText(BasicConfig1.data() + 8);
    f.E_Sleep = ByteText(BasicConfig1[11]);
    f.E_vol = ByteText(BasicConfig1[12]);
    f.E_DTFormat = BasicConfig1[14] >> 4;
    f.E_TTFormat = BasicConfig1[14] & 0x0F;

    f.E_ver = BasicConfig2[0];
    f.E_wghead = ByteText(BasicConfig2[1]);
    f.E_Wiegand = BasicConfig2[2];
    f.E_Workcode = BasicConfig2[3] < 2 ? BasicConfig2[3] : 0;
    f.E_RealTime = BasicConfig2[4];
    f.E_Update = BasicConfig2[5];
    if (ModelSupports(CurrentTerminal.MType, ModelFeature::BellCodedZeroThree))
        f.E_Ring = BasicConfig2[6] == 3 ? 0 : 1; // these models code "bell off" as 3
    else
        f.E_Ring = BasicConfig2[6];
    f.E_Locktime = ByteText(BasicConfig2[7]);
    f.EdtMagnetic = ByteText(BasicConfig2[13]);
    if (BasicConfig2[8] == NotSet && BasicConfig2[9] == NotSet && BasicConfig2[10] == NotSet)
        f.E_Record.clear();
    else
        f.E_Record = QString::number(BasicConfig2[8] * 65536 + BasicConfig2[9] * 256 + BasicConfig2[10]);
    f.E_Space = ByteText(BasicConfig2[11]);

    if (ModelSupports(CurrentTerminal.MType, ModelFeature::ExtendedInformation)) {
        if (GetDeviceExtInfo(label)) {
            f.grp1Enabled = true;
            f.edt1 = AnsiToWide(CurrentExtInfo.Name);
            f.edt2 = AnsiToWide(CurrentExtInfo.Address);
            f.edt3 = AnsiToWide(CurrentExtInfo.TaxNumber);
        }
    } else {
        f.edt1.clear();
        f.edt2.clear();
        f.edt3.clear();
    }

    f.cbb1Enabled = f.cbb2Enabled = false;
    f.cbb1 = f.cbb2 = 0;
    f.cbb3 = f.cbb4 = -1;
    f.cbb5 = f.cbb6 = 0;
    // A third block that did not arrive keeps its controls disabled, so it is never written back
    // with another terminal's values.
    if (!ModelSupports(CurrentTerminal.MType, ModelFeature::NoThirdConfigBlock) && GetBasicConfig3(label)) {
        f.cbb1Enabled = f.cbb2Enabled = f.cbb4Enabled = true;
        f.cbb1 = BasicConfig3[0];
        f.cbb2 = BasicConfig3[1];
        f.cbb4 = BasicConfig3[3];
        f.cbb5 = BasicConfig3[5];
        f.cbb6 = BasicConfig3[4];
        if (D9Model())
            f.cbb3 = BasicConfig3[2] <= 1 ? BasicConfig3[2] : -1; // two entries: Input, Output
    }
    return true;
}

bool WriteDeviceParameters(const QString &label, TFrmSetValues &f)
{
    if (!f.loaded) {
        ShowDeviceInfo(MessageText("Msg13", "设置考勤机高级参数失败"), 2);
        return false;
    }
    PasswordTextBytes(f.E_pass, BasicConfig1.data() + 8);
    BasicConfig1[11] = EditorByte(f.E_Sleep, 250);
    BasicConfig1[12] = EditorByte(f.E_vol, 5);
    BasicConfig1[13] = NotSet;
    if (f.E_DTFormat < 0)
        f.E_DTFormat = 1;
    if (f.E_TTFormat < 0)
        f.E_TTFormat = 1;
    BasicConfig1[14] = static_cast<std::uint8_t>(f.E_DTFormat * 16 + f.E_TTFormat);
    BasicConfig1[15] = NotSet;
    if (!SetBasicConfig(label)) {
        ShowDeviceInfo(MessageText("Msg13", "设置考勤机高级参数失败"), 2);
        return false;
    }

    BasicConfig2[0] = static_cast<std::uint8_t>(f.E_ver);
    BasicConfig2[1] = EditorByte(f.E_wghead, -1);
    BasicConfig2[2] = static_cast<std::uint8_t>(f.E_Wiegand);
    BasicConfig2[3] = static_cast<std::uint8_t>(f.E_Workcode);
    BasicConfig2[4] = static_cast<std::uint8_t>(f.E_RealTime);
    BasicConfig2[5] = static_cast<std::uint8_t>(f.E_Update);
    if (ModelSupports(CurrentTerminal.MType, ModelFeature::BellCodedZeroThree)) {
        BasicConfig2[6] = f.E_Ring == 0 ? 3 : 0;
    } else {
        // The terminals skip the value 2: the third entry is sent as 3 (no selection, 255, wraps to 0).
        const std::uint8_t ring = static_cast<std::uint8_t>(f.E_Ring);
        BasicConfig2[6] = ring > 1 ? static_cast<std::uint8_t>(ring + 1) : ring;
    }
    BasicConfig2[7] = EditorByte(f.E_Locktime, 15);
    BasicConfig2[13] = EditorByte(f.EdtMagnetic, 250);
    if (f.E_Record.isEmpty()) {
        BasicConfig2[8] = BasicConfig2[9] = BasicConfig2[10] = NotSet;
    } else {
        bool ok = false;
        const qlonglong v = std::min<qlonglong>(f.E_Record.toLongLong(&ok), 5000);
        if (!ok)
            throw std::invalid_argument("not a number: " + f.E_Record.toStdString());
        BasicConfig2[8] = static_cast<std::uint8_t>(v >> 16);
        BasicConfig2[9] = static_cast<std::uint8_t>(v >> 8);
        BasicConfig2[10] = static_cast<std::uint8_t>(v);
    }
    BasicConfig2[11] = EditorByte(f.E_Space, 250);
    if (!SetBasicConfig2(label)) {
        ShowDeviceInfo(MessageText("Msg13", "设置考勤机高级参数失败"), 2);
        return false;
    }

    // The company texts and the third block count as much as the first two: a terminal that refused
    // them does not have the settings the operator sees, so the write is reported as failed.
    if (f.grp1Enabled) {
        CurrentExtInfo.Name = CodePageEncode(f.edt1, FontSet.CodePage);
        CurrentExtInfo.Address = CodePageEncode(f.edt2, FontSet.CodePage);
        CurrentExtInfo.TaxNumber = CodePageEncode(f.edt3, FontSet.CodePage);
        if (!SetDeviceExtInfo(label)) {
            ShowDeviceInfo(MessageText("Msg13", "设置考勤机高级参数失败"), 2);
            return false;
        }
    }
    if (f.cbb1Enabled) {
        BasicConfig3[0] = static_cast<std::uint8_t>(f.cbb1);
        BasicConfig3[1] = static_cast<std::uint8_t>(f.cbb2);
        BasicConfig3[3] = static_cast<std::uint8_t>(f.cbb4);
        BasicConfig3[5] = static_cast<std::uint8_t>(f.cbb5);
        BasicConfig3[4] = static_cast<std::uint8_t>(f.cbb6);
        BasicConfig3[2] = D9Model() && f.cbb3 >= 0 ? static_cast<std::uint8_t>(f.cbb3) : NotSet;
        if (!SetBasicConfig3(label)) {
            ShowDeviceInfo(MessageText("Msg13", "设置考勤机高级参数失败"), 2);
            return false;
        }
    }
    WriteParameterInfo(f);
    ShowDeviceInfo(MessageText("Msg14", "设置考勤机参数成功"), 1);
    return true;
}

void WriteParameterInfo(const TFrmSetValues &f)
{
    // In the order the section has always had; the communication password is not kept here, as
    // nothing reads it back and a stored secret would only wait to be found.
    IniFile ini(AppDir() + QStringLiteral("MachineInfo.dat"));
    const QString s = QStringLiteral("TCParam");
    ini.removeKey(s, QStringLiteral("CommPassword"));
    ini.writeString(s, QStringLiteral("SleepTime"), f.E_Sleep);
    ini.writeString(s, QStringLiteral("Volume"), f.E_vol);
    ini.writeInteger(s, QStringLiteral("Language"), f.E_language);
    ini.writeInteger(s, QStringLiteral("DTFormat"), f.E_DTFormat);
    ini.writeInteger(s, QStringLiteral("TTFormat"), f.E_TTFormat);
    ini.writeInteger(s, QStringLiteral("VerPrecision"), f.E_ver);
    ini.writeString(s, QStringLiteral("RecordAlarm"), f.E_Record);
    ini.writeString(s, QStringLiteral("RepeatAtt"), f.E_Space);
    ini.writeInteger(s, QStringLiteral("WorkCode"), f.E_Workcode);
    ini.writeInteger(s, QStringLiteral("RealTime"), f.E_RealTime);
    ini.writeInteger(s, QStringLiteral("Ring"), f.E_Ring);
    ini.writeInteger(s, QStringLiteral("UpdateFP"), f.E_Update);
    ini.writeInteger(s, QStringLiteral("WiegandMode"), f.E_Wiegand);
    ini.writeString(s, QStringLiteral("WiegandHead"), f.E_wghead);
    ini.writeString(s, QStringLiteral("LockTime"), f.E_Locktime);
}
