#pragma once
// The terminal search of the device tab and of the setup wizard's terminals step, without a window:
// the search list with the MAC addresses already listed (ListDevice), the set-up answers already
// reported (ListResult), the buttons the selection allows, and what the set-up dialog, the
// add-terminal dialog and the web login take from a listed terminal. The windows show rows() and wire
// their buttons to the methods here; questions and messages go through the operator interface.
#include "core/operatorinterface.h"
#include "management/udp/udplistener.h"
#include "management/udp/udpmessages.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <optional>

// Link modes of a terminal row: the program dials the terminal, or the terminal dials the program.
constexpr int LinkModeNetworkServer = 1;
constexpr int LinkModeNetworkClient = 4;

// The mode column's text of a mode byte (Message "Msg248" Server, "Msg253" Client+DDNS, "Msg255"
// Client+WIFI, "Msg247" Client for every other value).
QString UdpModeText(std::uint8_t mode);
// The columns of one search-list row after the running number ("序号"): device type, machine
// number, serial number, IP, mask, gateway, MAC, server IP, port, mode, firmware, DNS, server URL.
QStringList UdpSearchRowTexts(const TFoundTerminal &row);

// The editors of the set-up dialog.
struct TUdpSetupFields
{
    QString Edit1, Edit2;               // user name and password, at most 12 characters each
    QString Edit3;                      // machine number
    QString Edit4, Edit5, Edit6, Edit7; // IP, mask, gateway, server IP
    QString Edit8;                      // port
    QStringList CB01Items;              // the modes offered
    int CB01 = 0;                       // the mode chosen (its index is the mode byte sent)
    QString edt1, edt2;                 // DNS and server URL
    bool dnsEnabled = false;            // edt1 and edt2 editable: the terminal told its DNS server
};

// The set-up dialog filled from a listed terminal. The modes are the language file's
// FrmUDPSet/"CB01.Items.Text" (server, client); offerDdnsMode adds "Client+DDNS" when the terminal
// has a DNS server (the device tab's dialog does, the wizard's tab does not). The mode chosen comes
// from the reply's mode byte, never from a display text. User name and password stay empty.
TUdpSetupFields UdpSetupFieldsFor(const TFoundTerminal &row, bool offerDdnsMode);

// The settings of a filled-in set-up dialog for the terminal with that MAC address. Nothing, and the
// reason in error, when the machine number is not a number of 0 to 4294967295, the port not one of
// 0 to 65535, or an address (the DNS server only when given) not four numbers 0-255.
std::optional<TDeviceInfo> DeviceInfoFromSetupFields(const TUdpSetupFields &fields, const QString &mac, QString *error = nullptr);

// What the add-terminal dialog takes from a listed terminal: the link mode by the reply's mode byte
// (a terminal in server mode is dialled), machine number, port and IP address.
struct TNewTerminalFromSearch
{
    int linkMode = LinkModeNetworkServer;
    QString machineNumber, port, ip;
};
TNewTerminalFromSearch NewTerminalFromSearch(const TFoundTerminal &row);

// The terminal's own web page.
QUrl UdpWebPageUrl(const TFoundTerminal &row);

// The buttons of the search panel: set-up, add and web login.
struct TUdpSearchButtons
{
    bool setup = false, add = false, web = false;
};

class TUdpTerminalSearch : public QObject
{
    Q_OBJECT
public:
    TUdpTerminalSearch(OperatorInterface &op, TUdpSearchSettings settings, QObject *parent = nullptr);

    // Caption of the "no terminal selected" box: MsgBoxCaption unless the owner sets its own.
    QString boxCaption;

    // Switches the listener on (the device tab at the main window's first show, the wizard at its
    // first search); true when it is on. error: why the address or port could not be bound.
    bool Activate(QString *error = nullptr);
    // Switches it off and frees the port (the wizard's Next, the main window's end).
    void Deactivate();
    bool isActive() const { return m_listener.isOpen(); }
    std::uint16_t localPort() const { return m_listener.localPort(); }

    // btn18: empties the list and ListDevice and sends the search request (switching the listener on
    // first). False, with nothing sent, when the listener cannot be switched on or the request not sent.
    bool Search(QString *error = nullptr);

    const QList<TFoundTerminal> &rows() const { return m_rows; }
    const QStringList &ListDevice() const { return m_listDevice; }
    const QStringList &ListResult() const { return m_listResult; }

    // The main thread's side of the listener: a search reply is listed (ViewDevice), an accepted set-up
    // answer reported (ViewDevice2); anything else is dropped. A wrong CRC is logged, not refused.
    void UDPServerUDPRead(const TUdpDatagram &datagram);
    void ViewDevice(const TUdpDatagram &datagram);
    void ViewDevice2(const TUdpDatagram &datagram);

    // Builds and sends the set-up request; false when it cannot be built or sent.
    bool SetDeviceInfo(const TDeviceInfo &info);

    // The buttons after a click in the list: set-up and add with exactly one selected row, web login
    // when that terminal's model has a web page.
    TUdpSearchButtons ListViewClick(const QList<int> &selectedRows);
    const TUdpSearchButtons &buttons() const { return m_buttons; }

    // btn19: empties ListResult; with a selected row the set-up dialog's fields (the device tab offers
    // Client+DDNS). An empty list disables the buttons; no selection shows "Msg40".
    std::optional<TUdpSetupFields> BeginSetup(int selectedRow, bool offerDdnsMode = true);
    // B_AddC: what the add-terminal dialog gets from the selected row.
    std::optional<TNewTerminalFromSearch> AddTerminal(int selectedRow);
    // B_web: the address of the selected terminal's web page, when its model has one (otherwise the
    // web button is disabled).
    std::optional<QUrl> WebLogin(int selectedRow);

signals:
    void rowsCleared();
    void rowAdded(int row);
    void buttonsChanged();

private:
    // The row every command after a click works on; none (and why told) when there is none.
    std::optional<TFoundTerminal> selectedRow(int row);
    void setButtons(TUdpSearchButtons buttons);

    OperatorInterface &m_op;
    TUdpSearchSettings m_settings;
    TUdpSearchListener m_listener;
    QList<TFoundTerminal> m_rows;
    QStringList m_listDevice, m_listResult;
    TUdpSearchButtons m_buttons;
};
