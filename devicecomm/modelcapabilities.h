#pragma once
#include <QString>

// The model features that ModelSupports answers, by their numbers in the model rule table; what the
// callers use each for. Features without a caller keep their place in the numbering.
enum class ModelFeature : int {
    AccessBellsMessages = 1,      // door access, bell times and short messages
    Unused2 = 2,                  // no caller
    CardOnly = 3,                 // card-only terminal: counters show cards, template transfers skip it
    Unused4 = 4,                  // no caller
    RemoteDoorOpening = 5,        // remote door opening
    TenTemplatesPerUser = 6,      // ten templates per user and the matching verification-mode coding; door-contact alarm option
    Unused7 = 7,                  // no caller
    BellCodedZeroThree = 8,       // the bell option coded 0/3; with NoUtf16Texts: no UTF-16 texts
    Unused9 = 9,                  // no caller
    Unused10 = 10,                // no caller
    Unused11 = 11,                // no caller
    Unused12 = 12,                // no caller
    Unused13 = 13,                // no caller
    KeepsLongIds = 14,            // downloaded records keep the id as sent (with AdminCard)
    Never15 = 15,                 // never
    Never16 = 16,                 // never
    NoUtf16Texts = 17,            // the terminal takes no UTF-16 texts (with BellCodedZeroThree)
    ClearAdminsRefused = 18,      // the clear-administrators command is refused (unless J347)
    Unused19 = 19,                // no caller
    Unused20 = 20,                // no caller
    ExtendedInformation = 21,     // the extended information block of printing terminals
    AdminCard = 22,               // administrator card; with KeepsLongIds, the record stores
    NetworkFingerEnrolment = 23,  // fingerprint enrolment on the terminal from the employee editor
    NoThirdConfigBlock = 24,      // no third basic-configuration block
    ComparisonPhotos = 25,        // comparison photos
    Gprs = 26,                    // GPRS settings
    Unused27 = 27,                // no caller
    Unused28 = 28,                // no caller
    FirmwareR53980 = 29,          // no caller; KR4927 with firmware R5.39.80 (reads the firmware version)
    FirmwareUpload = 30,          // firmware upload, record download by employee and time, the terminal's web page
    OneTemplatePerUser = 31,      // one template per user (face terminals, the UKTA family)
    StatusSwitchBySlot = 32,      // attendance-status switch by time slot
    StatusSwitchByWeekday = 33,   // attendance-status switch by weekday; a pause after initialising
    NoMessagesNoStatusTable = 34, // no short messages and no attendance-status table
    TemperaturePhotos = 35,       // temperature records with photos
    AntiPassback = 36,            // the anti-passback option
    FaceTerminal = 37,            // face terminal (dashboard device rows)
    CountersOnlyWhenAsked = 38,   // a counter answer completes a wait only when the counters were asked for
};

// Whether a terminal model (its type text as the library reports it) has a feature. FirmwareR53980
// also looks at the terminal's firmware version; a number outside the table is never supported.
bool ModelSupports(const QString &deviceType, ModelFeature feature, const QString &firmwareVersion);
// The same for the terminal being worked on: FirmwareR53980 reads the firmware version of the one device session's terminal.
bool ModelSupports(const QString &deviceType, ModelFeature feature);
