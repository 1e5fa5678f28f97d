/*
 * Turns the terminal's configuration blocks into the texts and indexes of a dialog and back. Reads
 * go through ReadBlock, which runs a request and copies the block left in the session's answers;
 * ReadDeviceParameters spreads those bytes over TFrmSetValues. WriteDeviceParameters rebuilds the
 * blocks and hands them to the Set functions, which rearrange them into the library's structures.
 * A successful read must come first, since writing needs its loaded flag and its copy of block 2.
 * The blocks go out one after another and the first refusal stops the rest, with earlier blocks
 * left as sent.
 */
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

// One block read by the dispatcher into the session's answers; a failure gets the "Msg46" line.
template <typename Block>
std::optional<Block> ReadBlock(TDeviceSession &s, const QString &label, int resultType, int (*exportFn)(STLX_HANDLE, int),
                               const Block &answer)
{
    // The answer parameter is a reference into the session, so the copy returned here is taken
    // after the request has run, not when ReadBlock was called.
    if (RunRequest(s, {resultType}, [&] { return exportFn(s.library, s.terminal.devIndex); }))
        return answer;
    LogMessageLine(s, label, "Msg46", "获取终端参数失败");
    return std::nullopt;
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
    // With highest 250 the text "300" gives 250; with -1 it gives the low byte of 300, which is
    // 44.
    return static_cast<std::uint8_t>(highest < 0 ? v : std::min<qlonglong>(v, highest));
}

QString ByteText(std::uint8_t b)
{
    return b == NotSet ? QString() : QString::number(b);
}

// A UTF-16 text, high byte first, into at most maxChars characters from out.
void PutBigEndianUtf16(std::uint8_t *out, const QString &text, int maxChars)
{
    // Neither a terminator nor padding is written, so the caller must zero the buffer, which needs
    // 2 * maxChars bytes. The letter A (0x0041) becomes 00 41.
    for (int k = 0; k < std::min<int>(text.size(), maxChars); ++k) {
        const char16_t c = text.at(k).unicode();
        out[2 * k] = static_cast<std::uint8_t>(c >> 8);
        out[2 * k + 1] = static_cast<std::uint8_t>(c);
    }
}

bool D9Model(TDeviceSession &s)
{
    return s.terminal.MType.startsWith(QStringLiteral("D9"));
}

} // namespace

// Uses the same FontSet.CodePage that WriteDeviceParameters encodes the company texts with, so
// both must change together or the texts come back garbled.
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
    // The digit count sits in the top 4 bits and the value in the low 20, so leading zeros
    // survive. "0012" packs to 40 00 0C and "1234" to 40 04 D2 (hex); the largest six-digit
    // number, 999999, still fits in 20 bits.
    const std::uint32_t packed =
        ((static_cast<std::uint32_t>(text.size()) & 0xF) << 20) | (static_cast<std::uint32_t>(v) & 0xFFFFF);
    out[0] = static_cast<std::uint8_t>(packed >> 16);
    out[1] = static_cast<std::uint8_t>(packed >> 8);
    out[2] = static_cast<std::uint8_t>(packed);
}

QString PasswordBytesText(const std::uint8_t bytes[3])
{
    // All 20 value bits set is the unset password, whatever the digit count says.
    if ((bytes[0] & 0x0F) == 0x0F && bytes[1] == 0xFF && bytes[2] == 0xFF)
        return {};
    const std::uint32_t v = (bytes[0] & 0x0Fu) * 65536u + bytes[1] * 256u + bytes[2];
    const int n = bytes[0] >> 4;
    const QString digits = QStringLiteral("00000") + QString::number(v);
    // The stored count restores the leading zeros: bytes 40 00 0C give n = 4 and v = 12, and
    // "0000012" is cut to "0012". The justification adds zeros when the count is longer than the
    // padded text, as with n = 8 and v = 12.
    return digits.right(n).rightJustified(n, QLatin1Char('0'));
}

