#pragma once
// The terminal's working parameters: the three basic-configuration blocks and the company data of
// printing terminals, returned by the reads, shown through the plain values of the
// terminal-parameter dialog and written back from them. Every wrapper takes the terminal's label for
// its progress lines and returns whether the terminal answered with success.
#include "devicecomm/devicesession.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

// The basic-configuration blocks as the program keeps them (16, 16 and 6 bytes).
using TBasicConfig = std::array<std::uint8_t, 16>;
using TBasicConfig3 = std::array<std::uint8_t, 6>;

// What the terminal-parameter dialog shows, by its controls' names. Editors hold their texts (digits
// only; empty = "not set"), combo boxes their item index (-1 = no selection). The dialog gets them from
// ReadDeviceParameters when it opens and passes them to WriteDeviceParameters.
struct TFrmSetValues
{
    QString E_pass, E_Sleep, E_vol, E_wghead, E_Locktime, EdtMagnetic, E_Record, E_Space;
    int E_DTFormat = -1, E_TTFormat = -1, E_ver = -1, E_Wiegand = -1, E_Workcode = -1, E_RealTime = -1, E_Update = -1,
        E_Ring = -1, E_language = -1;
    bool grp1Enabled = false; // disabled when the dialog is created
    QString edt1, edt2, edt3; // company name, address, tax number
    int cbb1 = -1, cbb2 = -1, cbb3 = -1, cbb4 = -1, cbb5 = -1, cbb6 = -1;
    bool cbb1Enabled = true, cbb2Enabled = true, cbb4Enabled = true;
    // Whether the values were read from a terminal that answered. Values shown after a failed read
    // would be another terminal's, so they are never written.
    bool loaded = false;
    // The second block as it was read: the bytes no control shows go back as the terminal sent them.
    TBasicConfig block2{};
};

// Each read returns the block; a failure gets the "Msg46" progress line.
std::optional<TBasicConfig> GetBasicConfig(TDeviceSession &session, const QString &label);
std::optional<TBasicConfig> GetBasicConfig2(TDeviceSession &session, const QString &label);
std::optional<TBasicConfig3> GetBasicConfig3(TDeviceSession &session, const QString &label);
bool SetBasicConfig(TDeviceSession &session, const QString &label, const TBasicConfig &block);
bool SetBasicConfig2(TDeviceSession &session, const QString &label, const TBasicConfig &block);
bool SetBasicConfig3(TDeviceSession &session, const QString &label, const TBasicConfig3 &block);
std::optional<ExtendedInfo> GetDeviceExtInfo(TDeviceSession &session, const QString &label);
bool SetDeviceExtInfo(TDeviceSession &session, const QString &label, const ExtendedInfo &info);

// Reads the blocks of the current terminal into the values. False (and the values marked not loaded)
// when block 1 or 2 did not arrive.
bool ReadDeviceParameters(TDeviceSession &session, const QString &label, TFrmSetValues &values);
// Builds the blocks from the values with their clamps (formats without a selection become 1 in the
// values too), sends them and saves the values to MachineInfo.dat; boxes "Msg13" (any block or the
// company texts refused) / "Msg14". Throws
// std::invalid_argument for an editor text that is no number.
bool WriteDeviceParameters(TDeviceSession &session, const QString &label, TFrmSetValues &values);

// A text of the system code page as UTF-16.
QString AnsiToWide(const QByteArray &text);

// The three basic-configuration-1 password bytes of an editor text (digit count, then the value in
// five hex digits) and the text back from those bytes.
void PasswordTextBytes(const QString &text, std::uint8_t out[3]);
QString PasswordBytesText(const std::uint8_t bytes[3]);

// Saves the dialog's values to MachineInfo.dat, section TCParam, in its key order (no password).
void WriteParameterInfo(const TFrmSetValues &values);
