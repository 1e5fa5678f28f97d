#pragma once
// The four UDP messages that find terminals on the local network and change their network settings,
// without a connection and without the device library. Each is a terminal frame: 0xA5, the terminal
// id (4 bytes, high byte first; 0 in requests), the command (a reply carries command + 0x80), in
// replies a result byte, the body length (2 bytes, high byte first), the body, and the CalcCrc16 of
// every byte before it, low byte first.
//
//   search request   0x02  10 bytes, empty body
//   search reply     0x82  identity and network settings; 178 bytes in the long form with DNS and URL
//   set-up request   0x03  67 bytes, or 171 with a DNS server and the server URL
//   set-up reply     0x83  result 0: the terminal took the settings
//
// Pure functions over bytes: the search panel, the set-up dialog and the setup wizard share them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// The settings a set-up request carries.
struct TDeviceInfo
{
    QString UserName;    // the terminal's web login, at most 12 characters
    QString UserPWD;     // its password, at most 12 characters; never logged
    QString DeviceMac;   // "00-1A-2B-3C-4D-5E": names the terminal that is to take the settings
    qint64 DeviceID = 0; // the machine number
    QString DeviceIP, DeviceMask, DeviceGate, DeviceServerIP; // dotted addresses
    std::uint16_t DevicePort = 0;
    std::uint8_t DeviceMode = 0; // 0 server, 1 client, 2 client with DDNS
    QString DeviceDNS;           // empty: the short request without DNS and URL
    QString DeviceServerUrl;     // at most 100 characters
};

// Network modes of the search reply's mode byte.
enum : std::uint8_t { UdpModeServer = 0, UdpModeClient = 1, UdpModeClientDdns = 2, UdpModeClientWifi = 3 };

// One terminal as its search reply describes it. Fields the reply does not hold are zero or empty.
struct TFoundTerminal
{
    QString deviceType;
    std::uint32_t machineNumber = 0;
    QString serialNumber;
    QString ip, mask, gateway;
    QString mac; // six upper-case hexadecimal pairs joined by "-"
    QString serverIp;
    std::uint16_t port = 0;
    std::uint8_t mode = UdpModeServer;
    QString firmware;
    QString dns, serverUrl; // only from the long form
};

// The terminals' port for search and set-up requests, and the port the program answers are sent to.
constexpr std::uint16_t UdpTerminalPort = 5050;
constexpr std::uint16_t UdpProgramPort = 5060;
// A datagram is looked at up to this many bytes; longer ones are cut.
constexpr int UdpDatagramCopyLimit = 257;
// The whole long search reply.
constexpr int UdpLongSearchReplyLength = 178;

// The 10-byte search request: A5 00 00 00 00 02 00 00 47 23.
QByteArray UdpSearchRequest();

// Why a set-up request could not be built: the field that does not fit.
enum class UdpSetupField { None, MachineNumber, Address, Mask, Gateway, ServerAddress, Dns, Mac };

// The set-up request of 67 bytes, or 171 when DeviceDNS is not empty. The machine number must fit
// in four bytes, every address must be four numbers 0-255 and the MAC six hexadecimal pairs;
// otherwise nothing is built and failed says which field is wrong. Names, password and URL go one byte per character (the low byte), cut to their fields.
QByteArray UdpSetConfigRequest(const TDeviceInfo &info, UdpSetupField *failed = nullptr);

// What a received datagram is.
enum class UdpAnswerKind { Ignored, SearchReply, SetupAccepted };

// A datagram as the listener copied it: at most UdpDatagramCopyLimit bytes of it, and the length it
// had on the wire.
struct TUdpDatagram
{
    QByteArray bytes;
    int length = 0;
};

// A received datagram counts only when it is at least 10 bytes long, starts with 0xA5 and its
// declared body fits in what arrived. A search reply is command 0x82, an accepted set-up command 0x83
// with result 0; anything else is ignored. crcChecked and crcMatches say whether the CRC could be
// checked (the frame was copied whole) and whether it was right; a wrong CRC does not reject it.
struct TUdpAnswer
{
    UdpAnswerKind kind = UdpAnswerKind::Ignored;
    int frameLength = 0; // header, body and CRC of the first frame
    bool crcChecked = false;
    bool crcMatches = false;
};
TUdpAnswer ClassifyUdpDatagram(const TUdpDatagram &datagram);

// The fields of a search reply (ClassifyUdpDatagram said SearchReply). Only bytes of the frame's
// header and body are read; DNS and server URL only from the 178-byte long form.
TFoundTerminal ParseUdpSearchReply(const TUdpDatagram &datagram);

// What identifies one set-up answer: its first 11 bytes as 22 upper-case hexadecimal digits.
QString UdpSetupAnswerKey(const TUdpDatagram &datagram);

// An address of exactly four numbers 0-255 ("192.168.1.10"); nothing when the text is anything else.
std::optional<std::uint32_t> ParseDottedAddress(const QString &text);
