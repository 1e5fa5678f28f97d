/*
 * Loads one of two scanner libraries at run time and puts both behind the same
 * FingerScannerLibrary calls. LoadScannerLibrary opens the file, wraps it in a LoadedScanner and
 * hands it out only after bind() has found the exports that variant needs. The variant picks the
 * file name, the set of exports and the argument lists, so these must stay in step.
 * ProgramFolderScanners keeps a library once loaded and tries again at the next request while
 * there is none.
 */
#include "platform/fingerscanner.h"

#include "platform/folderlibrary.h"

#include <array>
#include <vector>

namespace {

// The calls as the libraries export them (16-bit results, 16-bit scanner index).
using FindFn = short (*)(unsigned char *buffer2048);
using OpenFn = short (*)(short index, void *window);
using IndexFn = short (*)(short index);
using GetImageFn = short (*)(short index, unsigned char *image, short *fingerFlag);
using ProcessFn = short (*)(unsigned char *image, unsigned char *templ, unsigned char *work, int, int, short);
using MatchFn = short (*)(unsigned char *a, unsigned char *b, int, int);
using MatchNFn = short (*)(unsigned char *templ, unsigned char *slotArray, int count, int, int);
using Match2Fn = short (*)(unsigned char *a, unsigned char *b, int);
using MatchN2Fn = short (*)(unsigned char *templ, unsigned char *slotArray, short count, int);

// The constants the program hands the libraries.
constexpr int ProcessArgA = 1, ProcessArgB = 1;
constexpr short ProcessArgC = 94;
constexpr int MatchLevel = 9, MatchRange = 30;
constexpr int WorkBytes = 98841;

// Usable only after bind() has returned true: FindDevice, OpenDevice, GetImage and Process call
// their pointers without a null check.
class LoadedScanner : public FingerScannerLibrary
{
public:
    LoadedScanner(std::unique_ptr<FolderLibrary> library, ScannerVariant variant)
        : m_library(std::move(library)), m_variant(variant), m_work(WorkBytes)
    {
    }

    bool bind()
    {
        const bool first = m_variant == ScannerVariant::First;
        m_find = sym<FindFn>("OrvFindDevice");
        m_open = sym<OpenFn>("OrvOpenDevice");
        m_getImage = sym<GetImageFn>("OrvGetImage");
        m_process = sym<ProcessFn>("OrvProcess");
        bool ok = m_find && m_open && m_getImage && m_process;
        if (first) {
            m_close = sym<IndexFn>("OrvCloseDevice");
            m_openLed = sym<IndexFn>("OrvOpenLED");
            m_closeLed = sym<IndexFn>("OrvCloseLED");
            m_match = sym<MatchFn>("OrvMatch");
            m_matchN = sym<MatchNFn>("OrvMatchN");
            ok = ok && m_close && m_openLed && m_closeLed && m_match && m_matchN;
        } else {
            // Both variants look up OrvMatch and OrvMatchN by the same names but call them with
            // different argument lists. The lookup cannot check a signature, so each variant has
            // its own pointer types, and a mix-up would pass the wrong arguments.
            m_match2 = sym<Match2Fn>("OrvMatch");
            m_matchN2 = sym<MatchN2Fn>("OrvMatchN");
            ok = ok && m_match2 && m_matchN2;
        }
        return ok;
    }

    ScannerVariant variant() const override { return m_variant; }

