#pragma once
// A simulated desktop card reader with a 1K contactless card (16 sectors of four 16-byte blocks; the
// last block of each sector holds its key), for the card commands' tests and for settings that
// select the simulator. Every call is journaled; failures are injected by field. The stand-in
// library libdcrf32.so (tools/dcrf32_sim.cpp) exports the same reader for the loader's tests.
#include "platform/cardreader.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stlx::sim {

class CardReaderSimulator : public CardReaderLibrary
{
public:
    static constexpr int Blocks = 64, BlockBytes = 16;
    static constexpr std::int32_t Handle = 0x2A;

    CardReaderSimulator();

    // The reader and the card.
    bool attached = true;
    bool cardPresent = true;
    std::uint32_t serial = 0x44332211; // as the library writes it into the caller's 32-bit variable
    bool failConfig = false;
    std::optional<int> failWriteAtBlock;  // the reader refuses to write this block
    std::optional<int> removeAfterWrites; // the card leaves the field after this many written blocks
    // Every sector's key, as 12 hex digits (stored in the trailer blocks).
    void SetCardKey(const std::string &hex12);

    // The calls.
    std::int32_t dc_init(int port, long baud) override;
    int dc_config_card(std::int32_t handle, int cardType) override;
    int dc_card(std::int32_t handle, int mode, std::uint32_t *serialOut) override;
    int dc_load_key_hex(std::int32_t handle, int mode, int sector, const char *key) override;
    int dc_authentication(std::int32_t handle, int mode, int sector) override;
    int dc_write_hex(std::int32_t handle, int block, const char *data) override;
    void dc_beep(std::int32_t handle, int time) override;
    void dc_reset(std::int32_t handle, int time) override;
    void dc_exit(std::int32_t handle) override;

    // Observations.
    std::vector<std::string> journal;
    bool readerOpen = false;
    int beeps = 0, blocksWritten = 0;
    std::array<std::array<std::uint8_t, BlockBytes>, Blocks> card{};

    // The card's data as the writer lays it out: the data blocks after block 0 (sector trailers left
    // out), in order, as upper-case hex; digits: how many to return.
    std::string DataHex(std::size_t digits) const;
    std::string BlockHex(int block) const;

private:
    bool usable(std::int32_t handle) const;
    std::array<std::string, Blocks / 4> m_loadedKeys;
    std::optional<int> m_authenticatedSector;
};

} // namespace stlx::sim
