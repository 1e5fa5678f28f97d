#pragma once
// The machine-number dialog (TfrmChSid), the management-card dialog (TfrmChCard) and the GPRS dialog
// (Tfrmgprs) without their windows.
#include <QString>
#include <array>
#include <cstdint>

class OperatorInterface;

class TMachineNumberDialog
{
public:
    // label: clientnumber(clientname) of the current row.
    TMachineNumberDialog(OperatorInterface &op, QString label);

    QString edt1; // filled by the opener with CurrentMachineIdText

    // btn2: true when the terminal took the new number and the database follows (the dialog closes).
    bool Ok();

private:
    OperatorInterface &m_op;
    QString m_label;
};

class TAdminCardDialog
{
public:
    TAdminCardDialog(OperatorInterface &op, QString label);

    QString edt1, edt2; // the add card and the delete card; empty = no card

    // btn2: true when the terminal took both cards.
    bool Ok();

private:
    OperatorInterface &m_op;
    QString m_label;
};

// The GPRS settings as the dialog shows them.
struct TGprsForm
{
    QString GPRSName;
    std::array<int, 4> SEsIP{192, 168, 0, 10};
    int SEIPPort = 5010;
    std::array<int, 4> SEIP{192, 168, 0, 10};
    QString EUserName, EPassword;
    bool TBEnabled = false;
    int format = 1; // 1: APN of 16 characters, user name and password of 40; 2: 32, 18 and 18

    int apnLength() const { return format == 2 ? 32 : 16; }
    int accountLength() const { return format == 2 ? 18 : 40; }
};

// The 128-byte block and the form both ways.
std::array<std::uint8_t, 128> GprsBlock(const TGprsForm &form);
TGprsForm GprsFormFromBlock(const std::array<std::uint8_t, 128> &block);

class TGprsDialog
{
public:
    TGprsDialog(OperatorInterface &op, QString label);

    TGprsForm form;

    // The opener's fill from the block the terminal reported.
    void Fill(const std::array<std::uint8_t, 128> &block);
    // BOK: true when the terminal took the block.
    bool Ok();

private:
    OperatorInterface &m_op;
    QString m_label;
};
