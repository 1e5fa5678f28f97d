#pragma once
// The desktop contactless card reader, by the calls the card commands make. The vendor library is
// loaded at run time from the program folder under its Linux name libdcrf32.so; without it there is
// no reader (dc_init answers -1). Results as the library gives them: 0 is success.
#include <QString>
#include <cstdint>
#include <memory>

class CardReaderLibrary
{
public:
    virtual ~CardReaderLibrary() = default;

    // Reader handle; negative: no reader.
    virtual std::int32_t dc_init(int port, long baud) = 0;
    // cardType 0x41: type A cards.
    virtual int dc_config_card(std::int32_t handle, int cardType) = 0;
    // 0 when a card is present; its serial is written to *serial.
    virtual int dc_card(std::int32_t handle, int mode, std::uint32_t *serial) = 0;
    // key: 12 hex digits ended by a zero byte.
    virtual int dc_load_key_hex(std::int32_t handle, int mode, int sector, const char *key) = 0;
    virtual int dc_authentication(std::int32_t handle, int mode, int sector) = 0;
    // data: 32 hex digits ended by a zero byte.
    virtual int dc_write_hex(std::int32_t handle, int block, const char *data) = 0;
    virtual void dc_beep(std::int32_t handle, int tenthsOfMs) = 0;
    virtual void dc_reset(std::int32_t handle, int tenthsOfMs) = 0;
    virtual void dc_exit(std::int32_t handle) = 0;
};

inline constexpr const char *CardReaderLibraryFile = "libdcrf32.so";

// The library of the program folder (ending in "/"); null when the file is missing or lacks a call.
std::unique_ptr<CardReaderLibrary> LoadCardReaderLibrary(const QString &folder);
