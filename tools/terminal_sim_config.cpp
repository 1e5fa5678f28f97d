// The simulator's configuration commands: a write stores its block, a read answers the stored
// block (or a recognisable default of the family's size). Families with their own layout
// (clock, machine number, door-access groups) have handlers of their own.
#include "tools/terminal_sim.h"

#include <memory>

namespace stlx::sim {
namespace {

struct Family
{
    std::uint8_t read;  // 0: write only
    std::uint8_t write; // 0: read only
    std::size_t size;   // answer body of a read
};

const Family kFamilies[] = {
    {0x0A, 0x0B, 104}, {0x1A, 0x1B, 16},  {0x1C, 0x1D, 16},  {0x24, 0x25, 16}, {0x32, 0x33, 15}, {0x34, 0x35, 15},
    {0x3A, 0x3B, 27},  {0x4A, 0x4B, 20},  {0x50, 0x51, 28},  {0x54, 0x55, 92}, {0x61, 0x62, 96}, {0x70, 0x71, 161},
    {0x7A, 0x7B, 320}, {0x6E, 0x6F, 128}, {0x16, 0x17, 108}, {0x20, 0x21, 31}, {0x68, 0x69, 44}, {0x7E, 0, 4},
    {0x2F, 0, 8},      {0, 0x31, 0},      {0, 0x3D, 0},      {0, 0x4D, 0},     {0, 0x4F, 0},     {0, 0x5E, 0},
    {0, 0x63, 0},      {0, 0x2E, 0},
};

} // namespace

void RegisterConfigHandlers(Terminal &t)
{
    auto stored = std::make_shared<std::map<std::uint8_t, Bytes>>();
    for (const auto &fam : kFamilies) {
        if (fam.write)
            t.SetHandler(fam.write, [stored](Terminal &term, const Frame &f) {
                (*stored)[f.code] = f.body;
                return std::vector<Reply>{term.Answer(f, {})};
            });
        if (fam.read)
            t.SetHandler(fam.read, [stored, fam](Terminal &term, const Frame &f) {
                const auto it = fam.write ? stored->find(fam.write) : stored->end();
                Bytes body;
                if (it != stored->end() && it->second.size() >= fam.size)
                    body.assign(it->second.begin(), it->second.begin() + static_cast<long>(fam.size));
                else
                    for (std::size_t k = 0; k < fam.size; ++k)
                        body.push_back(static_cast<std::uint8_t>(fam.read + k));
                return std::vector<Reply>{term.Answer(f, body)};
            });
    }
    // Clock: year - 2000, month, day, hour, minute, second.
    auto clock = std::make_shared<Bytes>(Bytes{0x18, 0x02, 0x1D, 0x17, 0x3B, 0x3B});
    t.SetHandler(0x38, [clock](Terminal &term, const Frame &f) { return std::vector<Reply>{term.Answer(f, *clock)}; });
    t.SetHandler(0x39, [clock](Terminal &term, const Frame &f) {
        if (f.body.size() != 6)
            return std::vector<Reply>{term.Answer(f, {}, 1)};
        *clock = f.body;
        return std::vector<Reply>{term.Answer(f, {})};
    });
    // Machine number, in both command sets; the answer to a change carries the new id.
    for (std::uint8_t get : {0x46, 0x74})
        t.SetHandler(get, [](Terminal &term, const Frame &f) {
            Bytes body(4);
            PutBe(body.data(), term.state.machineId, 4);
            return std::vector<Reply>{term.Answer(f, body)};
        });
    for (std::uint8_t set : {0x47, 0x75})
        t.SetHandler(set, [](Terminal &term, const Frame &f) {
            if (f.body.size() != 4)
                return std::vector<Reply>{term.Answer(f, {}, 1)};
            term.state.machineId = GetBe(f.body.data(), 4);
            return std::vector<Reply>{term.Answer(f, {})};
        });
    // Door-access groups: by index a 4-byte group, by key an 8-byte one; writes of 5 or 8 bytes.
    t.SetHandler(0x52, [](Terminal &term, const Frame &f) {
        Bytes body(f.body.size() == 3 ? 8 : 4, 0);
        body[0] = f.body.empty() ? 0 : f.body.back();
        return std::vector<Reply>{term.Answer(f, body)};
    });
    t.SetHandler(0x53, [](Terminal &term, const Frame &f) {
        if (f.body.size() == 8)
            return std::vector<Reply>{term.Answer(f, Bytes(f.body.begin(), f.body.begin() + 3))};
        return std::vector<Reply>{term.Answer(f, {}, f.body.size() == 5 ? 0 : 1)};
    });
}

} // namespace stlx::sim
