#pragma once
// The network dialog (TFrmNetinfo) and the terminal information dialog (TFrmUnitInfo) without their
// windows. The network dialog changes only the ticked fields of the block the terminal reported; the
// information dialog reads counters, serial number, address and model of the connected terminal.
#include "devicecomm/devicesession.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

class OperatorInterface;

// Working modes of CB6_Flag; 3-7 are the Wi-Fi modes.
inline bool WifiMode(int mode)
{
    return mode >= 3 && mode <= 7;
}

class TNetworkDialog
{
public:
    // label: clientnumber(clientname) of the current row.
    TNetworkDialog(OperatorInterface &op, QString label);

    enum class Field { None, Edit1, Edit2, Edit3, Edit4, Edit5, Edit7, edt2 };

    // The boxes and their editors.
    bool CB1 = false, CB2 = false, CB3 = false, CB4 = false, CB5 = false, CB6 = false, CB7 = false, chk1 = false, chk2 = false;
    QString Edit1, Edit2, Edit3, Edit4, Edit5, Edit7, edt1, edt2;
    int CB6_Flag = 0;
    bool wifiEnabled = false; // GroupBox2
    QString E_Name, E_pwd;
    bool enabled = true; // the whole dialog, off while the terminal is asked

    // The opener's fill from the network block the terminal reported (and its Wi-Fi name and password
    // for a Wi-Fi mode).
    void Fill(const TNetConfig &config, const QString &wifiName = {}, const QString &wifiPassword = {});
    static QStringList ModeItems();
    // CB6_FlagChange.
    void ModeChanged(int mode);
    // The MAC editor's prefix: the terminal's own first three octets.
    QString MacPrefixText() const { return m_macPrefix; }

    // S_OK. True when the dialog closes (nothing ticked, or the terminal took the settings).
    bool Save();
    Field focus = Field::None;

private:
    bool RefuseField(const char *key, const char *text, Field field);

    OperatorInterface &m_op;
    QString m_label;
    QString m_macPrefix;
    TNetConfig m_config{};              // the block as the terminal has it
    QString m_wifiName, m_wifiPassword; // as the terminal reported them
    TDDNS m_ddns;                       // the server address as read or last sent
};

// What the information dialog shows.
struct TUnitInfo
{
    std::array<QString, 10> Edit; // Edit1 .. Edit10
    QString L_mtype;
    QString picture; // the model picture's path; empty when none
};

class TUnitInfoDialog
{
public:
    TUnitInfoDialog(OperatorInterface &op, QString label);
    TUnitInfo info;
    // S_GetClick: false (and "Msg139") when a request failed; what was read so far stays shown.
    bool Get();

private:
    OperatorInterface &m_op;
    QString m_label;
};