    int FindDevice() override
    {
        std::array<unsigned char, 2048> buffer{};
        return m_find(buffer.data());
    }
    int OpenDevice(int index) override { return m_open(static_cast<short>(index), nullptr); }
    void CloseDevice(int index) override
    {
        // Null for the second variant, whose branch of bind() does not look this export up, so the
        // call does nothing there.
        if (m_close)
            m_close(static_cast<short>(index));
    }
    void OpenLED(int index) override
    {
        if (m_openLed)
            m_openLed(static_cast<short>(index));
    }
    void CloseLED(int index) override
    {
        if (m_closeLed)
            m_closeLed(static_cast<short>(index));
    }
    bool GetImage(int index, std::uint8_t *image) override
    {
        // Starts at 0, so a call that leaves the flag untouched counts as no finger.
        short flag = 0;
        m_getImage(static_cast<short>(index), image, &flag);
        return flag != 0;
    }
    int Process(std::uint8_t *image, std::uint8_t *templ) override
    {
        // m_work is shared by every Process call on this object, so two of them must not run at
        // the same time.
        return m_process(image, templ, m_work.data(), ProcessArgA, ProcessArgB, ProcessArgC);
    }
    int Match(const std::uint8_t *a, const std::uint8_t *b) override
    {
        // The libraries take writable buffers; they get copies.
        std::array<std::uint8_t, ScannerTemplateBytes> x{}, y{};
        std::copy(a, a + ScannerTemplateBytes, x.begin());
        std::copy(b, b + ScannerTemplateBytes, y.begin());
        // A successful bind() sets exactly one of the two pointers, so the null test also tells
        // the variant.
        return m_match ? m_match(x.data(), y.data(), MatchLevel, MatchRange) : m_match2(x.data(), y.data(), MatchLevel);
    }
    int MatchN(const std::uint8_t *templ, const std::uint8_t *templates, int count) override
    {
        // Only the single template is copied. templates must hold count * 256 readable bytes, for
        // example 2560 for 10 slots.
        std::array<std::uint8_t, ScannerTemplateBytes> t{};
        std::copy(templ, templ + ScannerTemplateBytes, t.begin());
        // The whole slot array goes to the library as it lies; it only reads it.
        auto *slotArray = const_cast<std::uint8_t *>(templates);
        return m_matchN ? m_matchN(t.data(), slotArray, count, MatchLevel, MatchRange)
                        : m_matchN2(t.data(), slotArray, static_cast<short>(count), MatchLevel);
    }

private:
    template <class F> F sym(const char *name) { return m_library->symbol<F>(name); }

    // Keeps the library loaded; the function pointers below lead into it and are valid only as
    // long as it lives.
    std::unique_ptr<FolderLibrary> m_library;
    ScannerVariant m_variant;
    std::vector<unsigned char> m_work;
    FindFn m_find = nullptr;
    OpenFn m_open = nullptr;
    IndexFn m_close = nullptr, m_openLed = nullptr, m_closeLed = nullptr;
    GetImageFn m_getImage = nullptr;
    ProcessFn m_process = nullptr;
    MatchFn m_match = nullptr;
    MatchNFn m_matchN = nullptr;
    Match2Fn m_match2 = nullptr;
    MatchN2Fn m_matchN2 = nullptr;
};

} // namespace

std::unique_ptr<FingerScannerLibrary> LoadScannerLibrary(const QString &folder, ScannerVariant variant)
{
    auto file =
        FolderLibrary::Open(folder, variant == ScannerVariant::First ? FirstScannerLibraryFile : SecondScannerLibraryFile);
    if (!file)
        return nullptr;
    auto library = std::make_unique<LoadedScanner>(std::move(file), variant);
    // On failure the wrapper is destroyed on return, and with it the FolderLibrary, which unloads
    // the file.
    if (!library->bind())
        return nullptr;
    return library;
}

ProgramFolderScanners::ProgramFolderScanners(QString folder) : m_folder(std::move(folder))
{
}
ProgramFolderScanners::~ProgramFolderScanners() = default;

FingerScannerLibrary *ProgramFolderScanners::library(ScannerVariant variant)
{
    auto &slot = variant == ScannerVariant::First ? m_first : m_second;
    // A failed load leaves the slot null, so the next request tries the file again. The pointer
    // returned below stays owned by this object.
    if (!slot)
        slot = LoadScannerLibrary(m_folder, variant);
    return slot.get();
}
