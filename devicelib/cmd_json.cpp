// The JSON command 0x60 / 0xE0: the caller's text goes out behind the two bytes 0x02 0x01, and the
// terminal's answer text comes back as it stands (not terminated).
#include "devicelib/person_commands.h"

namespace stlx {

int stlx_start_cmd_json_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    if (d->State(Slot::Json))
        return -1; // tried again at the next run
    if (!NewState(d, Slot::Json, m->currentTick))
        return -1;
    std::vector<std::uint8_t> body{0x02, 0x01};
    body.insert(body.end(), cmd.body.begin(), cmd.body.end());
    return SendRequest(m, d, Slot::Json, 0x60, body.data(), body.size());
}

int stlx_parse_cmd_json_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    if (!TakeAnswerState(m, idx, f, Slot::Json, d))
        return -1;
    FreeState(d, Slot::Json);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    // A body without its two leading bytes carries no text: a refusal.
    const bool whole = f.body.size() >= 2;
    const std::size_t n = whole ? f.body.size() - 2 : 0;
    if (!PostCommon(m, d, STLX_RES_CMD_JSON, whole ? ResultOf(f) : -1, whole ? f.body.data() + 2 : nullptr, n, 8 + n))
        STLX_ERR("%s result:%02x,malloc err!", d->description, f.result);
    return 0;
}

} // namespace stlx
