// Time zones and access groups of the access page: zones shared by digest, the smallest free id, the
// limit of 24 zones, times that are no time of day, the group texts, and the rehash that the schema
// upgrade runs once.
#include "access_fixture.h"
#include "app/startup.h"
#include "management/access/accessgroups.h"

#include <openssl/evp.h>

namespace {

// Puts `begin` at the even positions and `end` at the odd ones, so the seven days get the same
// interval. The order is Monday's begin, Monday's end and so on to Sunday's end at index 13.
TAccessZoneTimes Zone(const char *begin, const char *end)
{
    TAccessZoneTimes times;
    for (int i = 0; i < AccessZoneTimeCount; ++i)
        times[std::size_t(i)] = QString::fromLatin1(i % 2 == 0 ? begin : end);
    return times;
}

// MD5 through OpenSSL, as 32 lower-case hexadecimal digits.
QString OpenSslMd5(const QByteArray &data)
{
    // EVP_MAX_MD_SIZE has room for the largest digest OpenSSL produces; MD5 fills 16 bytes of it.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(data.constData(), std::size_t(data.size()), digest, &length, EVP_md5(), nullptr), 1);
    // Converts just the `length` bytes that were written: the rest of the array is uninitialised.
    // 16 bytes give 32 digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(digest), int(length)).toHex());
}

// Adds rows behind the back of the code under test and reads tables back in a fixed order, so that
// a test can start from states which a normal save would not produce, such as a stale digest.
class AccessGroups : public AccessTest
{
protected:
    // Takes the digest separately from the times, so that a row can carry one that doesn't match
    // them; a null QVariant stores NULL.
    void InsertZone(int id, const TAccessZoneTimes &times, const QVariant &digest)
    {
        QStringList columns{"AccessTimeid", "accesstimesn"};
        QVariantMap values{{"AccessTimeid", id}, {"accesstimesn", digest}};
        for (int i = 0; i < AccessZoneTimeCount; ++i) {
            columns << AccessTimeColumn(i);
            values.insert(AccessTimeColumn(i), times[std::size_t(i)]);
        }
        // Joining with ",:" behind the leading ':' gives ":AccessTimeid,:accesstimesn,...", so
        // each placeholder has the name of its column, which is also its key in `values`. Column
        // and value lists therefore cannot get out of step.
        Exec(QString("insert into AccessTime(%1) values(:%2)").arg(columns.join(','), columns.join(",:")), values);
    }
    void InsertZone(int id, const TAccessZoneTimes &times) { InsertZone(id, times, AccessZoneDigest(times)); }
    // Distinct zones: minute m of hour 6.
    static TAccessZoneTimes NthZone(int m) { return Zone(qPrintable(QString("06:%1").arg(m, 2, 10, QChar('0'))), "18:00"); }

    QList<int> ZoneIds() { return IntColumn("select AccessTimeid from AccessTime order by AccessTimeid"); }
    QList<int> GroupZones(int group)
    {
        // Zone ids in slot order; 0 marks a slot without a zone.
        QList<int> zones;
        for (int k = 1; k <= 4; ++k)
            zones << Scalar(QString("select AccessTimeid%1 from AccessGroup where AccessGroupid = :g").arg(k), {{"g", group}})
                         .toInt();
        return zones;
    }
    QList<int> IntColumn(const QString &sql)
    {
        QList<int> out;
        TQuery q(DM);
        q.setSql(sql);
        EXPECT_TRUE(q.open());
        for (q.first(); !q.eof(); q.next())
            out << q.value(0).toInt();
        return out;
    }

    // GoogleTest builds a new fixture object for each test, so the page starts with no slot ticked
    // and nothing carries over from another test.
    TAccessPage page;
};

} // namespace

