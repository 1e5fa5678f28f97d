#pragma once
// A request frame to a terminal, for the messages this program builds itself (the UDP search and
// set-up, the photo commands of terminals attached by USB): 0xA5, terminal id, command, body length,
// body, CRC, as the device library's frame codec writes it.
#include "devicelib/frame.h"

#include <QByteArray>
#include <cstdint>

inline QByteArray TerminalRequest(std::uint32_t terminalId, std::uint8_t command, const QByteArray &body = {})
{
    QByteArray frame(static_cast<qsizetype>(stlx::frame::kRequestFixed) + body.size(), '\0');
    const std::size_t n = stlx::frame::BuildRequest(
        reinterpret_cast<std::uint8_t *>(frame.data()), static_cast<std::size_t>(frame.size()), terminalId, command,
        reinterpret_cast<const std::uint8_t *>(body.constData()), static_cast<std::size_t>(body.size()));
    frame.truncate(static_cast<qsizetype>(n));
    return frame;
}
