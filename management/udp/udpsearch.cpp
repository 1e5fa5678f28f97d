/*
 * Runs the terminal search and turns listed terminals into what the dialogs need. Search() opens
 * the listener, empties the list and sends the request; answers come back later through a queued
 * signal to UDPServerUDPRead(), which classifies each and passes it to ViewDevice() or
 * ViewDevice2(). Two sorted lists suppress repeats: MAC addresses until the next search, set-up
 * answers until the next BeginSetup(). For a set-up, BeginSetup() gives the editors' contents,
 * DeviceInfoFromSetupFields() checks them and SetDeviceInfo() sends them. Commands on a row share
 * selectedRow(), which handles an empty list and a missing selection.
 */
#include "management/udp/udpsearch.h"

#include "core/language.h"
#include "devicecomm/modelcapabilities.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>

Q_LOGGING_CATEGORY(lcUdpSearch, "stlx.udpsearch")

namespace {

QString Message(const char *key, const char *defaultText)
{
    return TranslateText(QStringLiteral("Message"), QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

// Adds text to a sorted list that ignores duplicates; false when it was there already.
bool AddSorted(QStringList &list, const QString &text)
{
    // The binary search needs the list in sorted order, so entries must be added only through this
    // function.
    const auto at = std::lower_bound(list.begin(), list.end(), text);
    if (at != list.end() && *at == text)
        return false;
    list.insert(at, text);
    return true;
}

// A whole number of the editor's text within [0, maximum]; the reason when not.
std::optional<qint64> NumberField(const QString &text, qint64 maximum, const char *rangeKey, const char *rangeDefault,
                                  QString *error)
{
    bool ok = false;
    // Text beyond the 64-bit range fails to parse and is reported as not a number, while "-1" or
    // "70000" for a port parses and gets the range message. Surrounding blanks are accepted.
    const qint64 value = text.trimmed().toLongLong(&ok);
    if (!ok) {
        if (error)
            *error = FormatText(TranslateText(QStringLiteral("Resource"), QStringLiteral("NotANumber"),
                                              QStringLiteral("'%s' is not a valid number.")),
                                {text});
        return std::nullopt;
    }
    if (value < 0 || value > maximum) {
        if (error)
            *error = Message(rangeKey, rangeDefault);
        return std::nullopt;
    }
    return value;
}

} // namespace

// Mode bytes without a case of their own also read as Client, so an unknown mode still gets a
// text.
QString UdpModeText(std::uint8_t mode)
{
    switch (mode) {
    case UdpModeServer: return Message("Msg248", "Server");
    case UdpModeClientDdns: return Message("Msg253", "Client+DDNS");
    case UdpModeClientWifi: return Message("Msg255", "Client+WIFI");
    default: return Message("Msg247", "Client");
    }
}

QStringList UdpSearchRowTexts(const TFoundTerminal &row)
{
    return {
        row.deviceType, QString::number(row.machineNumber), row.serialNumber,      row.ip,       row.mask, row.gateway,  row.mac,
        row.serverIp,   QString::number(row.port),          UdpModeText(row.mode), row.firmware, row.dns,  row.serverUrl};
}

TUdpSetupFields UdpSetupFieldsFor(const TFoundTerminal &row, bool offerDdnsMode)
{
    TUdpSetupFields f;
    // The position of an entry is the mode byte that will be sent, so a translation must keep
    // server first and client second. Both line-end styles are split, and empty lines give no
    // entry.
    f.CB01Items =
        TranslateText(QStringLiteral("FrmUDPSet"), QStringLiteral("CB01.Items.Text"), QString::fromUtf8("服务器\r\n客户端"))
            .split(QRegularExpression(QStringLiteral("\r\n|\n")), Qt::SkipEmptyParts);
    f.Edit3 = QString::number(row.machineNumber);
    f.Edit4 = row.ip;
    f.Edit5 = row.mask;
    f.Edit6 = row.gateway;
    f.Edit7 = row.serverIp;
    f.Edit8 = QString::number(row.port);
    f.edt1 = row.dns;
    f.edt2 = row.serverUrl;
    f.dnsEnabled = !row.dns.isEmpty();
    // Without a DNS server the request takes its short form, which has no room for the server URL,
    // so DDNS is not offered then.
    const bool ddnsOffered = offerDdnsMode && f.dnsEnabled;
    if (ddnsOffered)
        f.CB01Items << Message("Msg253", "Client+DDNS");
    // Index 2 exists only when DDNS was added to two language entries. Wi-Fi mode (3), unknown
    // modes and DDNS that is not offered fall back to client, index 1. A list with one entry gives
    // 0, and an empty one gives -1, meaning nothing chosen.
    if (row.mode == UdpModeServer)
        f.CB01 = 0;
    else if (row.mode == UdpModeClientDdns && ddnsOffered)
        f.CB01 = 2;
    else
        f.CB01 = std::min<int>(1, static_cast<int>(f.CB01Items.size()) - 1);
    return f;
}

std::optional<TDeviceInfo> DeviceInfoFromSetupFields(const TUdpSetupFields &f, const QString &mac, QString *error)
{
    const auto machine = NumberField(f.Edit3, 0xFFFFFFFFLL, "UdpMachineNumberRange",
                                     "The machine number must be a number from 0 to 4294967295.", error);
    if (!machine)
        return std::nullopt;
    const auto port = NumberField(f.Edit8, 65535, "UdpPortRange", "The port must be a number from 0 to 65535.", error);
    if (!port)
        return std::nullopt;
    // Stops at the first wrong address, so error names one text at a time. The MAC is not checked
    // here; UdpSetConfigRequest() refuses a malformed one.
    for (const QString *address : {&f.Edit4, &f.Edit5, &f.Edit6, &f.Edit7}) {
        if (!ParseDottedAddress(*address)) {
            if (error)
                *error = FormatText(Message("UdpAddressInvalid", "'%s' is not an IPv4 address of four numbers from 0 to 255."),
                                    {*address});
            return std::nullopt;
        }
    }
    if (!f.edt1.isEmpty() && !ParseDottedAddress(f.edt1)) {
        if (error)
            *error =
                FormatText(Message("UdpAddressInvalid", "'%s' is not an IPv4 address of four numbers from 0 to 255."), {f.edt1});
        return std::nullopt;
    }
    TDeviceInfo info;
    info.UserName = f.Edit1;
    info.UserPWD = f.Edit2;
    info.DeviceMac = mac;
    info.DeviceID = *machine;
    info.DeviceIP = f.Edit4;
    info.DeviceMask = f.Edit5;
    info.DeviceGate = f.Edit6;
    info.DeviceServerIP = f.Edit7;
    // NumberField() has limited the value to 65535, so the cast loses nothing.
    info.DevicePort = static_cast<std::uint16_t>(*port);
    // An index of -1, with no mode chosen, is sent as 0, server mode.
    info.DeviceMode = static_cast<std::uint8_t>(std::max(0, f.CB01));
    info.DeviceDNS = f.edt1;
    info.DeviceServerUrl = f.edt2;
    return info;
}

TNewTerminalFromSearch NewTerminalFromSearch(const TFoundTerminal &row)
{
    TNewTerminalFromSearch t;
    // Only mode byte 0 is dialled by the program; client, DDNS, Wi-Fi and unknown modes all get
    // the client link.
    t.linkMode = row.mode == UdpModeServer ? LinkModeNetworkServer : LinkModeNetworkClient;
    t.machineNumber = QString::number(row.machineNumber);
    t.port = QString::number(row.port);
    t.ip = row.ip;
    return t;
}

QUrl UdpWebPageUrl(const TFoundTerminal &row)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(row.ip);
    return url;
}

TUdpTerminalSearch::TUdpTerminalSearch(OperatorInterface &op, TUdpSearchSettings settings, QObject *parent)
    : QObject(parent), boxCaption(MsgBoxCaption), m_op(op), m_settings(std::move(settings))
{
    // The signal is emitted on the receiving thread. Queuing moves the call to this object's
    // thread, so the lists need no lock, but answers are handled only while that thread runs its
    // event loop.
    connect(&m_listener, &TUdpSearchListener::datagramReceived, this, &TUdpTerminalSearch::UDPServerUDPRead,
            Qt::QueuedConnection);
}

bool TUdpTerminalSearch::Activate(QString *error)
{
    return m_listener.open(m_settings.bindAddress, m_settings.localPort, error);
}

void TUdpTerminalSearch::Deactivate()
{
    m_listener.close();
}

bool TUdpTerminalSearch::Search(QString *error)
{
    // Comes before the clearing, so a port that cannot be bound leaves the old list standing. When
    // the send fails further down, the list is already empty.
    if (!Activate(error))
        return false;
    // Both lists must be emptied together: a MAC left in m_listDevice would keep its terminal out
    // of the new list.
    m_rows.clear();
    m_listDevice.clear();
    emit rowsCleared();
    if (!m_listener.send(UdpSearchRequest(), m_settings.targetAddress, m_settings.targetPort)) {
        if (error)
            *error = QStringLiteral("the search request could not be sent to %1:%2")
                         .arg(m_settings.targetAddress)
                         .arg(m_settings.targetPort);
        return false;
    }
    return true;
}

void TUdpTerminalSearch::UDPServerUDPRead(const TUdpDatagram &datagram)
{
    // A kind other than Ignored also guarantees at least ten copied bytes, which the log line's
    // access to byte 5 relies on.
    const TUdpAnswer answer = ClassifyUdpDatagram(datagram);
    if (answer.kind == UdpAnswerKind::Ignored)
        return;
    // Terminals are read elsewhere without the CRC as well; a wrong one is noted, the answer kept.
    // The bytes are never logged.
    if (answer.crcChecked && !answer.crcMatches)
        qCWarning(lcUdpSearch) << "answer" << Qt::hex << static_cast<std::uint8_t>(datagram.bytes[5]) << Qt::dec << "of"
                               << answer.frameLength << "bytes with a wrong CRC";
    if (answer.kind == UdpAnswerKind::SearchReply)
        ViewDevice(datagram);
    else
        ViewDevice2(datagram);
}

void TUdpTerminalSearch::ViewDevice(const TUdpDatagram &datagram)
{
    const TFoundTerminal row = ParseUdpSearchReply(datagram);
    // One line per terminal and search, however often it answers.
    if (!AddSorted(m_listDevice, row.mac))
        return;
    // Rows stay in order of arrival while m_listDevice is sorted, so an index into one does not
    // fit the other. A later answer from the same MAC is dropped, and changed settings show only
    // after a new search.
    m_rows.append(row);
    emit rowAdded(static_cast<int>(m_rows.size()) - 1);
}

void TUdpTerminalSearch::ViewDevice2(const TUdpDatagram &datagram)
{
    // A repeat of the same answer brings no second message until BeginSetup() empties the list.
    if (AddSorted(m_listResult, UdpSetupAnswerKey(datagram)))
        m_op.Inform(QStringLiteral("System"), Message("Msg249", "设置完成，请重新搜索设备，进行确认。"));
}

bool TUdpTerminalSearch::SetDeviceInfo(const TDeviceInfo &info)
{
    // Built before the listener is switched on, so settings that do not fit open no socket. True
    // means only that the request went out; the terminal's acceptance comes later through
    // ViewDevice2().
    const QByteArray frame = UdpSetConfigRequest(info);
    if (frame.isEmpty() || !Activate())
        return false;
    return m_listener.send(frame, m_settings.targetAddress, m_settings.targetPort);
}

TUdpSearchButtons TUdpTerminalSearch::ListViewClick(const QList<int> &selectedRows)
{
    TUdpSearchButtons b;
    // The row number is checked against the list as well, since a selection can outlast the rows
    // it was made on.
    if (selectedRows.size() == 1 && selectedRows[0] >= 0 && selectedRows[0] < m_rows.size()) {
        b.setup = b.add = true;
        b.web = ModelSupports(m_rows[selectedRows[0]].deviceType, ModelFeature::FirmwareUpload);
    }
    setButtons(b);
    return b;
}

std::optional<TFoundTerminal> TUdpTerminalSearch::selectedRow(int row)
{
    // An empty list is tested first: it resets the buttons without a message, whereas row -1 in a
    // list of three terminals tells the operator that none is selected.
    if (m_rows.isEmpty()) {
        setButtons({});
        return std::nullopt;
    }
    if (row < 0 || row >= m_rows.size()) {
        m_op.Inform(boxCaption, Message("Msg40", "尚未选择考勤机！"));
        return std::nullopt;
    }
    return m_rows[row];
}

std::optional<TUdpSetupFields> TUdpTerminalSearch::BeginSetup(int selectedRow, bool offerDdnsMode)
{
    // Emptied even when no row is selected, so an answer equal to an earlier one is reported again
    // after this set-up.
    m_listResult.clear();
    const auto row = this->selectedRow(selectedRow);
    if (!row)
        return std::nullopt;
    return UdpSetupFieldsFor(*row, offerDdnsMode);
}

std::optional<TNewTerminalFromSearch> TUdpTerminalSearch::AddTerminal(int selectedRow)
{
    const auto row = this->selectedRow(selectedRow);
    if (!row)
        return std::nullopt;
    return NewTerminalFromSearch(*row);
}

std::optional<QUrl> TUdpTerminalSearch::WebLogin(int selectedRow)
{
    const auto row = this->selectedRow(selectedRow);
    if (!row)
        return std::nullopt;
    // The model is checked again here instead of relying on the button's state. Only the web
    // button is taken away; set-up and add keep their values.
    if (!ModelSupports(row->deviceType, ModelFeature::FirmwareUpload)) {
        TUdpSearchButtons b = m_buttons;
        b.web = false;
        setButtons(b);
        return std::nullopt;
    }
    return UdpWebPageUrl(*row);
}

void TUdpTerminalSearch::setButtons(TUdpSearchButtons buttons)
{
    m_buttons = buttons;
    // Emitted on every call, even when the values are the same as before.
    emit buttonsChanged();
}
