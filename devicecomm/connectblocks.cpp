/*
 * Turns an address, a port and login texts into the values a dial needs; both blocks are filled by
 * one helper that refuses a text instead of shortening it.
 */
#include "devicecomm/connectblocks.h"

#include <cstring>

namespace {
constexpr int StandardTerminalPort = 5010;
constexpr int FaceTerminalPort = 33302;

bool FillField(char *field, std::size_t size, const QString &text)
{
    const QByteArray bytes = text.toLatin1();
    // The way back from Latin-1 exposes characters it cannot hold. A text of exactly size bytes
    // passes and fills the field with no zero after it, which is why the address passes 15 for its
    // 16-byte block.
    if (bytes.size() > static_cast<qsizetype>(size) || QString::fromLatin1(bytes) != text)
        return false;
    std::memset(field, 0, size);
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return true;
}
} // namespace

int TerminalConnectPort(int commPort)
{
    return commPort == 0 || commPort == FaceTerminalPort ? StandardTerminalPort : commPort;
}

QByteArray TerminalAddressBlock(const QString &ipAddress)
{
    QByteArray block(16, '\0');
    // The library reads the block as a C string: 15 characters leave room for its end.
    if (!FillField(block.data(), 15, ipAddress.trimmed()))
        return {};
    return block;
}

std::optional<STLX_AUTH_STRU> AuthenticationBlock(const QString &userName, const QString &password)
{
    STLX_AUTH_STRU auth{};
    if (!FillField(auth.UserName, sizeof auth.UserName, userName) || !FillField(auth.Password, sizeof auth.Password, password))
        return std::nullopt;
    return auth;
}
