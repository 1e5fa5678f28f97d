#pragma once
// The USB fingerprint scanner as the enrolment uses it. Two vendor libraries drive the scanners in
// the field: the first (ten calls, with light and close) and the TX57+ one (seven calls: no close,
// no light, shorter match argument lists). Each is loaded at run time from the program folder; a
// library that is missing or lacks a call is simply "no scanner".
//
// Linux names of the two libraries: libOrvScanner.so and libOrvScanner_TX57+.so.
#include <QString>
#include <cstdint>
#include <memory>

// Sizes the libraries work with.
inline constexpr int ScannerImageBytes = 98840; // the image buffer; the picture is its first 256 x 280 bytes
inline constexpr int ScannerImageWidth = 256;
inline constexpr int ScannerImageHeight = 280;
inline constexpr int ScannerTemplateBytes = 256; // one press template

enum class ScannerVariant { First, Second };

// One scanner library, by the calls the enrolment makes. Results as the library gives them.
class FingerScannerLibrary
{
public:
    virtual ~FingerScannerLibrary() = default;
    virtual ScannerVariant variant() const = 0;

    // Number of attached scanners; 0 or less: none.
    virtual int FindDevice() = 0;
    // -1: the scanner could not be opened.
    virtual int OpenDevice(int index) = 0;
    // The first library only; the second has no such calls and ignores them.
    virtual void CloseDevice(int index) = 0;
    virtual void OpenLED(int index) = 0;
    virtual void CloseLED(int index) = 0;
    // Takes an image into image (ScannerImageBytes); false when no finger is on the scanner.
    virtual bool GetImage(int index, std::uint8_t *image) = 0;
    // Makes a 256-byte template of an image; 0 when one was made.
    virtual int Process(std::uint8_t *image, std::uint8_t *templ) = 0;
    // 0 when both templates are of the same finger.
    virtual int Match(const std::uint8_t *a, const std::uint8_t *b) = 0;
    // Index of the template of slotArray (count slots of 256 bytes, one contiguous array) that matches
    // templ; negative: none.
    virtual int MatchN(const std::uint8_t *templ, const std::uint8_t *slotArray, int count) = 0;
};

// Where the enrolment gets the two libraries from. A library is asked for at every scanner open, so
// one that appears later (installed while the program runs) is found then.
class ScannerLibraries
{
public:
    virtual ~ScannerLibraries() = default;
    // The library of a variant; null while it is not there.
    virtual FingerScannerLibrary *library(ScannerVariant variant) = 0;
};

inline constexpr const char *FirstScannerLibraryFile = "libOrvScanner.so";
inline constexpr const char *SecondScannerLibraryFile = "libOrvScanner_TX57+.so";

// Loads one variant from a folder (ending in "/"); null when the file is missing or lacks a call.
std::unique_ptr<FingerScannerLibrary> LoadScannerLibrary(const QString &folder, ScannerVariant variant);

// The libraries of the program folder, each loaded once it is found and kept for the run.
class ProgramFolderScanners : public ScannerLibraries
{
public:
    explicit ProgramFolderScanners(QString folder);
    ~ProgramFolderScanners() override;
    FingerScannerLibrary *library(ScannerVariant variant) override;

private:
    QString m_folder;
    std::unique_ptr<FingerScannerLibrary> m_first, m_second;
};
