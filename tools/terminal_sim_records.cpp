// The simulator's record commands: counters come from the handshake handlers; here are the
// paged downloads, the delete and mark commands, the upload and the query by employee and time.
#include "tools/terminal_sim.h"

#include <algorithm>
#include <memory>

namespace stlx::sim {
namespace {

constexpr std::size_t kPage = 25;

// The employee id is the first five bytes of a record, highest byte first.
std::uint64_t EmployeeOf(const Record14 &r)
{
    std::uint64_t id = 0;
    for (int k = 0; k < 5; ++k)
        id = (id << 8) | r[k];
    return id;
}

// Records matching a 13-byte query: employee id (all ones = everyone), start and end time.
std::vector<Record14> Matching(const TerminalState &s, const std::uint8_t *query)
{
    // The caller must have checked that 13 bytes are there.
    std::uint64_t id = 0;
    for (int k = 0; k < 5; ++k)
        id = (id << 8) | query[k];
    const std::uint32_t from = GetBe(query + 5, 4), to = GetBe(query + 9, 4);
    std::vector<Record14> out;
    for (const auto &r : s.records) {
        const std::uint32_t t = GetBe(r.data() + 5, 4);
        // Both ends of the period count as inside, so a start later than the end matches nothing.
        // Matches keep the stored order, which paging relies on.
        if ((id == 0xFFFFFFFFFFull || EmployeeOf(r) == id) && t >= from && t <= to)
            out.push_back(r);
    }
    return out;
}

// The first body byte counts the records that follow, so count must fit in a byte; the callers
// take it from one. 60 records in pages of 25 give 25, 25 and 10, and a start past the end gives a
// lone 0.
Bytes Page(const std::vector<Record14> &from, std::size_t first, std::size_t count)
{
    Bytes body{0};
    for (std::size_t k = first; k < from.size() && k < first + count; ++k) {
        body.insert(body.end(), from[k].begin(), from[k].end());
        ++body[0];
    }
    return body;
}

} // namespace

// Registers the handlers on one terminal. 0x40 remembers its position between requests, while the
// 0x0E query carries its position in each request.
void RegisterRecordHandlers(Terminal &t)
{
    // Download: kind 1 starts with all records, kind 2 with the new ones, kind 0 continues.
    auto cursor = std::make_shared<std::pair<int, std::size_t>>(0, 0);
    t.SetHandler(0x40, [cursor](Terminal &term, const Frame &f) {
        if (f.body.size() < 2)
            return std::vector<Reply>{term.Answer(f, {}, 1)};
        auto &s = term.state;
        // A new start sets the kind and puts the position back to 0; kind 0 keeps both.
        if (f.body[0] != 0)
            *cursor = {f.body[0], 0};
        // New records are the last ones stored: 100 records with 8 new start at 92. The start is
        // worked out afresh for each page, so if the mark is changed between pages, the download
        // has to begin again with kind 2.
        const std::size_t first = cursor->first == 2 ? s.records.size() - std::min(s.newRecords, s.records.size()) : 0;
        const std::vector<Record14> pool(s.records.begin() + static_cast<long>(first), s.records.end());
        Bytes body = Page(pool, cursor->second, f.body[1]);
        // Advances by what was really sent, so records added later are still picked up by a
        // continued download.
        cursor->second += body[0];
        return std::vector<Reply>{term.Answer(f, body)};
    });
    // Delete: type 0 deletes everything, 1 clears the whole new-record mark, 2 clears it for a count.
    t.SetHandler(0x4E, [](Terminal &term, const Frame &f) {
        if (f.body.size() < 4)
            return std::vector<Reply>{term.Answer(f, {}, 1)};
        auto &s = term.state;
        std::uint32_t count = 0;
        if (f.body[0] == 0) {
            // Taken before clearing, because the answer reports how many records were deleted.
            count = static_cast<std::uint32_t>(s.records.size());
            s.records.clear();
            s.newRecords = 0;
        } else {
            const std::size_t asked = f.body[0] == 1 ? s.newRecords : GetBe(f.body.data() + 1, 3);
            // A request for more than the mark holds is cut to it, and the answer tells the real
            // number.
            count = static_cast<std::uint32_t>(std::min(asked, s.newRecords));
            // The records stay; only the mark shrinks, releasing the oldest new ones first. With 8
            // new and 5 asked, the latest 3 remain new.
            s.newRecords -= count;
        }
        Bytes body(3);
        PutBe(body.data(), count, 3);
        return std::vector<Reply>{term.Answer(f, body)};
    });
    t.SetHandler(0x41, [](Terminal &term, const Frame &f) {
        // The length must be exact, since the body is copied into a fixed 14-byte record.
        if (f.body.size() != 14)
            return std::vector<Reply>{term.Answer(f, {}, 1)};
        Record14 r;
        std::copy(f.body.begin(), f.body.end(), r.begin());
        term.state.records.push_back(r);
        ++term.state.newRecords;
        return std::vector<Reply>{term.Answer(f, {})};
    });
    // Gives the number of matches for the same query that 0x0E pages through, so a client can tell
    // how many to fetch.
    t.SetHandler(0x0D, [](Terminal &term, const Frame &f) {
        if (f.body.size() < 13)
            return std::vector<Reply>{term.Answer(f, {}, 1)};
        Bytes body(3);
        PutBe(body.data(), static_cast<std::uint32_t>(Matching(term.state, f.body.data()).size()), 3);
        return std::vector<Reply>{term.Answer(f, body)};
    });
    t.SetHandler(0x0E, [](Terminal &term, const Frame &f) {
        if (f.body.size() < 17)
            return std::vector<Reply>{term.Answer(f, {}, 1)};
        const auto matches = Matching(term.state, f.body.data());
        // Bytes 13 to 15 give the first match wanted and byte 16 the limit. The search runs again
        // for each page.
        return std::vector<Reply>{term.Answer(f, Page(matches, GetBe(f.body.data() + 13, 3), f.body[16]))};
    });
}

} // namespace stlx::sim
