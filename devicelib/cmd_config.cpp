// Configuration commands that the connect handshake needs: the connection authentication and the
// basic-configuration answer, which is also the terminal's online event.
#include "devicelib/commands.h"

#include <cstdlib>
#include <cstring>

namespace stlx {

// ---- connection authentication (0x04 / 0x84) ----

int stlx_start_connection_authentication_req(STLX_MNG_STRU *m, STLX_DEV_STRU *d, const CmdNode &cmd)
{
    // The node's bytes go out unchanged as the frame body, so their number must match the
    // structure exactly. The test comes before any state is made, and a dropped node leaves
    // nothing pending.
    if (cmd.body.size() != sizeof(STLX_AUTH_STRU))
        return kBuilderDrop;
    // One authentication at a time: while the slot holds a state, a second request is turned away.
    if (d->State(Slot::Authentication))
        return -1;
    PendingState *s = NewState(d, Slot::Authentication, m->currentTick);
    if (!s)
        return -1;
    // Tells the answer's parser to go on with the identification sequence. It is set before the
    // frame goes out, so the answer finds it in place.
    s->value[1] = 1;
    return SendRequest(m, d, Slot::Authentication, 0x04, cmd.body.data(), cmd.body.size());
}

int stlx_parse_connection_authentication_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    STLX_DEV_STRU *d = nullptr;
    PendingState *s = TakeAnswerState(m, idx, f, Slot::Authentication, d);
    if (!s)
        return -1;
    // A refusal does not end the connection: the terminal is identified all the same.
    if (s->value[1] == 1)
        QueueIdentificationSequence(m, d);
    // Freed only after value[1] has been read, since s points to this state.
    FreeState(d, Slot::Authentication);
    if (f.result != 0)
        STLX_ALM("%s result:%02x", d->description, f.result);
    PostCommon(m, d, STLX_RES_CONNECTION_AUTHENTICATION, ResultOf(f));
    return 0;
}

// ---- basic configuration 1 answer (0xB0) and the online event ----

namespace {

constexpr std::size_t kBasicCfgLayout = 18; // version 8, password 3, five settings, flag, protocol

// Applies what the answer says about the terminal's family to DevTypeFlag and MachineIdCommandSet.
void ApplyBasicCfgAdjustments(STLX_MNG_STRU *m, STLX_DEV_STRU *d, std::span<const std::uint8_t> body)
{
    const std::uint8_t flagByte = body[16];
    const std::uint8_t protocol = body[17];
    if (protocol == 3)
        d->MachineIdCommandSet = 0;
    else if (protocol == 2)
        d->MachineIdCommandSet = 1;
    // The low byte is worked on apart from the higher bits and put back at the end. A bit set in
    // flag below 0x100 would be lost in that step, so changes to the low byte belong in low.
    std::uint32_t low = d->DevTypeFlag & 0xFF;
    std::uint32_t flag = d->DevTypeFlag;
    // The bits are tested in the order 0x40, 0x10, 0x20 and the first one wins: a flag byte of
    // 0x51 gives a low byte of 0x40, 0x11 gives 0x80. With none of the three set, the low byte
    // stays as it was.
    if ((flagByte & 0x01) && protocol == 2) {
        d->MachineIdCommandSet = 1;
        if (flagByte & 0x40) {
            low = 0x40;
            if (m->Debug.load() == 1)
                STLX_DBG("Type  VER4~~~~~~~~~~~~~~~~DevTypeFlag = %x", (flag & ~0xFFu) | low);
        } else if (flagByte & 0x10) {
            low = 0x80;
            if (m->Debug.load() == 1)
                STLX_DBG("Type  DR~~~~~~~~~~~~~~~~DevTypeFlag = %x", (flag & ~0xFFu) | low);
        } else if (flagByte & 0x20) {
            low = 0;
            flag |= DEV_TYPE_FLAG_CARDNO_BYTE_7;
        }
    } else {
        // The first two version characters are read as a decimal number, with a zero behind them
        // to stop strtol: "04" gives 4 and passes the test, "03" does not. Text that is no number
        // gives 0.
        const char digits[3] = {static_cast<char>(body[0]), static_cast<char>(body[1]), 0};
        const long major = std::strtol(digits, nullptr, 10);
        if (major > 3 && d->MachineIdCommandSet == 1) {
            // A low byte of 0x04 or 0x20 is replaced by 0x40, whereas 0x10 is kept and becomes
            // 0x50.
            if (low & (0x04 | 0x20))
                low = 0x40;
            else if (low & 0x10)
                low |= 0x40;
        }
    }
    flag = (flag & ~0xFFu) | low;
    // The capacity is little-endian and present only in bodies of 22 bytes or more; a shorter one
    // leaves the earlier value. Bytes 50 C3 00 00 give 50000, which is over the limit below and
    // sets the scheduling bit.
    if (body.size() > 21)
        d->capacity = static_cast<std::uint32_t>(body[18]) | static_cast<std::uint32_t>(body[19]) << 8
                      | static_cast<std::uint32_t>(body[20]) << 16 | static_cast<std::uint32_t>(body[21]) << 24;
    if (d->capacity > 40000)
        flag |= DEV_TYPE_FLAG_SCHEDULING;
    d->DevTypeFlag = flag;
}

// Serves both the online event and the change of type, with the terminal's current data. It also
// renews the description used in log lines, even when the result could not be queued.
void PostOnline(STLX_MNG_STRU *m, STLX_DEV_STRU *d, int type)
{
    STLX_RET_DEV_ONLINE_STRU online{};
    online.DevIdx = d->devIdx;
    online.MachineId = d->machineId;
    std::memcpy(online.Addr, d->address, sizeof online.Addr);
    std::memcpy(online.Version, d->version, sizeof online.Version);
    std::memcpy(online.DevType, d->devType, sizeof online.DevType);
    online.DevTypeFlag = d->DevTypeFlag;
    if (!stlx_insert_result(m, d->devIdx, type, &online, sizeof online))
        STLX_ERR("%d, malloc err", d->devIdx);
    // Nine zeroed bytes for eight copied ones guarantee the terminator that the %s formats need.
    char version[9] = {}, type8[9] = {};
    std::memcpy(version, d->version, 8);
    std::memcpy(type8, d->devType, 8);
    std::snprintf(d->description, sizeof d->description, "[Mid:%08x,Type:%8s,Ver:%8s,Addr:%s]", d->machineId, type8, version,
                  d->address);
    if (m->LogFile.load() == 1)
        m->traffic.Write(true, "MachineId = %u ~~~~~~Cliidx = %d Is Devtype=%s   DevFlag = %06x,Ver:%s", d->machineId, d->devIdx,
                         type8, d->DevTypeFlag, version);
}

} // namespace

