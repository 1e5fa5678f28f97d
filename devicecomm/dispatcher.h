#pragma once
// Routes one result of the device library by its type: to the wait of the running request, to the
// record stores, to the terminal rows and the in-memory terminal list, or into the session's answer
// buffers, which the wrapper that asked returns.
#include "devicecomm/resultpayload.h"

// Results that complete a wait do so only for the terminal being worked on (its client index), and
// only when their type is one the running request waits for.
void DispatchDeviceEvent(TDeviceSession &session, int devIndex, const ResultPayload &payload, int resultType);

// The progress gauge as the dispatched results left it, shown once per turn of the result pump
// rather than once per record.
void ShowPendingProgress(TDeviceSession &session);

// The three bytes of a terminal password in digit-count form: the number of decimal digits, then the
// value in five hex digits (0 gives 0, 0, 0).
void PasswordDigitBytes(std::uint32_t password, std::uint8_t out[3]);

// The 18 hex digits that name a terminal picture: the five id bytes and four time bytes as they stand.
QString PictureKey(const ResultPayload &payload, int offset);
