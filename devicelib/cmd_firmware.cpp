// Firmware commands: the terminal's firmware state and the upload of a firmware file in pieces.
// The upload is one exchange: each acknowledged piece sends the next from the answer's parser.
#include "devicelib/commands.h"

#include <cstring>

namespace stlx {
namespace {

constexpr std::size_t kPieceBytes = 32768;
// The export's block ahead of the file data: value, file name (12), size, progress.
constexpr std::size_t kUploadHead = 32;
constexpr std::size_t kNameOffset = 4;
constexpr std::size_t kSizeOffset = 16;

enum UploadField { BytesSent = 0, PiecesSent = 1 };

std::int32_t FileSize(const PendingState &s)
{
    std::int32_t size = 0;
    std::memcpy(&size, s.data.data() + kSizeOffset, 4);
    return size;
}

// Sends the piece at the current offset: flag 2 when the rest fits, else 1 for the first piece and
// 0 for the others; then the caller's 24-bit value and the file name.
int SendPiece(STLX_MNG_STRU *m, STLX_DEV_STRU *d, PendingState &s)
{
    const std::size_t size = static_cast<std::size_t>(FileSize(s));
    const std::size_t sent = static_cast<std::size_t>(s.value[BytesSent]);
    const std::size_t rest = size - sent;
    const std::size_t piece = std::min(rest, kPieceBytes);
    std::vector<std::uint8_t> body(16 + piece);
    body[0] = rest <= kPieceBytes ? 2 : (s.value[PiecesSent] == 0 ? 1 : 0);
    std::int32_t value = 0;
    std::memcpy(&value, s.data.data(), 4);
    frame::PutBe(body.data() + 1, static_cast<std::uint32_t>(value), 3);
    std::memcpy(body.data() + 4, s.data.data() + kNameOffset, 12);
    std::memcpy(body.data() + 16, s.data.data() + kUploadHead + sent, piece);
    const int n = SendRequest(m, d, Slot::FirmwareUpload, 0x10, body.data(), body.size());
    if (n < 0)
        return -1; // the upload has ended with its state
    s.value[BytesSent] += static_cast<std::int32_t>(piece);
    ++s.value[PiecesSent];
    return n;
}

} // namespace

// ---- firmware state (0x11 / 0x91) ----

int stlx_start_uploadfile_status_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &)
{
    if (d->State(Slot::FirmwareStatus) || !NewState(d, Slot::FirmwareStatus, m->currentTick))
        return -1;
    return SendRequest(m, d, Slot::FirmwareStatus, 0x11, nullptr, 0);
}

int stlx_parse_uploadfile_status_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    if (!TakeAnswerState(m, idx, f, Slot::FirmwareStatus, d))
        return -1;
    FreeState(d, Slot::FirmwareStatus);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    std::int32_t state[2] = {};
    for (std::size_t k = 0; k < 2 && k < f.body.size(); ++k)
        state[k] = f.body[k];
    PostCommon(m, d, STLX_RES_UPLOADFILE_STATUS, ResultOf(f), reinterpret_cast<const std::uint8_t *>(state), sizeof state,
               sizeof(STLX_RET_UPLOADFILE_STATUS_STRU));
    return 0;
}

// ---- firmware upload (0x10 / 0x90) ----

int stlx_start_uploadfile_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    std::int32_t size = 0;
    if (cmd.body.size() > kUploadHead)
        std::memcpy(&size, cmd.body.data() + kSizeOffset, 4);
    if (size <= 0 || static_cast<std::size_t>(size) != cmd.body.size() - kUploadHead) {
        STLX_ALM("%s param is err ...", d->description);
        return kBuilderDrop;
    }
    if (d->State(Slot::FirmwareUpload))
        return -1;
    PendingState *s = NewState(d, Slot::FirmwareUpload, m->currentTick);
    if (!s)
        return -1;
    try {
        s->data = cmd.body; // the upload owns its copy of the file until it ends
    } catch (const std::bad_alloc &) {
        STLX_ERR("%s malloc err ...", d->description);
        FreeState(d, Slot::FirmwareUpload);
        return -1;
    }
    return SendPiece(m, d, *s);
}

int stlx_parse_uploadfile_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::FirmwareUpload, d);
    if (!s)
        return -1;
    const std::int32_t progress[2] = {FileSize(*s), s->value[BytesSent]};
    PostCommon(m, d, STLX_RES_UPLOADFILE, ResultOf(f), reinterpret_cast<const std::uint8_t *>(progress), sizeof progress,
               sizeof(STLX_RET_UPLOADFILE_STRU));
    if (f.result != 0) {
        STLX_ALM("%s result:%02x", d->description, f.result);
        FreeState(d, Slot::FirmwareUpload);
    } else if (progress[1] < progress[0]) {
        SendPiece(m, d, *s); // a piece that cannot be sent ends the upload: nothing would answer it
    } else {
        FreeState(d, Slot::FirmwareUpload);
    }
    return 0;
}

} // namespace stlx