int stlx_parse_get_basic_cfg_rsp(STLX_MNG_STRU *m, int idx, const frame::FrameView &f)
{
    // Only the terminal is looked up, not a pending state, because the handshake's read is
    // answered without one.
    STLX_DEV_STRU *d = AnswerDevice(m, idx, f);
    if (!d)
        return -1;
    TakeAnswer(d);
    FreeState(d, Slot::BasicCfgGet); // the handshake's read has none; an export's read has one
    // An answer too short for its layout counts as a refusal: nothing is read past its body.
    const bool accepted = f.result == 0 && f.body.size() >= kBasicCfgLayout;
    // Kept from before the adjustments, to tell afterwards whether the answer changed the type.
    const std::uint32_t before = d->DevTypeFlag;
    if (accepted) {
        // The lock covers the version and type changes and ends with this block, before anything
        // is posted.
        std::lock_guard lock(m->cs);
        std::memcpy(d->version, f.body.data(), 8);
        ApplyBasicCfgAdjustments(m, d, f.body);
    }
    // A terminal not yet online is announced even after a refused or short answer, then with the
    // version and flags it already had. No configuration result follows in that case.
    if (!d->IsOnline()) {
        PostOnline(m, d, STLX_RES_DEV_ONLINE);
        return 0;
    }
    if (accepted && d->DevTypeFlag != before) {
        PostOnline(m, d, STLX_RES_DEV_TYPE_CHANGED);
        return 0;
    }
    STLX_RET_BASIC_CFG_STRU cfg{};
    cfg.MachineId = d->machineId;
    cfg.Result = -1;
    if (accepted) {
        const std::uint8_t *b = f.body.data();
        cfg.Result = 0;
        std::memcpy(cfg.Version, b, 8);
        // Three bytes hold a digit count in the top four bits and the password in the other 20. 61
        // E2 40 is masked to 0x1E240, which is 123456.
        cfg.Password = static_cast<std::int32_t>(frame::BeToInt(b + 8, 3) & 0xFFFFF);
        cfg.SleepTime = b[11];
        cfg.Volume = b[12];
        cfg.Language = b[13];
        // One byte carries both formats: 0x21 gives date format 2 and time format 1.
        cfg.DateFormat = b[14] >> 4;
        cfg.TimeFormat = b[14] & 0x0F;
        cfg.Setting15 = b[15];
        cfg.FlagByte = b[16];
        cfg.ProtocolByte = b[17];
    }
    if (!stlx_insert_result(m, idx, STLX_RES_GET_BASIC_CFG, &cfg, sizeof cfg))
        STLX_ERR("%s insert result2 err", d->description);
    return 0;
}

} // namespace stlx
