#pragma once
// Check-in records of the terminals into Checkinout: one store per payload kind, all through one
// conversion and the one check-in store. The payloads are the result payloads as the pump took them.
#include "devicecomm/resultpayload.h"

#include <QString>
#include <cstdint>

class TDeviceSession;

// Where a record came from; it does not change what is stored.
enum RecordSource : int { RecordDownloaded = 1, RecordPushed = 2 };

// What became of one record: a row, a duplicate of a stored punch, dropped by its id (0 and
// 0xFFFFFFFF), not read (a payload of another length than the store's layout), or refused by the
// database.
enum class RecordStoreOutcome { Stored, Duplicate, Dropped, NotRead, Failed };

// Downloads of all and of new records (results 1, 71; 150, 151): rows of the running download.
RecordStoreOutcome StoreDeviceRecord(TDeviceSession &session, const ResultPayload &payload, int source);
RecordStoreOutcome StoreDeviceTRecord(TDeviceSession &session, const ResultPayload &payload, int source);
// Records the terminals push on their own (results 54, 152); the pushing terminal names the row and
// its model decides the long ids.
RecordStoreOutcome StoreLiveRecord(TDeviceSession &session, const ResultPayload &payload, int source);
RecordStoreOutcome StoreLiveTRecord(TDeviceSession &session, const ResultPayload &payload, int source);
// Records of a download by employee and time (results 69, 154): ids are kept as sent.
RecordStoreOutcome StoreQueriedRecord(TDeviceSession &session, const ResultPayload &payload);
RecordStoreOutcome StoreQueriedTRecord(TDeviceSession &session, const ResultPayload &payload);

// The text of a Checkinout.AttFlag value (verify codes, their sums, the finger-number form, invalid
// record); liveGrid selects the live grid's wording, which also knows Bluetooth and the door opened by
// software. Values without a text give an empty text.
QString VerifyModeFlags(int attFlag, bool liveGrid = false);