std::optional<TBasicConfig> GetBasicConfig(TDeviceSession &s, const QString &label)
{
    return ReadBlock(s, label, STLX_RES_GET_BASIC_CFG, Stlx_GetBasicConfigInfo, s.answers.basicConfig1);
}
std::optional<TBasicConfig> GetBasicConfig2(TDeviceSession &s, const QString &label)
{
    return ReadBlock(s, label, STLX_RES_GET_BASIC_CFG2, Stlx_GetBasicConfigInfo2, s.answers.basicConfig2);
}
std::optional<TBasicConfig3> GetBasicConfig3(TDeviceSession &s, const QString &label)
{
    return ReadBlock(s, label, STLX_RES_GET_BASIC_CFG3, Stlx_GetBasicConfigInfo3, s.answers.basicConfig3);
}
std::optional<ExtendedInfo> GetDeviceExtInfo(TDeviceSession &s, const QString &label)
{
    return ReadBlock(s, label, STLX_RES_GET_DEV_EXT_INFO, Stlx_GetDevExtInfo, s.answers.extInfo);
}

bool SetBasicConfig(TDeviceSession &s, const QString &, const TBasicConfig &b1)
{
    STLX_BASIC_CFG_STRU block;
    // Fields not assigned below go out as all ones, the same fill as NotSet.
    std::memset(&block, NotSet, sizeof block);
    // Undoes the packing of PasswordTextBytes, as the library takes value and digit count apart:
    // 40 04 D2 gives 1234 and 4.
    block.Password = (b1[8] & 0x0Fu) * 65536u + b1[9] * 256u + b1[10];
    block.PasswordDigits = b1[8] >> 4;
    block.SleepTime = b1[11];
    block.Volume = b1[12];
    block.Language = NotSet; // the terminal keeps its language
    block.DateFormat = b1[14] >> 4;
    block.TimeFormat = b1[14] & 0x0F;
    block.Setting12 = 0;
    return RunRequest(s, {STLX_RES_SET_BASIC_CFG},
                      [&] { return Stlx_SetBasicConfigInfo(s.library, s.terminal.devIndex, &block); });
}

bool SetBasicConfig2(TDeviceSession &s, const QString &, const TBasicConfig &b2)
{
    STLX_BASIC_CFG2_STRU block;
    std::memcpy(block.Settings, b2.data(), 8);
    // The three bytes are joined high byte first; the unset FF FF FF becomes 16777215.
    block.RecordAlarmThreshold = b2[8] * 65536u + b2[9] * 256u + b2[10];
    block.Settings2[0] = b2[11];
    // Byte 12 of the block is not sent, so the bytes after it move down one place.
    block.Settings2[1] = b2[13];
    block.Settings2[2] = b2[14];
    block.Settings2[3] = b2[15];
    return RunRequest(s, {STLX_RES_SET_BASIC_CFG2},
                      [&] { return Stlx_SetBasicConfigInfo2(s.library, s.terminal.devIndex, &block); });
}

bool SetBasicConfig3(TDeviceSession &s, const QString &, const TBasicConfig3 &b3)
{
    STLX_BASIC_CFG3_STRU block;
    std::memset(&block, NotSet, sizeof block);
    // The library's order differs from that of the six-byte block: bytes 1, 2 and 5 go to places
    // 14, 5 and 3. Places not assigned keep the NotSet fill.
    block.Bytes[0] = b3[0];
    block.Bytes[3] = b3[5];
    block.Bytes[4] = 1;
    block.Bytes[5] = b3[2];
    block.Bytes[12] = b3[3];
    block.Bytes[13] = b3[4];
    block.Bytes[14] = b3[1];
    return RunRequest(s, {STLX_RES_SET_BASIC_CFG3},
                      [&] { return Stlx_SetBasicConfigInfo3(s.library, s.terminal.devIndex, &block); });
}

bool SetDeviceExtInfo(TDeviceSession &s, const QString &, const ExtendedInfo &info)
{
    // The zero fill matters: the copies below write only the characters present, so a shorter text
    // is followed by zeros.
    STLX_DEV_EXT_INFO_STRU block{};
    PutBigEndianUtf16(block.CompanyName, AnsiToWide(info.Name.left(25)), 25);
    PutBigEndianUtf16(block.Address, AnsiToWide(info.Address.left(50)), 50);
    const QByteArray tax = info.TaxNumber.left(15);
    std::memcpy(block.TaxNumber, tax.constData(), static_cast<std::size_t>(tax.size()));
    return RunRequest(s, {STLX_RES_SET_DEV_EXT_INFO}, [&] { return Stlx_SetDevExtInfo(s.library, s.terminal.devIndex, &block); });
}

