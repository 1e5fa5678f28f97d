#pragma once
// Diagnostic lines, frame dumps and the traffic log of the device library, and its settings file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>

namespace stlx {

enum class DbgLevel { Info, Alarm, Error };

// Diagnostic lines go to standard error, and only while some manager runs with Debug = 1 (or
// STLX_SDK_DEBUG is set in the environment): a library must not write into its host's output.
void SetDiagnosticsEnabled(bool on);
bool DiagnosticsEnabled();
void DebugLine(DbgLevel level, const char *func, int line, const char *fmt, ...) __attribute__((format(printf, 4, 5)));

#define STLX_DBG(...) ::stlx::DebugLine(::stlx::DbgLevel::Info, __func__, __LINE__, __VA_ARGS__)
#define STLX_ALM(...) ::stlx::DebugLine(::stlx::DbgLevel::Alarm, __func__, __LINE__, __VA_ARGS__)
#define STLX_ERR(...) ::stlx::DebugLine(::stlx::DbgLevel::Error, __func__, __LINE__, __VA_ARGS__)

// Hex dump text of at most 1,000 bytes: a blank after every fourth byte, a line break after every sixteenth.
std::string HexDump(const std::uint8_t *bytes, std::size_t n);
// The same for a whole frame, with the secret bytes (passwords of the authentication and set-up
// frames, administrator card and password) replaced by "**".
std::string FrameDump(const std::uint8_t *frame, std::size_t n);
void my_debug_msg(const std::uint8_t *frame, std::size_t n);

// The traffic log: "<time>debuginfo.log" in the current folder, a new file after 500,000 lines.
class TrafficLog
{
public:
    ~TrafficLog();
    void Write(bool enabled, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
    void Close();

private:
    std::mutex mutex_;
    std::FILE *file_ = nullptr;
};

// The four settings of vantrel_sdk.ini in the current folder (each in a section of its own name).
struct SdkConfig {
    int Debug = 0;
    int LogFile = 0;
    int SetRecordFlag = 0;
    int SetAutoDownload = 0;
};
SdkConfig ReadSdkConfig(const char *path = "vantrel_sdk.ini");

} // namespace stlx
