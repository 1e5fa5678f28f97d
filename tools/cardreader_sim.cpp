/*
 * Plays the card reader in memory. A write needs the whole chain before it: dc_init opens the
 * reader, dc_load_key_hex stores a key for a sector, dc_authentication compares it with the key in
 * that sector's trailer block, and dc_write_hex then accepts blocks of that one sector. Each dc_
 * call enters the journal before its checks, so refused calls are recorded too.
 */
#include "tools/cardreader_sim.h"

#include <cctype>
#include <cstring>

namespace stlx::sim {

namespace {

constexpr int Refused = 1;

// Exactly n hex digits followed by the end of the text.
bool HexOf(const char *text, std::size_t n, std::uint8_t *out)
{
    // The length is settled first, so the loop can read digits in pairs; n must be even. On a bad
    // digit the pairs before it are already in out, so callers use out only after true.
    if (!text || std::strlen(text) != n)
        return false;
    for (std::size_t k = 0; k < n; k += 2) {
        // Checking both characters keeps std::stoi from throwing or from accepting a sign or a
        // space. The cast is needed because isxdigit is undefined for negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(text[k])) || !std::isxdigit(static_cast<unsigned char>(text[k + 1])))
            return false;
        out[k / 2] = static_cast<std::uint8_t>(std::stoi(std::string(text + k, 2), nullptr, 16));
    }
    return true;
}

std::string Upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

CardReaderSimulator::CardReaderSimulator()
{
    // A card as it leaves the factory: the transport key in every sector.
    SetCardKey("FFFFFFFFFFFF");
    // Lowest byte first: serial 0x44332211 puts 11 22 33 44 at the start of block 0.
    for (int k = 0; k < 4; ++k)
        card[0][static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(serial >> (8 * k));
}

void CardReaderSimulator::SetCardKey(const std::string &hex12)
{
    std::uint8_t key[6] = {};
    // A malformed key leaves the card's present keys as they are.
    if (!HexOf(hex12.c_str(), 12, key))
        return;
    for (int sector = 0; sector < Blocks / 4; ++sector) {
        // The trailer is the sector's fourth block: block 3 for sector 0, block 63 for sector 15.
        // The key fills its first and last six bytes; authentication compares the first six.
        auto &trailer = card[static_cast<std::size_t>(sector * 4 + 3)];
        std::memcpy(trailer.data(), key, 6);
        const std::uint8_t access[4] = {0xFF, 0x07, 0x80, 0x69};
        std::memcpy(trailer.data() + 6, access, 4);
        std::memcpy(trailer.data() + 10, key, 6);
    }
}

bool CardReaderSimulator::usable(std::int32_t handle) const
{
    return readerOpen && handle == Handle;
}

std::int32_t CardReaderSimulator::dc_init(int port, long baud)
{
    journal.push_back("dc_init " + std::to_string(port) + " " + std::to_string(baud));
    if (!attached)
        return -1;
    readerOpen = true;
    m_authenticatedSector.reset();
    return Handle;
}

int CardReaderSimulator::dc_config_card(std::int32_t handle, int cardType)
{
    journal.push_back("dc_config_card " + std::to_string(cardType));
    return usable(handle) && !failConfig && cardType == 0x41 ? 0 : Refused;
}

int CardReaderSimulator::dc_card(std::int32_t handle, int mode, std::uint32_t *serialOut)
{
    journal.push_back("dc_card " + std::to_string(mode));
    if (!usable(handle) || !cardPresent || !serialOut)
        return Refused;
    *serialOut = serial;
    return 0;
}

int CardReaderSimulator::dc_load_key_hex(std::int32_t handle, int mode, int sector, const char *key)
{
    // The key itself is not journaled; what was loaded shows in whether authentication passes.
    journal.push_back("dc_load_key_hex " + std::to_string(mode) + " " + std::to_string(sector));
    std::uint8_t bytes[6];
    if (!usable(handle) || sector < 0 || sector >= Blocks / 4 || !HexOf(key, 12, bytes))
        return Refused;
    m_loadedKeys[static_cast<std::size_t>(sector)] = Upper(key);
    return 0;
}

int CardReaderSimulator::dc_authentication(std::int32_t handle, int mode, int sector)
{
    journal.push_back("dc_authentication " + std::to_string(mode) + " " + std::to_string(sector));
    // Dropped before the checks, so a failed attempt also ends the access won for an earlier
    // sector.
    m_authenticatedSector.reset();
    if (!usable(handle) || !cardPresent || sector < 0 || sector >= Blocks / 4)
        return Refused;
    std::uint8_t loaded[6];
    const std::string &key = m_loadedKeys[static_cast<std::size_t>(sector)];
    // A sector for which no key was loaded holds an empty text, which HexOf refuses.
    if (!HexOf(key.c_str(), 12, loaded) || std::memcmp(loaded, card[static_cast<std::size_t>(sector * 4 + 3)].data(), 6) != 0)
        return Refused;
    m_authenticatedSector = sector;
    return 0;
}

int CardReaderSimulator::dc_write_hex(std::int32_t handle, int block, const char *data)
{
    journal.push_back("dc_write_hex " + std::to_string(block));
    std::uint8_t bytes[BlockBytes];
    // Block 5 needs sector 5 / 4 = 1 authenticated. An empty m_authenticatedSector differs from
    // every number and so refuses, while an empty failWriteAtBlock equals none and lets the write
    // through.
    if (!usable(handle) || !cardPresent || block <= 0 || block >= Blocks || m_authenticatedSector != block / 4
        || !HexOf(data, 2 * BlockBytes, bytes) || failWriteAtBlock == block)
        return Refused;
    std::memcpy(card[static_cast<std::size_t>(block)].data(), bytes, BlockBytes);
    ++blocksWritten;
    // The write that reaches the limit still succeeds: with a limit of 2, the second returns 0 and
    // the third is refused.
    if (removeAfterWrites && blocksWritten >= *removeAfterWrites)
        cardPresent = false;
    return 0;
}

void CardReaderSimulator::dc_beep(std::int32_t, int time)
{
    journal.push_back("dc_beep " + std::to_string(time));
    ++beeps;
}

void CardReaderSimulator::dc_reset(std::int32_t, int time)
{
    journal.push_back("dc_reset " + std::to_string(time));
}

void CardReaderSimulator::dc_exit(std::int32_t handle)
{
    journal.push_back("dc_exit");
    if (handle == Handle)
        readerOpen = false;
}

std::string CardReaderSimulator::BlockHex(int block) const
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    for (std::uint8_t b : card[static_cast<std::size_t>(block)]) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string CardReaderSimulator::DataHex(std::size_t digits) const
{
    std::string hex;
    // Each block gives 32 digits. For 100 digits, blocks 1, 2, 4 and 5 are joined to 128 and then
    // cut; asking for more than the card holds returns what there is.
    for (int block = 1; block < Blocks && hex.size() < digits; ++block)
        if (block % 4 != 3)
            hex += BlockHex(block);
    return hex.substr(0, digits);
}

} // namespace stlx::sim
