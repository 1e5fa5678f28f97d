#pragma once
// Check-in records of the terminals into Checkinout: one store per payload kind, all through one
// conversion and the one check-in store. The payloads are the result payloads as the pump took them.
#include "devicecomm/resultpayload.h"

#include <QString>
#include <cstdint>

// Where a record came from; it does not change what is stored.
enum RecordSource : int { RecordDownloaded = 1, RecordPushed = 2 };

// Downloads of all and of new records (results 1, 71; 150, 151).
void StoreDeviceRecord(const ResultPayload &payload, int source);
void StoreDeviceTRecord(const ResultPayload &payload, int source);
// Records the terminals push on their own (results 54, 152); the pushing terminal names the row.
void StoreLiveRecord(const ResultPayload &payload, int source);
void StoreLiveTRecord(const ResultPayload &payload, int source);
// Records of a download by employee and time (results 69, 154): ids are kept as sent.
void StoreQueriedRecord(const ResultPayload &payload);
void StoreQueriedTRecord(const ResultPayload &payload);

// The text of a Checkinout.AttFlag value (verify codes, their sums, the finger-number form, invalid
// record); liveGrid selects the live grid's wording, which also knows Bluetooth and the door opened by
// software. Values without a text give an empty text.
QString VerifyModeFlags(int attFlag, bool liveGrid = false);
