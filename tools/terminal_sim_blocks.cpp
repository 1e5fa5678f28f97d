// Simulated answers to the block commands: short messages, stored photos, firmware pieces and the
// firmware state, log records. The terminal keeps what it is given in TerminalState::blocks.
#include "tools/terminal_sim.h"

#include <algorithm>
#include <cstring>

namespace stlx::sim {
namespace {

std::vector<Reply> One(Reply r)
{
    return {std::move(r)};
}

void RegisterMessageHandlers(Terminal &t)
{
    t.SetHandler(0x56, [](Terminal &term, const Frame &f) {
        auto &msgs = term.state.blocks.messages;
        // An empty body is treated like an unknown number: result 1 and no message.
        const auto it = f.body.empty() ? msgs.end() : msgs.find(f.body[0]);
        return One(it == msgs.end() ? term.Answer(f, {}, 1) : term.Answer(f, it->second));
    });
    t.SetHandler(0x57, [](Terminal &term, const Frame &f) {
        auto &msgs = term.state.blocks.messages;
        // Takes the lowest free number from 1 up, so deleted numbers are used again: with 1 and 3
        // stored, the new message becomes 2. The answer does not name the number.
        std::uint8_t number = 1;
        while (msgs.count(number))
            ++number;
        msgs[number] = f.body;
        return One(term.Answer(f, {}));
    });
    t.SetHandler(0x58, [](Terminal &term, const Frame &f) {
        Bytes heads;
        // The heads follow each other in order of number, with no separator or count. A message
        // shorter than messageHeadBytes adds only the bytes it has.
        for (const auto &[number, msg] : term.state.blocks.messages)
            heads.insert(heads.end(), msg.begin(),
                         msg.begin() + static_cast<long>(std::min(msg.size(), term.state.blocks.messageHeadBytes)));
        return One(term.Answer(f, heads));
    });
    t.SetHandler(0x59, [](Terminal &term, const Frame &f) {
        const bool found = !f.body.empty() && term.state.blocks.messages.erase(f.body[0]) == 1;
        return One(term.Answer(f, {}, found ? 0 : 1));
    });
}

void RegisterPhotoHandlers(Terminal &t)
{
    // Count: 24 bits, or after a one-byte request (one-byte picture terminals) the record type and 16 bits.
    t.SetHandler(0x2A, [](Terminal &term, const Frame &f) {
        const auto &b = term.state.blocks;
        Bytes body(3);
        if (f.body.size() == 1) {
            body[0] = b.photoRecordType;
            PutBe(body.data() + 1, static_cast<std::uint32_t>(b.photos.size()), 2);
        } else {
            PutBe(body.data(), static_cast<std::uint32_t>(b.photos.size()), 3);
        }
        return One(term.Answer(f, body));
    });
    // Heads page: body 1 (first page) or 0 (next), the count asked for, [record type].
    t.SetHandler(0x2B, [](Terminal &term, const Frame &f) {
        auto &b = term.state.blocks;
        if (f.body.size() < 2)
            return One(term.Answer(f, {}, 1));
        // The cursor lives in the terminal's state and is shared by all requests, so a listing has
        // to begin with 1; another value goes on from the last page.
        if (f.body[0] == 1)
            b.headCursor = 0;
        // The inner min keeps the subtraction from wrapping when photos were deleted and the
        // cursor now lies past the end. With 5 photos and pages of 2, the answers hold 2, 2, 1 and
        // then 0 heads.
        const std::size_t k = std::min<std::size_t>(f.body[1], b.photos.size() - std::min(b.headCursor, b.photos.size()));
        Bytes body{static_cast<std::uint8_t>(k)};
        for (std::size_t j = 0; j < k; ++j) {
            const Bytes &head = b.photos[b.headCursor + j].head;
            body.insert(body.end(), head.begin(), head.end());
        }
        b.headCursor += k;
        return One(term.Answer(f, body));
    });
    // One photo in pieces: body 1 (first piece) or 0 (next), then the key; answer: last flag, piece.
    t.SetHandler(0x2C, [](Terminal &term, const Frame &f) {
        auto &b = term.state.blocks;
        if (f.body.empty())
            return One(term.Answer(f, {}, 1));
        const Bytes key(f.body.begin() + 1, f.body.end());
        const auto it = std::find_if(b.photos.begin(), b.photos.end(), [&](const StoredPhoto &p) { return p.key == key; });
        if (it == b.photos.end())
            return One(term.Answer(f, {}, 1));
        // One offset serves all photos, so the download of another photo has to begin with 1.
        if (f.body[0] == 1)
            b.pictureOffset = 0;
        // A picture of 10000 bytes in chunks of 4096 goes out as 4096, 4096 and 1808 bytes, and
        // the last flag is 1 on the third. A picture of exactly 8192 bytes ends with its second
        // piece, without an empty one after it.
        const std::size_t n = std::min(b.pictureChunk, it->picture.size() - std::min(b.pictureOffset, it->picture.size()));
        Bytes body{static_cast<std::uint8_t>(b.pictureOffset + n >= it->picture.size() ? 1 : 0)};
        body.insert(body.end(), it->picture.begin() + static_cast<long>(b.pictureOffset),
                    it->picture.begin() + static_cast<long>(b.pictureOffset + n));
        b.pictureOffset += n;
        return One(term.Answer(f, body));
    });
    // Here the whole body is the key, with no leading flag byte as in the download request.
    t.SetHandler(0x2D, [](Terminal &term, const Frame &f) {
        auto &photos = term.state.blocks.photos;
        const auto it = std::find_if(photos.begin(), photos.end(), [&](const StoredPhoto &p) { return p.key == f.body; });
        const bool found = it != photos.end();
        if (found)
            photos.erase(it);
        return One(term.Answer(f, {}, found ? 0 : 1));
    });
}

void RegisterFirmwareHandlers(Terminal &t)
{
    // Piece: flag, value (3), file name (12), the bytes.
    t.SetHandler(0x10, [](Terminal &term, const Frame &f) {
        // The 16 bytes are the header (1 + 3 + 12), which is checked for length but not used:
        // pieces are joined in order of arrival. The buffer is not emptied here, so a second
        // upload is added to the first.
        if (f.body.size() < 16)
            return One(term.Answer(f, {}, 1));
        term.state.blocks.firmware.insert(term.state.blocks.firmware.end(), f.body.begin() + 16, f.body.end());
        return One(term.Answer(f, {}));
    });
    // Uploading pieces does not change these two bytes; they answer whatever the state was set to.
    t.SetHandler(0x11, [](Terminal &term, const Frame &f) {
        const auto &s = term.state.blocks.firmwareState;
        return One(term.Answer(f, Bytes{s[0], s[1]}));
    });
}

void RegisterLogRecordHandlers(Terminal &t)
{
    // Request: selection (8), operation, start (4), count.
    t.SetHandler(0x13, [](Terminal &term, const Frame &f) {
        const auto &b = term.state.blocks;
        // 14 is the sum of the request's fields (8 + 1 + 4 + 1). The selection is not looked at,
        // so the answers cover all log entries.
        if (f.body.size() != 14)
            return One(term.Answer(f, {}, 1));
        const std::uint8_t op = f.body[8];
        // The answer begins with the operation. One that is not handled below gets just this byte,
        // with result 0.
        Bytes body{op};
        if (op == 0) {
            body.resize(5);
            PutBe(body.data() + 1, static_cast<std::uint32_t>(b.logEntries.size()), 4);
        } else if (op == 1) {
            // A start past the end is pulled back to the end and gives 0 entries. With 20 entries,
            // start 15 and count 10, k is 5 and the body is 3 + 5 * 13 = 68 bytes.
            const std::size_t start = std::min<std::size_t>(GetBe(f.body.data() + 9, 4), b.logEntries.size());
            const std::size_t k = std::min<std::size_t>(f.body[13], b.logEntries.size() - start);
            body.resize(3);
            PutBe(body.data() + 1, static_cast<std::uint32_t>(k), 2);
            for (std::size_t j = 0; j < k; ++j)
                body.insert(body.end(), b.logEntries[start + j].begin(), b.logEntries[start + j].end());
        } else if (op == 4) {
            body.push_back(b.logValue);
        }
        return One(term.Answer(f, body));
    });
}

} // namespace

void RegisterBlockHandlers(Terminal &t)
{
    RegisterMessageHandlers(t);
    RegisterPhotoHandlers(t);
    RegisterFirmwareHandlers(t);
    RegisterLogRecordHandlers(t);
}

} // namespace stlx::sim