TEST_P(AccessGroups, GroupsWithASlotOfTheSameTimesShareOneZone)
{
    page.groupName = "Office";
    page.slot(2).ticked = true;
    page.slot(2).times = Zone("08:00", "17:30");
    page.slot(3).times = Zone("09:00", "10:00"); // not ticked: not stored
    ASSERT_TRUE(SaveAccessGroup(*DM, page, 2));
    // A single zone, although two slots hold times: a slot counts by its tick, not by its texts.
    EXPECT_EQ(ZoneIds(), QList<int>({1}));
    // The id stands at the position of its slot; the unticked slots get 0 instead of moving up.
    EXPECT_EQ(GroupZones(2), QList<int>({0, 1, 0, 0}));
    EXPECT_EQ(Scalar("select AccessGroupName from AccessGroup where AccessGroupid = 2").toString(), "Office");
    // The first and the last of the fourteen columns, which would show a shifted order of the
    // times.
    EXPECT_EQ(Scalar("select MonBeginTime from AccessTime where AccessTimeid = 1").toString(), "08:00");
    EXPECT_EQ(Scalar("select SunEndTime from AccessTime where AccessTimeid = 1").toString(), "17:30");

    // Another group with the same times in its first slot and a new zone in its fourth.
    TAccessPage other;
    other.groupName = "Cleaners and visitors of the hall";
    other.slot(1).ticked = true;
    other.slot(1).times = Zone("08:00", "17:30");
    other.slot(4).ticked = true;
    other.slot(4).times = Zone("20:00", "23:00");
    // The list has to be there before the save, because the save replaces entry 9 in place and the
    // check below reads it.
    FillAccessGroupList(*DM, other);
    ASSERT_TRUE(SaveAccessGroup(*DM, other, 9));
    // Slot 1 has the digest of zone 1 and takes that id; the times of slot 4 are unknown and
    // become zone 2.
    EXPECT_EQ(ZoneIds(), QList<int>({1, 2}));
    EXPECT_EQ(GroupZones(9), QList<int>({1, 0, 0, 2}));
    // The list entry is the id, a dash and the first 20 characters of the name: "Cleaners and
    // visitor" is exactly 20 long.
    EXPECT_EQ(other.groupList[9], "9-Cleaners and visitor");

    // Saving again changes the row, adds nothing.
    other.slot(4).ticked = false;
    ASSERT_TRUE(SaveAccessGroup(*DM, other, 9));
    EXPECT_EQ(Scalar("select count(*) from AccessGroup").toInt(), 2);
    EXPECT_EQ(GroupZones(9), QList<int>({1, 0, 0, 0}));
    EXPECT_EQ(ZoneIds(), QList<int>({1, 2})); // a zone no group uses stays

    // Shown again: only the stored slot is ticked, with its times; the others show midnight.
    TAccessPage shown;
    // A tick left from before, to prove that showing a group clears the slots it doesn't use.
    shown.slot(3).ticked = true;
    ShowAccessGroup(*DM, shown, 2);
    EXPECT_EQ(shown.groupName, "Office");
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(shown.slot(k).ticked, k == 2) << k;
        EXPECT_EQ(shown.slot(k).times, k == 2 ? Zone("08:00", "17:30") : Zone("00:00", "00:00")) << k;
    }
}

TEST_P(AccessGroups, ANewZoneTakesTheSmallestFreeId)
{
    // Leaves a gap at 3. The first new zone fills it; with 1 to 4 then taken, the second gets 5.
    for (int id : {1, 2, 4})
        InsertZone(id, NthZone(id));
    page.slot(1).ticked = true;
    page.slot(1).times = Zone("07:00", "08:00");
    EXPECT_EQ(StoreAccessTimeSlot(*DM, page, 1), 3);
    page.slot(1).times = Zone("07:00", "09:00");
    EXPECT_EQ(StoreAccessTimeSlot(*DM, page, 1), 5);
    page.slot(1).times = NthZone(4);
    EXPECT_EQ(StoreAccessTimeSlot(*DM, page, 1), 4); // the stored zone, nothing written
    EXPECT_EQ(ZoneIds(), QList<int>({1, 2, 3, 4, 5}));
}

