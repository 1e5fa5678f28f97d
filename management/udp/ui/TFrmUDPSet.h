#pragma once
// The set-up dialog of a terminal found by the search: the terminal's web login and the network
// settings to send it. The fields come filled from the search list (TUdpSetupFields); B_Set sends
// them by UDP to the terminal with the row's MAC address, or tells why it cannot and stays open.
#include "core/ui/TCaptionDialog.h"
#include "management/udp/udpsearch.h"

class QComboBox;
class QGroupBox;
class QLineEdit;

class TFrmUDPSet : public TCaptionDialog
{
    Q_OBJECT
public:
    TFrmUDPSet(OperatorInterface &op, TUdpTerminalSearch &search, const TUdpSetupFields &fields, const QString &mac,
               QWidget *parent = nullptr);

    // The editors as a plain record.
    TUdpSetupFields Fields() const;

    QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr,
              *Edit7 = nullptr, *Edit8 = nullptr, *edt1 = nullptr, *edt2 = nullptr;
    QComboBox *CB01 = nullptr;
    QPushButton *B_Set = nullptr;

    void B_SetClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    OperatorInterface &m_op;
    TUdpTerminalSearch &m_search;
    QString m_mac;
    TUdpSetupFields m_designed; // what the dialog was opened with (the mode items)
};
