/*
 * Writes diagnostic lines to standard error, turns bytes and protocol frames into hex text, keeps
 * a numbered traffic log and reads the settings file. Diagnostics depend on a process-wide user
 * count or an environment variable, while the traffic log follows the flag passed with each write.
 * A frame goes through FrameDump, which blanks known secret bytes in a copy before HexDump formats
 * it. Each log object guards its file with its own mutex, but the line counter is shared.
 */
#include "devicelib/debug_log.h"

#include "devicelib/frame.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string_view>

namespace stlx {
namespace {

// A count instead of a flag, so one manager's switch-off leaves diagnostics on while another still
// needs them.
std::atomic<int> diagnosticsUsers{0};
bool EnvDebug()
{
    // Read once, on the first call: any value, even 0, turns diagnostics on, and a later change
    // goes unnoticed.
    static const bool on = std::getenv("STLX_SDK_DEBUG") != nullptr;
    return on;
}

// One line counter for the whole library, shared by every manager's traffic log.
std::atomic<int> trafficLine{0};
constexpr int kLinesPerFile = 500000;

std::string LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &tm);
    return text;
}

// Secret bytes of a frame: [first, first + count) of the body.
struct SecretRange {
    std::size_t first = 0;
    std::size_t count = 0;
};

// Offsets count from the start of the body, not of the frame, and a count of 0 means nothing to
// hide. A new command that carries a secret needs a case here, or its bytes appear in dumps.
SecretRange SecretsOf(std::uint8_t code, std::size_t bodyLen)
{
    switch (code) {
    case 0x04: return {12, 12}; // connection authentication: the password after the user name
    case 0x31: return {0, 3};   // basic configuration write: communication password
    case 0xB0: return {8, 3};   // basic configuration answer: communication password
    case 0x1D:
    case 0x9C: return {0, bodyLen}; // administrator card and password
    case 0x03: return {0, bodyLen}; // UDP set-up block (carries the communication password)
    default: return {};
    }
}

} // namespace

// Calls must come in pairs: after two switch-ons it takes two switch-offs to end diagnostics. A
// switch-off at zero is ignored.
void SetDiagnosticsEnabled(bool on)
{
    if (on)
        ++diagnosticsUsers;
    else if (diagnosticsUsers.load() > 0)
        --diagnosticsUsers;
}

bool DiagnosticsEnabled()
{
    return diagnosticsUsers.load() > 0 || EnvDebug();
}

void DebugLine(DbgLevel level, const char *func, int line, const char *fmt, ...)
{
    if (!DiagnosticsEnabled())
        return;
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    // Text beyond 2,047 characters is cut; the last byte of the buffer holds the terminating zero.
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    const char *name = level == DbgLevel::Info ? "DBG_INFO" : level == DbgLevel::Alarm ? "DBG_ALM" : "DBG_ERR";
    std::fprintf(stderr, "[%lld %s %s:%d] ------ %s\n", static_cast<long long>(std::time(nullptr)), name, func, line, text);
}

std::string HexDump(const std::uint8_t *bytes, std::size_t n)
{
    static const char digits[] = "0123456789abcdef";
    n = std::min<std::size_t>(n, 1000);
    std::string out = "\n";
    for (std::size_t k = 0; k < n; ++k) {
        out += digits[bytes[k] >> 4];
        out += digits[bytes[k] & 15];
        if ((k + 1) % 16 == 0)
            out += '\n';
        else if ((k + 1) % 4 == 0)
            out += ' ';
    }
    return out;
}

