// Stand-in for the card-reader library libdcrf32.so, for the loader's tests: the library's calls
// over one simulated reader with its card (tools/cardreader_sim.h). Dcrf32Sim_Reader hands a test
// that simulator, built from the same source, to script it and read its card and journal.
#include "tools/cardreader_sim.h"

#define DC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
stlx::sim::CardReaderSimulator &Reader()
{
    static stlx::sim::CardReaderSimulator reader;
    return reader;
}
} // namespace

DC_EXPORT std::int32_t dc_init(short port, long baud)
{
    return Reader().dc_init(port, baud);
}

DC_EXPORT short dc_config_card(std::int32_t handle, unsigned char cardType)
{
    return static_cast<short>(Reader().dc_config_card(handle, cardType));
}

DC_EXPORT short dc_card(std::int32_t handle, unsigned char mode, std::uint32_t *serial)
{
    return static_cast<short>(Reader().dc_card(handle, mode, serial));
}

DC_EXPORT short dc_load_key_hex(std::int32_t handle, unsigned char mode, short sector, const char *key)
{
    return static_cast<short>(Reader().dc_load_key_hex(handle, mode, sector, key));
}

DC_EXPORT short dc_authentication(std::int32_t handle, unsigned char mode, short sector)
{
    return static_cast<short>(Reader().dc_authentication(handle, mode, sector));
}

DC_EXPORT short dc_write_hex(std::int32_t handle, short block, const char *data)
{
    return static_cast<short>(Reader().dc_write_hex(handle, block, data));
}

DC_EXPORT short dc_beep(std::int32_t handle, unsigned short time)
{
    Reader().dc_beep(handle, time);
    return 0;
}

DC_EXPORT short dc_reset(std::int32_t handle, unsigned short time)
{
    Reader().dc_reset(handle, time);
    return 0;
}

DC_EXPORT short dc_exit(std::int32_t handle)
{
    Reader().dc_exit(handle);
    return 0;
}

DC_EXPORT void *Dcrf32Sim_Reader()
{
    return &Reader();
}
