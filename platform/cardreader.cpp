/*
 * Binds the card reader's C functions at run time and offers them as a CardReaderLibrary.
 * LoadCardReaderLibrary opens the library file, hands it to a LoadedCardReader and has it look up
 * its functions with bind(). A caller gets either an object with each function found or null, so
 * the forwarding methods call their pointers without testing them.
 */
#include "platform/cardreader.h"

#include "platform/folderlibrary.h"

namespace {

using InitFn = std::int32_t (*)(short port, long baud);
using ConfigFn = short (*)(std::int32_t handle, unsigned char cardType);
using CardFn = short (*)(std::int32_t handle, unsigned char mode, std::uint32_t *serial);
using LoadKeyFn = short (*)(std::int32_t handle, unsigned char mode, short sector, const char *key);
using AuthFn = short (*)(std::int32_t handle, unsigned char mode, short sector);
using WriteFn = short (*)(std::int32_t handle, short block, const char *data);
using TimedFn = short (*)(std::int32_t handle, unsigned short time);
using ExitFn = short (*)(std::int32_t handle);

class LoadedCardReader : public CardReaderLibrary
{
public:
    explicit LoadedCardReader(std::unique_ptr<FolderLibrary> library) : m_library(std::move(library)) {}

    // Must succeed before any dc_ method is called, since the pointers are null until then. One
    // missing symbol makes the whole binding fail.
    bool bind()
    {
        m_init = sym<InitFn>("dc_init");
        m_config = sym<ConfigFn>("dc_config_card");
        m_card = sym<CardFn>("dc_card");
        m_loadKey = sym<LoadKeyFn>("dc_load_key_hex");
        m_auth = sym<AuthFn>("dc_authentication");
        m_write = sym<WriteFn>("dc_write_hex");
        m_beep = sym<TimedFn>("dc_beep");
        m_reset = sym<TimedFn>("dc_reset");
        m_exit = sym<ExitFn>("dc_exit");
        return m_init && m_config && m_card && m_loadKey && m_auth && m_write && m_beep && m_reset && m_exit;
    }

    // The interface takes plain ints; here and in the methods below they are narrowed to the
    // parameter types of the C functions, so larger values lose their high bits.
    std::int32_t dc_init(int port, long baud) override { return m_init(static_cast<short>(port), baud); }
    int dc_config_card(std::int32_t h, int cardType) override { return m_config(h, static_cast<unsigned char>(cardType)); }
    int dc_card(std::int32_t h, int mode, std::uint32_t *serial) override
    {
        return m_card(h, static_cast<unsigned char>(mode), serial);
    }
    int dc_load_key_hex(std::int32_t h, int mode, int sector, const char *key) override
    {
        return m_loadKey(h, static_cast<unsigned char>(mode), static_cast<short>(sector), key);
    }
    int dc_authentication(std::int32_t h, int mode, int sector) override
    {
        return m_auth(h, static_cast<unsigned char>(mode), static_cast<short>(sector));
    }
    int dc_write_hex(std::int32_t h, int block, const char *data) override { return m_write(h, static_cast<short>(block), data); }
    void dc_beep(std::int32_t h, int t) override { m_beep(h, static_cast<unsigned short>(t)); }
    void dc_reset(std::int32_t h, int t) override { m_reset(h, static_cast<unsigned short>(t)); }
    void dc_exit(std::int32_t h) override { m_exit(h); }

private:
    template <class F> F sym(const char *name) { return m_library->symbol<F>(name); }

    // Owned here because the function pointers below come from this library and are of use just as
    // long as it stays loaded.
    std::unique_ptr<FolderLibrary> m_library;
    InitFn m_init = nullptr;
    ConfigFn m_config = nullptr;
    CardFn m_card = nullptr;
    LoadKeyFn m_loadKey = nullptr;
    AuthFn m_auth = nullptr;
    WriteFn m_write = nullptr;
    TimedFn m_beep = nullptr, m_reset = nullptr;
    ExitFn m_exit = nullptr;
};

} // namespace

std::unique_ptr<CardReaderLibrary> LoadCardReaderLibrary(const QString &folder)
{
    auto file = FolderLibrary::Open(folder, CardReaderLibraryFile);
    if (!file)
        return nullptr;
    auto library = std::make_unique<LoadedCardReader>(std::move(file));
    // On failure the half-bound reader is destroyed on return, and the FolderLibrary it owns goes
    // with it.
    if (!library->bind())
        return nullptr;
    return library;
}