bool ReadDeviceParameters(TDeviceSession &s, const QString &label, TFrmSetValues &f)
{
    // Both blocks are asked whatever the first gave, as the dialog shows what it can.
    const std::optional<TBasicConfig> read1 = GetBasicConfig(s, label);
    const std::optional<TBasicConfig> read2 = GetBasicConfig2(s, label);
    f.loaded = read1 && read2;
    // On failure the earlier values stay in f untouched; the cleared loaded flag is what keeps
    // WriteDeviceParameters from sending them.
    if (!f.loaded)
        return false;
    const TBasicConfig &b1 = *read1, &b2 = *read2;
    f.block2 = b2;

    f.E_pass = PasswordBytesText(b1.data() + 8);
    f.E_Sleep = ByteText(b1[11]);
    f.E_vol = ByteText(b1[12]);
    f.E_DTFormat = b1[14] >> 4;
    f.E_TTFormat = b1[14] & 0x0F;

    f.E_ver = b2[0];
    f.E_wghead = ByteText(b2[1]);
    f.E_Wiegand = b2[2];
    f.E_Workcode = b2[3] < 2 ? b2[3] : 0;
    f.E_RealTime = b2[4];
    f.E_Update = b2[5];
    if (ModelSupports(s.terminal.MType, ModelFeature::BellCodedZeroThree))
        f.E_Ring = b2[6] == 3 ? 0 : 1; // these models code "bell off" as 3
    else
        f.E_Ring = b2[6];
    f.E_Locktime = ByteText(b2[7]);
    f.EdtMagnetic = ByteText(b2[13]);
    // The threshold is unset only when all three bytes are FF; otherwise they are one number, high
    // byte first, as 00 13 88 for 5000.
    if (b2[8] == NotSet && b2[9] == NotSet && b2[10] == NotSet)
        f.E_Record.clear();
    else
        f.E_Record = QString::number(b2[8] * 65536 + b2[9] * 256 + b2[10]);
    f.E_Space = ByteText(b2[11]);

    if (ModelSupports(s.terminal.MType, ModelFeature::ExtendedInformation)) {
        if (const std::optional<ExtendedInfo> info = GetDeviceExtInfo(s, label)) {
            // Set only once the texts have arrived, because this flag makes WriteDeviceParameters
            // send them.
            f.grp1Enabled = true;
            f.edt1 = AnsiToWide(info->Name);
            f.edt2 = AnsiToWide(info->Address);
            f.edt3 = AnsiToWide(info->TaxNumber);
        }
    } else {
        f.edt1.clear();
        f.edt2.clear();
        f.edt3.clear();
    }

    // cbb1Enabled doubles as the mark that the third block was read: WriteDeviceParameters tests
    // it alone before sending that block.
    f.cbb1Enabled = f.cbb2Enabled = false;
    f.cbb1 = f.cbb2 = 0;
    f.cbb3 = f.cbb4 = -1;
    f.cbb5 = f.cbb6 = 0;
    // A third block that did not arrive keeps its controls disabled, so it is never written back
    // with another terminal's values.
    const std::optional<TBasicConfig3> read3 =
        ModelSupports(s.terminal.MType, ModelFeature::NoThirdConfigBlock) ? std::nullopt : GetBasicConfig3(s, label);
    if (read3) {
        const TBasicConfig3 &b3 = *read3;
        f.cbb1Enabled = f.cbb2Enabled = f.cbb4Enabled = true;
        f.cbb1 = b3[0];
        f.cbb2 = b3[1];
        f.cbb4 = b3[3];
        // Box 5 takes byte 5 and box 6 takes byte 4, out of step with the order of the boxes;
        // WriteDeviceParameters uses the same pairs.
        f.cbb5 = b3[5];
        f.cbb6 = b3[4];
        if (D9Model(s))
            f.cbb3 = b3[2] <= 1 ? b3[2] : -1; // two entries: Input, Output
    }
    return true;
}

