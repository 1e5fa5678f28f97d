#pragma once
// Terminal simulator: speaks the terminal side of the frame protocol over TCP, for the device
// library's tests, its benchmark and for trying the library by hand. One SimHost runs any number
// of simulated terminals on one thread. Each command is one handler (code -> answers), so a new
// command family only registers its handlers (see RegisterRecordHandlers and friends).
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace stlx::frame {
struct FrameView;
}

namespace stlx::sim {

using Bytes = std::vector<std::uint8_t>;

struct Frame
{
    std::uint32_t id = 0;
    std::uint8_t code = 0;
    std::uint8_t result = 0;
    Bytes body;
    Bytes raw;             // the whole frame as it arrived
    std::int64_t atMs = 0; // arrival, milliseconds of the host's steady clock
};

struct Reply
{
    std::uint8_t code = 0;   // answer code (request + 0x80, or a pushed code such as 0xDF)
    std::uint8_t result = 0; // 0 done, other = refused
    Bytes body;
    std::optional<std::uint32_t> id; // default: the terminal's machine id
};

using Record14 = std::array<std::uint8_t, 14>;

// Persons, templates, faces and the extended-command tables that a simulated terminal holds.
struct PersonState
{
    std::size_t recordSize = 40;                                       // wire size of one person (family 4 by default)
    std::vector<Bytes> persons;                                        // in the terminal's wire layout, the 5-byte id first
    std::set<std::uint64_t> rejected;                                  // ids an upload refuses (their mask bit stays clear)
    std::map<std::pair<std::uint64_t, std::uint8_t>, Bytes> templates; // (id, finger) -> template
    Bytes enrolTemplate;                                               // what an online enrolment scans
    std::map<std::uint64_t, Bytes> faces;                              // by the 6-byte key
    std::size_t facePacket = 4000;                                     // face-template bytes per download packet
    std::vector<Bytes> tRecords;                                       // 18-byte T-records; the last newTRecords are new
    std::size_t newTRecords = 0;
    std::map<std::uint8_t, std::vector<Bytes>> tables; // KVX tables, records of kvxRecordSize bytes
    std::size_t kvxRecordSize = 4;
    std::string verification = "{\"DVT\":3,\"VTL\":[1,2,4]}";
    std::uint8_t verificationVersion = 1;
    std::string jsonAnswer = "{\"ok\":1}";
    std::vector<std::pair<Bytes, Bytes>> throughPhotos; // 22-byte entry (record id first), photo
};

// Messages, photos, firmware pieces and log entries that a simulated terminal holds.
struct StoredPhoto
{
    Bytes head; // as the heads command lists it (9, 16 or 32 bytes)
    Bytes key;  // as the download and delete commands name it (9 or 32 bytes)
    Bytes picture;
};

struct BlockState
{
    std::map<std::uint8_t, Bytes> messages; // by number, in the terminal's byte order
    std::size_t messageHeadBytes = 11;      // bytes of each message that the heads command lists
    std::vector<StoredPhoto> photos;
    std::uint8_t photoRecordType = 0; // count answer of one-byte picture terminals
    std::size_t pictureChunk = 4096;  // picture bytes per piece
    std::size_t headCursor = 0, pictureOffset = 0;
    std::vector<std::array<std::uint8_t, 13>> logEntries;
    std::uint8_t logValue = 0; // answer of log operation 4
    Bytes firmware;            // the pieces put together
    std::uint8_t firmwareState[2] = {};
};

// What the simulated terminal holds.
struct TerminalState
{
    std::uint32_t machineId = 1;
    std::string model = "J8QEX";      // at most 8 characters on the wire
    std::string version = "03.10.01"; // below 04: no version-4 promotion of the record family
    std::uint32_t password = 0;       // communication password of the basic configuration
    std::uint8_t passwordDigits = 0;
    std::uint8_t settings[5] = {5, 3, 0, 0x11, 0}; // sleep, volume, language, date/time formats, byte 15
    std::uint8_t flagByte = 0;
    std::uint8_t protocolByte = 0;
    std::optional<std::uint32_t> capacity; // sent as bytes 18-21 of the basic configuration when set
    std::string authUser = "admin";        // authentication accepted when both match
    std::string authPassword;
    std::uint32_t users = 0, fingerprints = 0, passwords = 0, cards = 0;
    std::vector<Record14> records; // all records; the last newRecords of them are new
    std::size_t newRecords = 0;
    PersonState people;
    BlockState blocks;
};

class SimHost;

class Terminal
{
public:
    using Handler = std::function<std::vector<Reply>(Terminal &, const Frame &)>;

    TerminalState state;

