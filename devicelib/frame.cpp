/*
 * Builds protocol frames and cuts received bytes back into them. A frame is a start byte, a 4-byte
 * id, a code, a result byte in answers only, a 2-byte body length, the body and a CRC. CutFrames
 * finds each complete frame and passes it through Decode to a callback. It goes by the lengths
 * alone and does not compare the CRC.
 */
#include "devicelib/frame.h"

#include "platform/crc16.h"

#include <cstring>

namespace stlx::frame {

std::uint32_t BeToInt(const std::uint8_t *bytes, std::size_t n)
{
    // Reads at most four bytes, however large n is.
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < n && k < 4; ++k)
        v = (v << 8) | bytes[k];
    return v;
}

void PutBe(std::uint8_t *out, std::uint32_t value, std::size_t n)
{
    // n must not exceed 4, or the shift would reach the width of the value. 300 in two bytes gives
    // 01 2C.
    for (std::size_t k = 0; k < n; ++k)
        out[k] = static_cast<std::uint8_t>(value >> (8 * (n - 1 - k)));
}

static std::size_t Build(std::uint8_t *out, std::size_t cap, std::uint32_t id, std::uint8_t code, bool answer,
                         std::uint8_t result, const std::uint8_t *body, std::size_t n)
{
    const std::size_t head = answer ? 9 : 8;
    // 0 means that nothing was written.
    if (n > kMaxBody || head + n + 2 > cap)
        return 0;
    out[0] = kStartByte;
    PutBe(out + 1, id, 4);
    out[5] = code;
    if (answer)
        out[6] = result;
    PutBe(out + head - 2, static_cast<std::uint32_t>(n), 2);
    if (n)
        std::memcpy(out + head, body, n);
    // The CRC covers everything from the start byte to the end of the body. Unlike the other
    // fields it goes out low byte first: 0x1234 is sent as 34 12.
    const std::uint16_t crc = CalcCrc16(out, head + n);
    out[head + n] = static_cast<std::uint8_t>(crc & 0xFF);
    out[head + n + 1] = static_cast<std::uint8_t>(crc >> 8);
    return head + n + 2;
}

std::size_t BuildRequest(std::uint8_t *out, std::size_t cap, std::uint32_t id, std::uint8_t code, const std::uint8_t *body,
                         std::size_t n)
{
    return Build(out, cap, id, code, false, 0, body, n);
}

std::size_t BuildAnswer(std::uint8_t *out, std::size_t cap, std::uint32_t id, std::uint8_t code, std::uint8_t result,
                        const std::uint8_t *body, std::size_t n)
{
    return Build(out, cap, id, code, true, result, body, n);
}

FrameView Decode(const std::uint8_t *frame, std::size_t length)
{
    // The frame must be complete, and the view points into the caller's buffer instead of owning a
    // copy.
    FrameView v;
    v.bytes = {frame, length};
    v.id = BeToInt(frame + 1, 4);
    v.code = frame[5];
    const bool answer = IsAnswerCode(v.code);
    const std::size_t head = answer ? 9 : 8;
    v.result = answer ? frame[6] : 0;
    const std::size_t n = BeToInt(frame + head - 2, 2);
    v.body = {frame + head, n};
    return v;
}

std::size_t CutFrames(std::uint8_t *buf, std::size_t held, const std::function<bool(const FrameView &)> &onFrame)
{
    std::size_t pos = 0;
    for (;;) {
        const void *start = pos < held ? std::memchr(buf + pos, kStartByte, held - pos) : nullptr;
        if (!start)
            return 0; // nothing but junk left
        pos = static_cast<std::size_t>(static_cast<const std::uint8_t *>(start) - buf);
        const std::size_t avail = held - pos;
        std::size_t frameLen = 0;
        // The code and length may be read only once enough bytes are held. An answer's length sits
        // one byte later, so it waits for a longer minimum.
        if (avail >= kRequestFixed) {
            const bool answer = IsAnswerCode(buf[pos + 5]);
            if (!answer)
                frameLen = kRequestFixed + BeToInt(buf + pos + 6, 2);
            else if (avail >= kAnswerFixed)
                frameLen = kAnswerFixed + BeToInt(buf + pos + 7, 2);
        }
        if (frameLen == 0 || avail < frameLen) {
            // The unfinished frame moves to the front of buf, which overwrites earlier frames, so
            // a callback must not keep its view.
            if (pos > 0)
                std::memmove(buf, buf + pos, avail);
            return avail;
        }
        // A callback that returns false ends the cutting, and the bytes still held are dropped.
        if (!onFrame(Decode(buf + pos, frameLen)))
            return 0;
        pos += frameLen;
    }
}

} // namespace stlx::frame