bool WriteDeviceParameters(TDeviceSession &s, const QString &label, TFrmSetValues &f)
{
    if (!f.loaded) {
        ShowDeviceInfo(s, MessageText("Msg13", "设置考勤机高级参数失败"), 2);
        return false;
    }
    TBasicConfig b1{};
    PasswordTextBytes(f.E_pass, b1.data() + 8);
    // The cap of 250 also keeps a typed 255 from being taken for NotSet.
    b1[11] = EditorByte(f.E_Sleep, 250);
    b1[12] = EditorByte(f.E_vol, 5);
    b1[13] = NotSet;
    // A missing selection (-1) would spoil the shared byte below: -1 * 16 - 1 is -17, which is
    // 0xEF. Changing f itself lets WriteParameterInfo save the same formats that were sent.
    if (f.E_DTFormat < 0)
        f.E_DTFormat = 1;
    if (f.E_TTFormat < 0)
        f.E_TTFormat = 1;
    b1[14] = static_cast<std::uint8_t>(f.E_DTFormat * 16 + f.E_TTFormat);
    b1[15] = NotSet;
    if (!SetBasicConfig(s, label, b1)) {
        ShowDeviceInfo(s, MessageText("Msg13", "设置考勤机高级参数失败"), 2);
        return false;
    }

    // Bytes 12, 14 and 15 have no control and are kept from the read; a block built from zeros
    // would overwrite settings 14 and 15 in the terminal.
    TBasicConfig b2 = f.block2;
    b2[0] = static_cast<std::uint8_t>(f.E_ver);
    b2[1] = EditorByte(f.E_wghead, -1);
    b2[2] = static_cast<std::uint8_t>(f.E_Wiegand);
    b2[3] = static_cast<std::uint8_t>(f.E_Workcode);
    b2[4] = static_cast<std::uint8_t>(f.E_RealTime);
    b2[5] = static_cast<std::uint8_t>(f.E_Update);
    if (ModelSupports(s.terminal.MType, ModelFeature::BellCodedZeroThree)) {
        // The reverse of the read: entry 0 is sent as 3, and everything else, no selection
        // included, as 0.
        b2[6] = f.E_Ring == 0 ? 3 : 0;
    } else {
        // The terminals skip the value 2: the third entry is sent as 3 (no selection, 255, wraps to 0).
        const std::uint8_t ring = static_cast<std::uint8_t>(f.E_Ring);
        b2[6] = ring > 1 ? static_cast<std::uint8_t>(ring + 1) : ring;
    }
    b2[7] = EditorByte(f.E_Locktime, 15);
    b2[13] = EditorByte(f.EdtMagnetic, 250);
    if (f.E_Record.isEmpty()) {
        b2[8] = b2[9] = b2[10] = NotSet;
    } else {
        bool ok = false;
        // A failed conversion gives 0 here and is caught by the check of ok below. "6000" becomes
        // 5000, bytes 00 13 88.
        const qlonglong v = std::min<qlonglong>(f.E_Record.toLongLong(&ok), 5000);
        if (!ok)
            throw std::invalid_argument("not a number: " + f.E_Record.toStdString());
        b2[8] = static_cast<std::uint8_t>(v >> 16);
        b2[9] = static_cast<std::uint8_t>(v >> 8);
        b2[10] = static_cast<std::uint8_t>(v);
    }
    b2[11] = EditorByte(f.E_Space, 250);
    if (!SetBasicConfig2(s, label, b2)) {
        ShowDeviceInfo(s, MessageText("Msg13", "设置考勤机高级参数失败"), 2);
        return false;
    }

    // The company texts and the third block count as much as the first two: a terminal that refused
    // them does not have the settings the operator sees, so the write is reported as failed.
    if (f.grp1Enabled) {
        const ExtendedInfo info{CodePageEncode(f.edt1, FontSet.CodePage), CodePageEncode(f.edt2, FontSet.CodePage),
                                CodePageEncode(f.edt3, FontSet.CodePage)};
        if (!SetDeviceExtInfo(s, label, info)) {
            ShowDeviceInfo(s, MessageText("Msg13", "设置考勤机高级参数失败"), 2);
            return false;
        }
    }
    if (f.cbb1Enabled) {
        TBasicConfig3 b3{};
        b3[0] = static_cast<std::uint8_t>(f.cbb1);
        b3[1] = static_cast<std::uint8_t>(f.cbb2);
        b3[3] = static_cast<std::uint8_t>(f.cbb4);
        b3[5] = static_cast<std::uint8_t>(f.cbb5);
        b3[4] = static_cast<std::uint8_t>(f.cbb6);
        b3[2] = D9Model(s) && f.cbb3 >= 0 ? static_cast<std::uint8_t>(f.cbb3) : NotSet;
        if (!SetBasicConfig3(s, label, b3)) {
            ShowDeviceInfo(s, MessageText("Msg13", "设置考勤机高级参数失败"), 2);
            return false;
        }
    }
    // Reached only when every block sent was accepted, so a refused write leaves the file as it
    // was.
    WriteParameterInfo(f);
    ShowDeviceInfo(s, MessageText("Msg14", "设置考勤机参数成功"), 1);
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
    // ReadDeviceParameters leaves this index alone and no block sends it, so the file gets
    // whatever the caller put there.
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