TEST_P(AccessGroups, WithAllTwentyFourZonesInUseTheSaveFailsAndWritesNoGroup)
{
    // One below the limit, so there is room for exactly one more zone in the save that follows.
    for (int id = 1; id <= 23; ++id)
        InsertZone(id, NthZone(id));
    page.groupName = "Late";
    page.slot(1).ticked = true;
    page.slot(1).times = Zone("21:00", "22:00"); // the 24th zone
    page.slot(2).ticked = true;
    page.slot(2).times = NthZone(5); // a stored one
    page.slot(3).ticked = true;
    page.slot(3).times = Zone("22:00", "23:00"); // would be the 25th
    // Filled first so that entry 4 can be seen to keep its bare number after the refusal.
    FillAccessGroupList(*DM, page);

    // Slots are resolved in order before the group row is written: slot 1 takes id 24, slot 2
    // finds zone 5, slot 3 finds neither its digest nor a free id. The save stops there, leaving
    // no group row.
    EXPECT_EQ(ApplyAccessGroup(*DM, page, 4, op), TAccessOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("设置失败，时间段超过限制！")});
    EXPECT_EQ(Scalar("select count(*) from AccessGroup").toInt(), 0);
    EXPECT_EQ(ZoneIds().size(), 24); // the first slot's zone stays
    EXPECT_EQ(Scalar("select MonBeginTime from AccessTime where AccessTimeid = 24").toString(), "21:00");
    EXPECT_EQ(page.groupList[4], "4");

    page.slot(3).times = NthZone(7);
    // A full table refuses new times but still finds stored ones.
    EXPECT_EQ(StoreAccessTimeSlot(*DM, page, 3), 7);
    // The repeated save finds the times of slot 1 under id 24, left by the refused attempt, so it
    // needs no free id and goes through.
    EXPECT_EQ(ApplyAccessGroup(*DM, page, 4, op), TAccessOutcome::Done);
    // The operator's messages pile up over both attempts; the last belongs to this one.
    EXPECT_EQ(op.informed.last(), Box("设置成功！"));
    EXPECT_EQ(GroupZones(4), QList<int>({24, 5, 7, 0}));
}

TEST_P(AccessGroups, ATextThatIsNoTimeOfDayIsStoredAsMidnight)
{
    const struct
    {
        // The text as typed, and the form expected both in the column and back in the page: two
        // digits, a colon, two digits.
        const char *typed, *stored;
    } cases[] = {{"25:00", "00:00"}, {"  :  ", "00:00"}, {"", "00:00"},      {"12:60", "00:00"}, {"ab:cd", "00:00"},
                 {"-1:30", "00:00"}, {"7:05", "07:05"},  {" 8:30", "08:30"}, {"23:59", "23:59"}, {"00:00", "00:00"}};
    for (const auto &c : cases) {
        // Storing writes the corrected text back into the page, so each round starts again from
        // valid times and changes just one of them.
        page.slot(1).times = Zone("10:00", "11:00");
        page.slot(1).times[5] = QString::fromLatin1(c.typed); // Wednesday's end
        const int id = StoreAccessTimeSlot(*DM, page, 1);
        ASSERT_GE(id, 1) << c.typed;
        EXPECT_EQ(page.slot(1).times[5], c.stored) << c.typed; // the editor shows what was stored
        EXPECT_EQ(Scalar("select WedEndTime from AccessTime where AccessTimeid = :id", {{"id", id}}).toString(), c.stored)
            << c.typed;
    }
    // Every invalid text became the zone that "00:00" gives.
    EXPECT_EQ(ZoneIds().size(), 4);
}

TEST_P(AccessGroups, TheDigestIsTheMd5OfTheFourteenTimes)
{
    TAccessZoneTimes mixed = Zone("08:00", "12:00");
    // Differs from the plain zone in the last time alone, so a digest that left out Sunday's end
    // would be caught.
    mixed[13] = "23:59";
    for (const TAccessZoneTimes &times : {Zone("00:00", "00:00"), mixed, NthZone(9)}) {
        QByteArray joined;
        for (const QString &t : times)
            joined += t.toLatin1();
        // Fourteen times of five characters, joined without a separator. The fixed width keeps the
        // joined text unambiguous, which is why times are brought to hh:mm before they are hashed.
        ASSERT_EQ(joined.size(), 70);
        EXPECT_EQ(AccessZoneDigest(times), OpenSslMd5(joined));
    }
    // A literal as well as the OpenSSL comparison: stored zones are found by their digest, so a
    // changed result would no longer match the rows already in a database.
    EXPECT_EQ(AccessZoneDigest(Zone("00:00", "00:00")), "8a4c879ef90c44f1075d77d3a0df71b6");

    page.slot(1).times = mixed;
    const int id = StoreAccessTimeSlot(*DM, page, 1);
    EXPECT_EQ(Scalar("select accesstimesn from AccessTime where AccessTimeid = :id", {{"id", id}}).toString(),
              AccessZoneDigest(mixed));
}

