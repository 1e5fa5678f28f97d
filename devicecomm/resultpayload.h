#pragma once
// A result payload as the pump took it from the library, read by offset. Every read is bounded by the
// payload's length: bytes beyond it read as zero, so a short payload can never make a reader run past
// the buffer.
#include <QByteArray>
#include <cstdint>
#include <cstring>

class ResultPayload
{
public:
    ResultPayload(const void *data, int length)
        : m_data(static_cast<const std::uint8_t *>(data)), m_length(length < 0 ? 0 : length)
    {
    }

    int length() const { return m_length; }
    const std::uint8_t *data() const { return m_data; }

    std::uint8_t byte(int offset) const { return offset >= 0 && offset < m_length ? m_data[offset] : 0; }
    // Host-order (little-endian) numbers.
    std::uint32_t u32(int offset) const
    {
        std::uint32_t v = 0;
        copy(offset, &v, sizeof v);
        return v;
    }
    std::int32_t i32(int offset) const { return static_cast<std::int32_t>(u32(offset)); }
    // Big-endian numbers of the terminal records.
    std::uint64_t bigEndian(int offset, int width) const
    {
        std::uint64_t v = 0;
        for (int k = 0; k < width; ++k)
            v = (v << 8) | byte(offset + k);
        return v;
    }
    // count bytes from offset, zero-filled where the payload ends.
    QByteArray bytes(int offset, int count) const
    {
        QByteArray out(count, '\0');
        copy(offset, out.data(), static_cast<std::size_t>(count));
        return out;
    }
    // 8-bit characters from offset up to the first zero byte, at most maxChars.
    QByteArray zeroText(int offset, int maxChars) const
    {
        QByteArray out;
        for (int k = 0; k < maxChars; ++k) {
            const std::uint8_t c = byte(offset + k);
            if (c == 0)
                break;
            out += static_cast<char>(c);
        }
        return out;
    }
    // The payload from offset on (as far as it goes), for a reader that takes a fixed-size record.
    ResultPayload from(int offset) const
    {
        if (offset >= m_length)
            return ResultPayload(m_data, 0);
        return ResultPayload(m_data + offset, m_length - offset);
    }
    // The result field of the common head: 0 done, other refused.
    std::int32_t resultField() const { return i32(4); }

private:
    void copy(int offset, void *out, std::size_t n) const
    {
        std::memset(out, 0, n);
        if (offset < 0 || offset >= m_length)
            return;
        std::memcpy(out, m_data + offset, std::min<std::size_t>(n, static_cast<std::size_t>(m_length - offset)));
    }

    const std::uint8_t *m_data;
    int m_length;
};
