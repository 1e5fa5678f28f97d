#pragma once
// The terminal frame: start byte 0xA5, terminal id (big-endian), command code, for answers a result
// byte, body length (big-endian), body, CRC-16 low byte first. Requests (code below 0x80) have no
// result byte. Shared by the library, the terminal simulator and the tests.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace stlx::frame {

constexpr std::uint8_t kStartByte = 0xA5;
constexpr std::size_t kRequestFixed = 10; // header 8 + CRC 2
constexpr std::size_t kAnswerFixed = 11;  // header 9 + CRC 2
constexpr std::size_t kMaxBody = 0xFFFF;
constexpr std::size_t kMaxFrame = kAnswerFixed + kMaxBody;

inline bool IsAnswerCode(std::uint8_t code)
{
    return code >= 0x80;
}

std::uint32_t BeToInt(const std::uint8_t *bytes, std::size_t n); // 1 to 4 bytes, most significant first
void PutBe(std::uint8_t *out, std::uint32_t value, std::size_t n);

// Builds a frame into out (capacity cap); returns its length, or 0 when it does not fit.
std::size_t BuildRequest(std::uint8_t *out, std::size_t cap, std::uint32_t id, std::uint8_t code, const std::uint8_t *body,
                         std::size_t n);
std::size_t BuildAnswer(std::uint8_t *out, std::size_t cap, std::uint32_t id, std::uint8_t code, std::uint8_t result,
                        const std::uint8_t *body, std::size_t n);

// A frame cut from a stream; the views point into the stream buffer.
struct FrameView {
    std::span<const std::uint8_t> bytes; // the whole frame
    std::uint32_t id = 0;
    std::uint8_t code = 0;
    std::uint8_t result = 0; // 0 for requests
    std::span<const std::uint8_t> body;
};
FrameView Decode(const std::uint8_t *frame, std::size_t length); // length must be a whole frame as cut below

// Cuts every complete frame from the held bytes: bytes before a 0xA5 are dropped, the length field
// alone decides where a frame ends (the CRC is not checked). onFrame returns false to stop cutting
// (the connection was ended by a parser). The incomplete rest moves to the front of buf; returns its
// size (0 when the caller stopped or nothing is left).
std::size_t CutFrames(std::uint8_t *buf, std::size_t held, const std::function<bool(const FrameView &)> &onFrame);

} // namespace stlx::frame