TEST_P(AccessGroups, TheGroupListAndTheBuiltInGroups)
{
    FillAccessGroupList(*DM, page);
    // An entry's index is its group id, from 0 to 16; the two built-in groups come first and have
    // fixed names.
    QStringList expected{QString::fromUtf8("0-常闭组"), QString::fromUtf8("1-常开组")};
    for (int n = 2; n <= 16; ++n)
        expected << QString::number(n);
    EXPECT_EQ(page.groupList, expected);

    page.groupName = "Night";
    page.slot(1).ticked = true;
    page.slot(1).times = Zone("22:00", "23:59");
    ASSERT_TRUE(SaveAccessGroup(*DM, page, 16));
    // A second page reads the name from the database, not from the entry that the save changed in
    // `page`.
    TAccessPage fresh;
    FillAccessGroupList(*DM, fresh);
    expected[16] = "16-Night";
    EXPECT_EQ(fresh.groupList, expected);

    // The built-in groups, ids outside 2 to 16 and no selection store nothing.
    for (int n : {0, 1, 17, -1})
        EXPECT_FALSE(SaveAccessGroup(*DM, page, n)) << n;
    // Group 16 from above is the one row; none of the four refused ids added another.
    EXPECT_EQ(Scalar("select count(*) from AccessGroup").toInt(), 1);

    // Showing a built-in or unstored group empties the name and unticks the slots; the times stay.
    for (int n : {0, 1, 5}) {
        // Works on a copy whose slot 1 is ticked and has times, so that both the cleared tick and
        // the kept times can be seen.
        TAccessPage shown = page;
        ShowAccessGroup(*DM, shown, n);
        EXPECT_EQ(shown.groupName, "") << n;
        for (int k = 1; k <= 4; ++k)
            EXPECT_FALSE(shown.slot(k).ticked) << n;
        EXPECT_EQ(shown.slot(1).times, Zone("22:00", "23:59")) << n;
    }
}

TEST_P(AccessGroups, TheRehashDeletesEmptyZonesAndRecomputesStaleDigests)
{
    // Zone 1 has a correct digest and is still to go: all times at midnight decide the deletion,
    // whatever the digest says. Zone 2 has a wrong digest, zone 3 none, and zone 4 is empty
    // without one.
    InsertZone(1, Zone("00:00", "00:00"));
    InsertZone(2, Zone("08:00", "17:00"), "0123456789abcdef0123456789abcdef");
    InsertZone(3, NthZone(3), QVariant());
    InsertZone(4, Zone("00:00", "00:00"), QVariant());
    Exec("insert into AccessGroup(AccessGroupid, AccessGroupName, AccessTimeid1, AccessTimeid2, AccessTimeid3, AccessTimeid4)"
         " values(2, 'Day', 1, 2, 3, 4)");
    // Names the zones in other slots than group 2 does, so that the deleted ids 1 and 4 occur in
    // slots 1, 3 and 4 between the two groups.
    Exec("insert into AccessGroup(AccessGroupid, AccessGroupName, AccessTimeid1, AccessTimeid2, AccessTimeid3, AccessTimeid4)"
         " values(3, 'Any', 4, 0, 1, 3)");

    QString error;
    ASSERT_TRUE(RehashAccessTimes(*DM, &error)) << error.toStdString();
    EXPECT_EQ(ZoneIds(), QList<int>({2, 3}));
    EXPECT_EQ(Scalar("select accesstimesn from AccessTime where AccessTimeid = 2").toString(),
              AccessZoneDigest(Zone("08:00", "17:00")));
    EXPECT_EQ(Scalar("select accesstimesn from AccessTime where AccessTimeid = 3").toString(), AccessZoneDigest(NthZone(3)));
    // References to deleted zones become 0, while 2 and 3 keep their slots.
    EXPECT_EQ(GroupZones(2), QList<int>({0, 2, 3, 0}));
    EXPECT_EQ(GroupZones(3), QList<int>({0, 0, 0, 3}));

    // A zone that takes a freed id opens no door of the groups that named the deleted one.
    page.slot(1).ticked = true;
    page.slot(1).times = Zone("05:00", "06:00");
    EXPECT_EQ(StoreAccessTimeSlot(*DM, page, 1), 1);
    EXPECT_EQ(GroupZones(2), QList<int>({0, 2, 3, 0}));
    // The recomputed digest finds the stored zone.
    page.slot(1).times = Zone("08:00", "17:00");
    // With the stale digest this lookup would have missed zone 2 and stored the same times a
    // second time.
    EXPECT_EQ(StoreAccessTimeSlot(*DM, page, 1), 2);

    // The group shows the freed slot unticked.
    ShowAccessGroup(*DM, page, 2);
    EXPECT_FALSE(page.slot(1).ticked);
    EXPECT_EQ(page.slot(1).times, Zone("00:00", "00:00"));
    EXPECT_TRUE(page.slot(2).ticked);
}

