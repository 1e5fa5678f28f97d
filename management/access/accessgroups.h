#pragma once
// Door access: weekly time zones and the access groups made of them.
//
// A time zone (AccessTime, ids 1 to 24) holds a begin and an end time for each weekday. An access
// group (AccessGroup, ids 2 to 16) has a name and up to four zones, one per slot (0 = slot empty).
// Groups 0 (normally closed) and 1 (normally open) are built into the terminals and never stored.
// Every slot with the same 14 times shares one zone row, found by the zone's digest accesstimesn;
// storing a group adds a zone only for a new combination and never changes or deletes one.
//
// The access page of the system settings shows one group at a time. Its editors are a TAccessPage;
// the page wires its controls to it and calls these routines:
//   opening          FillAccessGroupList, then ShowAccessGroup(2) with entry 2 selected
//   T_xm3Click       ShowAccessGroup(clicked index)
//   CB_time<k>Click  the slot's tick; its box is enabled exactly while it is ticked
//   S_Save2Click     ApplyAccessGroup(selected index): the right, SaveAccessGroup and its message
#include "management/access/accessaction.h"

#include <QString>
#include <QStringList>
#include <array>

class TDM;

inline constexpr int AccessTimeLimit = 24;       // zone ids 1 to 24
inline constexpr int NoFreeAccessTime = 25;      // StoreAccessTimeSlot: all 24 ids are in use
inline constexpr int AccessTimeStoreFailed = -1; // StoreAccessTimeSlot: the database refused the zone
inline constexpr int AccessSlotCount = 4;
inline constexpr int NormallyClosedGroup = 0;
inline constexpr int NormallyOpenGroup = 1;
inline constexpr int FirstStoredAccessGroup = 2;
inline constexpr int LastAccessGroup = 16;
inline constexpr int AccessGroupNameLength = 20; // the page's name editor takes no more
inline constexpr int AccessZoneTimeCount = 14;

// The 14 times of a zone as "HH:MM" texts: Monday begin, Monday end, Tuesday begin, .. Sunday end.
using TAccessZoneTimes = std::array<QString, AccessZoneTimeCount>;
// The AccessTime column of time i (0 = MonBeginTime .. 13 = SunEndTime).
QString AccessTimeColumn(int i);
// The zone's digest: the 14 texts joined without separators, MD5, 32 lower-case hexadecimal digits.
QString AccessZoneDigest(const TAccessZoneTimes &times);
// A time editor's text as a zone stores it: "HH:MM" for a time of day (hours 0-23, minutes 0-59, one
// or two hour digits), "00:00" for anything else (blanks, 25:00, 12:60).
QString AccessTimeText(const QString &editorText);

// One slot of the page: its tick (CB_time<k>) and its 14 time editors (T_MonFrom<k> .. T_SunTo<k>,
// "00:00" at start). The slot's box (GroupBox24 .. GroupBox27) is enabled exactly while it is ticked.
struct TAccessSlot
{
    TAccessSlot() { times.fill(QStringLiteral("00:00")); }
    bool ticked = false;
    TAccessZoneTimes times;
};

// The editors of the access page.
struct TAccessPage
{
    QString groupName;                                  // T_Memo2
    std::array<TAccessSlot, AccessSlotCount> timeSlots; // slot k is timeSlots[k - 1]
    QStringList groupList;                              // T_xm3: 17 texts, index = group id
    TAccessSlot &slot(int k) { return timeSlots[static_cast<std::size_t>(k - 1)]; }
    const TAccessSlot &slot(int k) const { return timeSlots[static_cast<std::size_t>(k - 1)]; }
};

// A group as every list shows it: "0-" and "1-" with the built-in names (Resource Group0 "常闭组",
// Group1 "常开组"), otherwise the id, "-" and the name.
QString AccessGroupText(int groupId, const QString &name = {});

// Shows zone timeId in slot k: ticked with the zone's times, or unticked with "00:00" everywhere when
// there is no such zone (0 included).
void LoadAccessTimeSlot(TDM &dm, TAccessPage &page, int timeId, int slot);
// Stores the zone of slot k and returns its id. Each editor that holds no time of day is set to
// "00:00" first. A zone with the same digest gives its id and nothing is written; otherwise a row
// with the smallest free id is added. NoFreeAccessTime when all 24 ids are in use,
// AccessTimeStoreFailed (error says why) when the database refused the row.
int StoreAccessTimeSlot(TDM &dm, TAccessPage &page, int slot, QString *error = nullptr);
// Stores the shown group under id n (2 to 16): each ticked slot's zone through StoreAccessTimeSlot,
// unticked slots 0, the name cut to 20 characters; entry n of the group list becomes its text. False
// for any other id, when a slot finds no free zone id (zones stored for earlier slots stay; the
// group row is not written) or when the database refused a row (error then says why).
bool SaveAccessGroup(TDM &dm, TAccessPage &page, int groupId, QString *error = nullptr);
// Shows group n: a stored group's name and its four zones (LoadAccessTimeSlot); for 0, 1 or a group
// without a row the name is emptied and the slots unticked, their times kept.
void ShowAccessGroup(TDM &dm, TAccessPage &page, int groupId);
// The 17 texts of the group list: the two built-in groups, then for 2 to 16 the stored group's text
// or the id alone.
void FillAccessGroupList(TDM &dm, TAccessPage &page);

// Recomputes every zone's digest from its stored times and deletes the zones whose 14 times are all
// "00:00"; a group slot that named a deleted zone gets 0, so a zone given that id later never opens
// the group's doors. One transaction; false (error says why) when the database refused it. Run by
// the schema upgrade once, right after it added the digest column.
bool RehashAccessTimes(TDM &dm, QString *error = nullptr);

// "应用" of the access page: stores the shown group n after checking the operator's right (word 1
// item 9) and tells him "设置成功！" or "设置失败，时间段超过限制！" (picture 1), or the database's
// reason (picture 2).
TAccessOutcome ApplyAccessGroup(TDM &dm, TAccessPage &page, int groupId, OperatorInterface &op,
                                const TLoginUser &user = LoginUser);