std::string FrameDump(const std::uint8_t *frame, std::size_t n)
{
    std::string copy(reinterpret_cast<const char *>(frame), n);
    if (n >= frame::kRequestFixed && static_cast<std::uint8_t>(copy[0]) == frame::kStartByte) {
        const std::uint8_t code = frame[5];
        // An answer has one more byte ahead of its body: the length sits at bytes 6 and 7 of a
        // request, but at 7 and 8 of an answer.
        const std::size_t head = frame::IsAnswerCode(code) ? 9 : 8;
        if (n >= head) {
            // The announced length is capped by the bytes at hand, which keeps the masking inside
            // the copy: a 20-byte request announcing 50 gives 12.
            const std::size_t bodyLen = std::min<std::size_t>(frame::BeToInt(frame + head - 2, 2), n - head);
            const SecretRange secret = SecretsOf(code, bodyLen);
            // The secret range can reach past a short body: a 0x04 request with 14 body bytes has
            // only bytes 12 and 13 blanked.
            for (std::size_t k = secret.first; k < secret.first + secret.count && k < bodyLen; ++k)
                copy[head + k] = 0;
            // Mark masked bytes visibly: zeros would look like an empty password.
            std::string text = HexDump(reinterpret_cast<const std::uint8_t *>(copy.data()), copy.size());
            if (secret.count && secret.first < bodyLen)
                text += " (secret bytes masked)";
            return text;
        }
    }
    return HexDump(reinterpret_cast<const std::uint8_t *>(copy.data()), copy.size());
}

void my_debug_msg(const std::uint8_t *frame, std::size_t n)
{
    // Tested before DebugLine tests it again, so that no dump is built while diagnostics are off.
    if (DiagnosticsEnabled())
        DebugLine(DbgLevel::Info, __func__, __LINE__, "%s", FrameDump(frame, n).c_str());
}

TrafficLog::~TrafficLog()
{
    Close();
}

void TrafficLog::Close()
{
    std::lock_guard lock(mutex_);
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

void TrafficLog::Write(bool enabled, const char *fmt, ...)
{
    std::lock_guard lock(mutex_);
    if (!enabled) {
        // Closed directly because Close() would lock mutex_ a second time on this thread, which
        // std::mutex does not allow.
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        return;
    }
    const std::string stamp = LocalTimeText();
    if (!file_) {
        file_ = std::fopen((stamp + "debuginfo.log").c_str(), "a");
        if (!file_)
            return; // tried again with the next line
        trafficLine = 0;
    }
    char text[201];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    const int line = ++trafficLine;
    std::fprintf(file_, "%08d    %s Info : %s\n", line, stamp.c_str(), text);
    // Flushed after every line, so that lines do not wait in the stdio buffer and get lost if the
    // host process dies.
    std::fflush(file_);
    if (line >= kLinesPerFile) {
        std::fclose(file_);
        file_ = nullptr; // the next line opens a file named by its own time
    }
}

SdkConfig ReadSdkConfig(const char *path)
{
    SdkConfig config;
    std::ifstream in(path);
    if (!in)
        return config;
    // Profile-file rules: sections and keys case-insensitive, a line splits at its first '=',
    // values trimmed, an integer read as far as it parses (default 0 when nothing does).
    auto lower = [](std::string s) {
        for (auto &c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto trim = [](std::string_view s) {
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
            s.remove_prefix(1);
        while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
            s.remove_suffix(1);
        return std::string(s);
    };
    std::string section, line;
    bool seen[4] = {};
    while (std::getline(in, line)) {
        const std::string t = trim(line);
        if (t.empty() || t[0] == ';')
            continue;
        if (t.front() == '[') {
            const auto close = t.find(']');
            // For "[LogFile]" the bracket is found at 8 and 7 characters are taken; without a
            // closing bracket the rest of the line is the name.
            section = lower(trim(std::string_view(t).substr(1, close == std::string::npos ? std::string::npos : close - 1)));
            continue;
        }
        const auto eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = lower(trim(std::string_view(t).substr(0, eq)));
        const std::string value = trim(std::string_view(t).substr(eq + 1));
        const int number = static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
        struct Entry {
            const char *name;
            int *target;
        };
        const Entry entries[] = {{"debug", &config.Debug},
                                 {"logfile", &config.LogFile},
                                 {"setrecordflag", &config.SetRecordFlag},
                                 {"setautodownload", &config.SetAutoDownload}};
        // Section and key must both carry the setting's name: "Debug=1" counts under [Debug] but
        // not under [LogFile].
        for (int k = 0; k < 4; ++k)
            if (!seen[k] && section == entries[k].name && key == entries[k].name) {
                *entries[k].target = number; // the first entry of a key counts, as with profile files
                seen[k] = true;
            }
    }
    return config;
}

} // namespace stlx