// An older database gets the digest column at start-up, and the zones their digests with it, once.
TEST_P(AccessGroups, TheStartUpUpgradeRehashesWhenItAddsTheDigestColumn)
{
    // Makes the table look like one from before the digest. InsertZone names this column, so the
    // rows below are written without it.
    Exec("alter table AccessTime drop column accesstimesn");
    for (const auto &[id, times] : {std::pair{1, Zone("00:00", "00:00")}, std::pair{2, Zone("08:00", "17:00")}}) {
        QStringList columns{"AccessTimeid"};
        QVariantMap values{{"AccessTimeid", id}};
        for (int i = 0; i < AccessZoneTimeCount; ++i) {
            columns << AccessTimeColumn(i);
            values.insert(AccessTimeColumn(i), times[std::size_t(i)]);
        }
        Exec(QString("insert into AccessTime(%1) values(:%2)").arg(columns.join(','), columns.join(",:")), values);
    }
    // Slot 1 names the zone of midnights, which the upgrade is to delete.
    Exec("insert into AccessGroup(AccessGroupid, AccessGroupName, AccessTimeid1, AccessTimeid2, AccessTimeid3, AccessTimeid4)"
         " values(2, 'Day', 1, 2, 0, 0)");

    QString error;
    ASSERT_TRUE(OpenProgramDatabase(*DM, connectionString(), &error)) << error.toStdString();
    EXPECT_EQ(ZoneIds(), QList<int>({2}));
    EXPECT_EQ(Scalar("select accesstimesn from AccessTime where AccessTimeid = 2").toString(),
              AccessZoneDigest(Zone("08:00", "17:00")));
    EXPECT_EQ(GroupZones(2), QList<int>({0, 2, 0, 0}));

    // The next start finds the column and leaves the zones alone.
    InsertZone(5, Zone("00:00", "00:00"));
    ASSERT_TRUE(OpenProgramDatabase(*DM, connectionString(), &error)) << error.toStdString();
    EXPECT_EQ(ZoneIds(), QList<int>({2, 5}));
}

TEST_P(AccessGroups, SavingWithoutTheAccessRightStoresNothing)
{
    // Items 1 to 10 of word 1 except 9, so a check of the wrong item would let the save pass.
    LoginUser.Power[1] = SystemWord({1, 2, 3, 4, 5, 6, 7, 8, 10});
    page.slot(1).ticked = true;
    page.slot(1).times = Zone("08:00", "09:00");
    EXPECT_EQ(ApplyAccessGroup(*DM, page, 2, op), TAccessOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{NoRight()});
    // Not even the zone of slot 1 is there: the right is checked before the first slot is stored,
    // whereas the refusal over the limit leaves zones behind.
    EXPECT_EQ(Scalar("select count(*) from AccessTime").toInt(), 0);
    EXPECT_EQ(Scalar("select count(*) from AccessGroup").toInt(), 0);
}

// TEST_P bodies run only once their suite is instantiated, here for both kinds of database.
STLX_BOTH_KINDS(AccessGroups);
