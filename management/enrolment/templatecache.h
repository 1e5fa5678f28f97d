#pragma once
// The fingerprint templates of every employee, in memory for the one-to-many check of a new
// enrolment: one contiguous array of 10,000 slots of 256 bytes (handed whole to the scanner
// library's search) and the employee id of each slot. Loaded once per run at the first scanner open
// with the check on (BaseSet.Enable1N), grown by every finger saved, pruned when an employee is
// deleted. Main thread only.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>

struct TTemplateCache
{
    static constexpr int Capacity = 10000;
    static constexpr int SlotBytes = 256;
    // Bytes of a stored template that a loaded slot takes (the first press); the rest are zeros.
    static constexpr int StoredPressBytes = 169;

    int count = 0;
    QStringList ids;                           // ids[i] for i below count
    std::unique_ptr<std::uint8_t[]> slotArray; // Capacity * SlotBytes, allocated at the first use

    std::uint8_t *slot(int i);
    const std::uint8_t *slot(int i) const;
    // Empties the cache (the slots zeroed) and makes sure the array exists.
    void clear();
};

extern TTemplateCache TemplateCache;

// Fills the cache from UserFinger (fingers 0-9), in the numeric order of the employee id and then the
// finger: the first 169 bytes of each template, padded with zeros, up to 10,000 entries. Rows whose
// template is empty are deleted on the way. Sets BaseSet.LoadedFP. showStatus, when given, shows the
// main window's status text (the loading text, then the window's own text again).
void LoadTemplateCache(const std::function<void(const QString &)> &showStatus = {});

// Appends a whole 256-byte press template with its employee id while there is room.
bool AppendToTemplateCache(const QString &userId, const std::uint8_t *templ256);

// Removes every entry of an employee while the cache is loaded (BaseSet.LoadedFP): each is replaced
// by the last entry and the count lowered; the freed last slot is zeroed. The employee deletion calls
// it for each employee deleted.
void PruneTemplateCache(const QString &userId);