    // Behaviour (set under the host lock).
    std::set<std::uint8_t> refuse;       // request codes answered with result 1 and an empty body
    std::set<std::uint8_t> silent;       // request codes never answered
    std::set<std::uint8_t> shortBody;    // request codes answered with half the body
    std::map<std::uint8_t, int> delayMs; // slow answers by request code
    std::size_t splitChunk = 0;          // write answers in pieces of this many bytes (0 = whole)
    int splitPauseMs = 3;
    Bytes junkBefore; // sent ahead of the next answer in the same write, once
    // A peer that stops reading once a request of this code arrives and from then on answers that
    // code every stallAnswerMs without reading anything: it acknowledges what it never took.
    std::optional<std::uint8_t> stallOnCode;
    int stallAnswerMs = 2;

    // Observations (read under the host lock). A benchmark of a long download turns keepReceived
    // off, so that the frames kept here do not count as the memory of the program it measures.
    bool keepReceived = true;
    std::vector<Frame> received;
    bool connected = false;
    bool closedByPeer = false;
    bool stalled = false;         // stopped reading (stallOnCode)
    std::size_t blindAnswers = 0; // answers sent since then

    void SetHandler(std::uint8_t requestCode, Handler handler) { handlers_[requestCode] = std::move(handler); }
    // Sends a frame of the terminal's own (pushed record, status), or raw bytes.
    void Push(const Reply &reply);
    void PushRaw(const Bytes &bytes);
    void Close(); // the terminal hangs up
    std::size_t CountReceived(std::uint8_t code) const;

    Bytes Encode(const Reply &reply) const;
    Reply Answer(const Frame &request, Bytes body, std::uint8_t result = 0) const;

private:
    friend class SimHost;
    void OnFrame(const Frame &f, std::int64_t nowMs);
    void Queue(Bytes bytes, std::int64_t dueMs);

    int fd_ = -1;
    int listenFd_ = -1;
    bool connecting_ = false;
    bool dialPending_ = false;
    bool greeted_ =
        false; // the library has sent something (tests may clear received) // waits for its turn to dial (see SimHost::kDialsInFlight)
    std::int64_t nextBlindAnswerMs_ = 0;
    std::string dialIp_;
    std::uint16_t dialPort_ = 0;
    Bytes in_;
    struct Pending
    {
        std::int64_t dueMs;
        Bytes bytes;
    };
    std::vector<Pending> out_;
    std::map<std::uint8_t, Handler> handlers_;
};

class SimHost
{
public:
    SimHost();
    ~SimHost();
    SimHost(const SimHost &) = delete;
    SimHost &operator=(const SimHost &) = delete;

    // A terminal that dials the library (the library in server mode).
    Terminal &AddConnecting(const std::string &ip, std::uint16_t port, TerminalState state = {});
    // A terminal that waits on a loopback port for the library to dial it (client mode); port out.
    Terminal &AddListening(std::uint16_t &port, TerminalState state = {});

    void Start();
    void Stop();

    std::mutex &Mutex() { return mutex_; }
    template <class F> auto Locked(F f)
    {
        std::lock_guard lock(mutex_);
        return f();
    }
    // Waits until pred (checked under the host lock) holds; false after timeoutMs.
    bool WaitFor(const std::function<bool()> &pred, int timeoutMs);

    static std::int64_t NowMs();
    std::size_t Size() const { return terminals_.size(); }
    Terminal &At(std::size_t k) { return *terminals_[k]; }

private:
    friend class Terminal;
    void Loop();
    void Serve(Terminal &t, short revents, std::int64_t now);
    static void Flush(Terminal &t, std::int64_t now);
    void Dial(Terminal &t);
    // Terminals dial a few at a time and count as arrived once the library has spoken to them: a
    // burst of thousands of SYNs would overflow the listen backlog, and with SYN cookies the
    // dropped ones would sit in a connection the library never accepted.
    static constexpr int kDialsInFlight = 120; // below the library's listen backlog of 128

    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::unique_ptr<Terminal>> terminals_;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// The default answers, by command family; every new Terminal gets them all.
void RegisterHandshakeHandlers(Terminal &t);
void RegisterBlockHandlers(Terminal &t); // messages, photos, firmware, log records
void RegisterRecordHandlers(Terminal &t);
void RegisterConfigHandlers(Terminal &t);
void RegisterPersonHandlers(Terminal &t); // persons, templates, enrolment, 0x6C, JSON

// Helpers for handlers and tests.
Frame FrameFrom(const frame::FrameView &view, std::int64_t atMs); // a copy of a frame cut from a stream
Record14 MakeRecord(std::uint64_t employeeId, std::uint32_t seconds, std::uint8_t verify = 1, std::uint8_t status = 0);
void PutBe(std::uint8_t *out, std::uint32_t value, std::size_t n);
std::uint32_t GetBe(const std::uint8_t *in, std::size_t n);
// A 5-byte big-endian employee id.
std::uint64_t IdOf(const std::uint8_t *id5);
void PutId(std::uint8_t *out, std::uint64_t id);

} // namespace stlx::sim
