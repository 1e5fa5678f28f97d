#pragma once
// Argument checks shared by every command export: each export checks its own arguments, then
// queues through one of these.
#include "devicelib/stlx_private.h"

namespace stlx {

enum class NeedRunning { Yes, No };

// The manager behind h when h is usable for a command to index i, else null.
STLX_MNG_STRU *CheckTarget(STLX_HANDLE h, int i, NeedRunning need = NeedRunning::Yes);

// Queues a command with a copy of its body: 1 when queued; -1 for a bad handle or index or a code
// that no builder of the command catalogue sends; noMemory when the copy could not be queued.
int QueueCommand(STLX_HANDLE h, int i, int code, const void *body, std::size_t n, int noMemory = -1,
                 NeedRunning need = NeedRunning::Yes);

// The commands whose body is the 4 bytes of the index itself (so that they run through their builder).
int QueueIndexCommand(STLX_HANDLE h, int i, int code, int noMemory = -1);

} // namespace stlx
