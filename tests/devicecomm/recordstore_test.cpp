// The record stores on both kinds of database: conversion of the terminal's record forms into
// Checkinout rows, the terminal row's status override, long ids and the duplicate check.
#include "dbtest.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/recordstore.h"
#include "devicecomm/terminaltime.h"
#include "testtimes.h"

#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// 14 record bytes: id (5, or FF + 4), seconds, verify, status, work code.
Bytes Record(std::uint64_t id, std::uint32_t seconds, int verify, int status, std::uint32_t work = 0, bool ffForm = false)
{
    Bytes r;
    if (ffForm) {
        r.push_back(0xFF);
        for (int k = 3; k >= 0; --k)
            r.push_back(static_cast<std::uint8_t>(id >> (8 * k)));
    } else {
        for (int k = 4; k >= 0; --k)
            r.push_back(static_cast<std::uint8_t>(id >> (8 * k)));
    }
    for (int k = 3; k >= 0; --k)
        r.push_back(static_cast<std::uint8_t>(seconds >> (8 * k)));
    r.push_back(static_cast<std::uint8_t>(verify));
    r.push_back(static_cast<std::uint8_t>(status));
    for (int k = 2; k >= 0; --k)
        r.push_back(static_cast<std::uint8_t>(work >> (8 * k)));
    return r;
}

// A payload with the record at offset, its head holding the machine id (and result 0).
Bytes Payload(std::size_t size, std::size_t offset, const Bytes &record, std::uint32_t machineId = 0)
{
    Bytes p(size, 0);
    std::memcpy(p.data(), &machineId, 4);
    std::copy(record.begin(), record.end(), p.begin() + static_cast<long>(offset));
    return p;
}

ResultPayload View(const Bytes &p)
{
    return ResultPayload(p.data(), static_cast<int>(p.size()));
}

class RecordStoreTest : public DbTest
{
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        Exec("insert into FingerClient(Clientid,ClientNumber,ClientName,RecStatus) values(5001,3,'Door',0)");
        Exec("insert into FingerClient(Clientid,ClientNumber,ClientName,RecStatus) values(5002,4,'Gate',2)");
        DeviceSession().terminal = TMachineInfo();
        DeviceSession().terminal.SID = 5001;
        DeviceSession().terminal.MType = "B82"; // a model without long-id support (features 14 and 22)
        DeviceSession().clientNumber = "3";
    }
    QVariant Col(const QString &column, const QString &userid)
    {
        return Scalar("select " + column + " from Checkinout where Userid=:u", {{"u", userid}});
    }
};

} // namespace

struct ConversionCase
{
    const char *name;
    Bytes record;
    const char *userid; // nullptr: nothing stored
    int attFlag, checkType, workType, openDoor;
};

TEST_P(RecordStoreTest, DownloadedRecordsAreConverted)
{
    const ConversionCase cases[] = {
        {"verify code kept", Record(1001, T0, 9, 0), "1001", 9, 0, 0, 0},
        {"door bit of the status", Record(1002, T0, 1, 0x81), "1002", 1, 1, 0, 1},
        {"FF form is an invalid record", Record(4711, T0, 8, 0, 0, true), "4711", 128, 0, 0, 0},
        {"long id joined with the work code", Record(0xFF100, T0, 1, 0, 0x123), "268435747", 128, 0, 0, 0},
        {"id below the long-id range kept", Record(1000001, T0, 1, 0, 7), "1000001", 1, 0, 7, 0},
        {"largest id is invalid", Record(1000000000000ull, T0, 1, 0), "1000000000000", 128, 0, 0, 0},
        {"id 0 dropped", Record(0, T0, 1, 0), nullptr, 0, 0, 0, 0},
        {"id FFFFFFFF dropped", Record(0xFFFFFFFFull, T0, 1, 0), nullptr, 0, 0, 0, 0},
    };
    int expectedRows = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreDeviceRecord(DeviceSession(), View(Payload(28, 5, c.record)), RecordDownloaded);
        if (!c.userid) {
            EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), expectedRows);
            continue;
        }
        ++expectedRows;
        EXPECT_EQ(Col("AttFlag", c.userid).toInt(), c.attFlag);
        EXPECT_EQ(Col("CheckType", c.userid).toInt(), c.checkType);
        EXPECT_EQ(Col("WorkType", c.userid).toInt(), c.workType);
        EXPECT_EQ(Col("OpenDoorFlag", c.userid).toInt(), c.openDoor);
        EXPECT_EQ(Col("Sensorid", c.userid).toInt(), 3);
        EXPECT_EQ(Col("mask", c.userid).toInt(), 2);
        EXPECT_EQ(Col("CheckTime", c.userid).toDateTime(), QDateTime(QDate(2024, 3, 1), QTime(8, 0)));
    }
    EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), expectedRows);
}

TEST_P(RecordStoreTest, LongIdsStayOnModelsThatCarryThem)
{
    DeviceSession().terminal.MType = "J8QEX"; // feature 14
    StoreDeviceRecord(DeviceSession(), View(Payload(28, 5, Record(0xFF100, T0, 1, 0, 0x123))), RecordDownloaded);
    EXPECT_EQ(Col("WorkType", "1044736").toInt(), 0x123);
    EXPECT_EQ(Col("AttFlag", "1044736").toInt(), 1);
}

TEST_P(RecordStoreTest, QueriedRecordsKeepTheIdAsSent)
{
    StoreQueriedRecord(DeviceSession(), View(Payload(32, 8, Record(0xFF100, T0, 1, 0, 0x123))));
    EXPECT_EQ(Col("WorkType", "1044736").toInt(), 0x123);
}

TEST_P(RecordStoreTest, TRecordsCarryTemperatureMaskAndDoor)
{
    Bytes t1 = Record(2001, T0, 1, 0x81);
    t1.insert(t1.end(), {0x01, 0x6D, 1, 0}); // 36.5, mask on, door opened
    Bytes t2 = Record(2002, T0, 1, 0);
    t2.insert(t2.end(), {0xFF, 0xFF, 0, 2}); // no temperature, not opened (no mask)
    StoreDeviceTRecord(DeviceSession(), View(Payload(36, 9, t1)), RecordDownloaded);
    StoreQueriedTRecord(DeviceSession(), View(Payload(36, 9, t2)));
    EXPECT_DOUBLE_EQ(Col("temperature", "2001").toDouble(), 36.5);
    EXPECT_EQ(Col("mask", "2001").toInt(), 1);
    EXPECT_EQ(Col("OpenDoorFlag", "2001").toInt(), 1);
    EXPECT_EQ(Col("whynoopen", "2001").toInt(), 0);
    EXPECT_EQ(Col("CheckType", "2001").toInt(), 1);
    EXPECT_DOUBLE_EQ(Col("temperature", "2002").toDouble(), 0.0);
    EXPECT_EQ(Col("OpenDoorFlag", "2002").toInt(), 0);
    EXPECT_EQ(Col("whynoopen", "2002").toInt(), 2);
}

TEST_P(RecordStoreTest, PushedRecordsNameTheirOwnTerminal)
{
    // Terminal 5002 overrides every state with 1; an unknown terminal is named by its machine id.
    StoreLiveRecord(DeviceSession(), View(Payload(24, 8, Record(3001, T0, 1, 0), 5002)), RecordPushed);
    Bytes t = Record(3002, T0, 1, 0);
    t.insert(t.end(), {0x01, 0x6D, 1, 0});
    StoreLiveTRecord(DeviceSession(), View(Payload(28, 8, t, 777777)), RecordPushed);
    EXPECT_EQ(Col("Sensorid", "3001").toInt(), 4);
    EXPECT_EQ(Col("CheckType", "3001").toInt(), 1);
    EXPECT_EQ(Col("Sensorid", "3002").toInt(), 777777);
    // A terminal added after the rows were first read is found too.
    Exec("insert into FingerClient(Clientid,ClientNumber,ClientName,RecStatus) values(5003,9,'New',1)");
    StoreLiveRecord(DeviceSession(), View(Payload(24, 8, Record(3003, T0, 1, 1), 5003)), RecordPushed);
    EXPECT_EQ(Col("Sensorid", "3003").toInt(), 9);
    EXPECT_EQ(Col("CheckType", "3003").toInt(), 0);
}

TEST_P(RecordStoreTest, ARecordOfAnotherTerminalAtTheSameSecondIsStoredOnce)
{
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('1001','2024-03-01 08:00:00',7)");
    StoreDeviceRecord(DeviceSession(), View(Payload(28, 5, Record(1001, T0, 1, 0))), RecordDownloaded);
    EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 1);
    EXPECT_EQ(Col("Sensorid", "1001").toInt(), 7);
}

// Inside a download the duplicate rule holds whatever order the records come in: a punch already
// stored (from another terminal, earlier or later than the download's other records) or met twice in
// the download is stored once, and the rows of a download that was rolled back count for nothing.
TEST_P(RecordStoreTest, ADownloadStoresEachPunchOnceInAnyOrder)
{
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('1','2024-03-01 08:00:05',7)");
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('2','2024-03-01 09:00:00',7)");
    const auto store = [](const char *user, const char *time) {
        CheckinRow row;
        row.Sensorid = 3;
        row.Userid = QString::fromLatin1(user);
        row.CheckTime = QString::fromLatin1(time);
        return StoreDownloadedCheckin(row);
    };
    {
        CheckinDownload undone; // its rows are rolled back when it ends uncommitted
        EXPECT_EQ(store("1", "2024-03-01 08:00:09"), CheckinStoreResult::Stored);
        EXPECT_EQ(store("3", "2024-03-01 08:00:09"), CheckinStoreResult::Stored);
    }
    const struct
    {
        const char *user, *time;
        CheckinStoreResult result;
    } cases[] = {
        {"1", "2024-03-01 08:00:00", CheckinStoreResult::Stored},    // before the stored punch
        {"1", "2024-03-01 08:00:05", CheckinStoreResult::Duplicate}, // the stored punch
        {"1", "2024-03-01 08:00:09", CheckinStoreResult::Stored},    // after it (its undone row is gone)
        {"1", "2024-03-01 08:00:07", CheckinStoreResult::Stored},    // back in time
        {"1", "2024-03-01 08:00:09", CheckinStoreResult::Duplicate}, // twice in the download
        {"1", "2024-03-01 08:00:07", CheckinStoreResult::Duplicate},
        {"2", "2024-03-01 08:00:00", CheckinStoreResult::Stored}, // before a later stored punch
        {"2", "2024-03-01 09:00:00", CheckinStoreResult::Duplicate},
        {"3", "2024-03-01 08:00:09", CheckinStoreResult::Stored}, // its undone row is gone
        {"3", "2024-03-01 08:00:09", CheckinStoreResult::Duplicate},
    };
    CheckinDownload download;
    for (const auto &c : cases)
        EXPECT_EQ(store(c.user, c.time), c.result) << c.user << " " << c.time;
    ASSERT_TRUE(download.commit());
    EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 2 + 5);
    EXPECT_EQ(Scalar("select count(*) from (select Userid, CheckTime from Checkinout group by Userid, CheckTime) t").toInt(),
              2 + 5);
}

// Rows stored in one go get the results they would get one by one, in their order: a punch stored
// already or met earlier among the rows is a duplicate, and a row the database refuses fails alone,
// inside a download's transaction or outside of any.
TEST_P(RecordStoreTest, RowsStoredInOneGoGetTheirOwnResults)
{
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('1','2024-03-01 08:00:05',7)");
    if (kind() == DbKind::SQLite) {
        Exec("create trigger stlx_refuse before insert on Checkinout when new.Userid='66' "
             "begin select raise(abort, 'refused by the test'); end");
    } else {
        Exec("create or replace function stlx_refuse() returns trigger language plpgsql as $f$ begin if new.Userid='66' "
             "then raise exception 'refused by the test'; end if; return new; end $f$");
        Exec("create trigger stlx_refuse before insert on Checkinout for each row execute function stlx_refuse()");
    }
    using R = CheckinStoreResult;
    const struct
    {
        const char *user, *time;
        R result;
    } cases[] = {
        {"1", "2024-03-01 08:00:00", R::Stored},    {"1", "2024-03-01 08:00:05", R::Duplicate}, // stored already
        {"2", "2024-03-01 08:00:05", R::Stored},    {"2", "2024-03-01 08:00:05", R::Duplicate}, // twice among the rows
        {"66", "2024-03-01 08:00:05", R::Failed},   {"3", "2024-03-01 08:00:05", R::Stored},
        {"1", "2024-03-01 08:00:00", R::Duplicate},
    };
    for (const bool inDownload : {false, true}) {
        SCOPED_TRACE(inDownload ? "inside a download" : "on their own");
        Exec("delete from Checkinout where Sensorid=3");
        std::vector<CheckinRow> rows;
        for (const auto &c : cases) {
            CheckinRow row;
            row.Sensorid = 3;
            row.Userid = QString::fromLatin1(c.user);
            row.CheckTime = QString::fromLatin1(c.time);
            rows.push_back(row);
        }
        std::vector<CheckinStoreResult> results;
        if (inDownload) {
            CheckinDownload download;
            results = StoreCheckins(rows);
            ASSERT_TRUE(download.commit());
        } else {
            results = StoreCheckins(rows);
        }
        ASSERT_EQ(results.size(), std::size(cases));
        for (std::size_t i = 0; i < results.size(); ++i)
            EXPECT_EQ(results[i], cases[i].result) << cases[i].user << " " << cases[i].time;
        EXPECT_TRUE(LastCheckinStoreError().contains("refused by the test")) << LastCheckinStoreError().toStdString();
        EXPECT_EQ(Scalar("select count(*) from Checkinout where Sensorid=3").toInt(), 3);
        EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 4);
    }
}

// A download in batches stores each punch once across its batches and against what is stored, lets
// every look-up and other store meanwhile see the rows it gathered, and counts the duplicates.
TEST_P(RecordStoreTest, ADownloadInBatchesStoresEachPunchOnce)
{
    Exec("insert into Checkinout(Userid,CheckTime,Sensorid) values('7','2024-03-01 08:00:07',7)");
    const auto row = [](int k) {
        CheckinRow r;
        r.Sensorid = 3;
        r.Userid = QString::number(k % 500);
        r.CheckTime = TerminalTimeText(T0 + static_cast<std::uint32_t>(k % 6000));
        return r;
    };
    CheckinRow pushed;
    {
        CheckinDownload download({}, CheckinDownload::Writing::InBatches);
        // 12,000 records, each punch twice: the repeats 6,000 rows apart, in the same batch or the next.
        for (int k = 0; k < 12000; ++k) {
            ASSERT_NE(StoreDownloadedCheckin(row(k)), CheckinStoreResult::Failed) << k;
            if (k == 100) {
                EXPECT_TRUE(CheckRecordExists(row(99).Userid, row(99).CheckTime));
                pushed = row(100);
                pushed.Sensorid = 9;
                EXPECT_EQ(StoreCheckin(pushed), CheckinStoreResult::Duplicate);
            }
        }
        ASSERT_TRUE(download.commit());
        if (kind() == DbKind::PostgreSQL) {
            EXPECT_EQ(download.duplicates(), 6000 + 1); // the punch stored before, at k = 7
        }
    }
    EXPECT_EQ(Scalar("select count(*) from Checkinout").toInt(), 6000);
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Sensorid=3").toInt(), 6000 - 1);
    EXPECT_EQ(Scalar("select count(*) from (select Userid, CheckTime from Checkinout group by Userid, CheckTime) t").toInt(),
              6000);
}

TEST_P(RecordStoreTest, ABatchKeepsItsRowsWhenOneInsertIsRefused)
{
    {
        CheckinBatch batch;
        CheckinRow row;
        row.Sensorid = 3;
        row.Userid = "1";
        row.CheckTime = "2024-03-01 08:00:00";
        EXPECT_EQ(StoreCheckin(row), CheckinStoreResult::Stored);
        row.Userid = QString(40, '9'); // longer than the column: the server refuses it
        StoreCheckin(row);
        row.Userid = "2";
        EXPECT_EQ(StoreCheckin(row), CheckinStoreResult::Stored);
    }
    EXPECT_EQ(Scalar("select count(*) from Checkinout where Userid in ('1','2')").toInt(), 2);
    // Inside a batch and outside one, a stored check-in is found by employee and time, no other.
    {
        CheckinBatch batch;
        EXPECT_TRUE(CheckRecordExists("2", "2024-03-01 08:00:00"));
    }
    EXPECT_TRUE(CheckRecordExists("1", "2024-03-01 08:00:00"));
    EXPECT_FALSE(CheckRecordExists("1", "2024-03-01 08:00:01"));
    EXPECT_FALSE(CheckRecordExists("3", "2024-03-01 08:00:00"));
}

// Each store reads only a payload of its own layout's length: a record of another terminal family (the
// 37-byte version-4 records, the 16-byte ones) or a cut one is never read from the wrong bytes.
TEST_P(RecordStoreTest, EveryPayloadIsCheckedAgainstItsLayout)
{
    using Store = std::function<void(const ResultPayload &)>;
    const Store download = [](const ResultPayload &p) { StoreDeviceRecord(DeviceSession(), p, RecordDownloaded); };
    const Store downloadT = [](const ResultPayload &p) { StoreDeviceTRecord(DeviceSession(), p, RecordDownloaded); };
    const Store live = [](const ResultPayload &p) { StoreLiveRecord(DeviceSession(), p, RecordPushed); };
    const Store liveT = [](const ResultPayload &p) { StoreLiveTRecord(DeviceSession(), p, RecordPushed); };
    const Store queried = [](const ResultPayload &p) { StoreQueriedRecord(DeviceSession(), p); };
    const Store queriedT = [](const ResultPayload &p) { StoreQueriedTRecord(DeviceSession(), p); };
    const struct
    {
        const char *name;
        const Store &store;
        std::size_t size, offset;
        bool stored;
    } cases[] = {
        {"download", download, 28, 5, true},
        {"download cut short", download, 10, 5, false},
        {"download of 37-byte records", download, 52, 5, false},
        {"download of 16-byte records", download, 32, 5, false},
        {"T-record download", downloadT, 36, 9, true},
        {"T-record download cut short", downloadT, 35, 9, false},
        {"push", live, 24, 8, true},
        {"push of a 37-byte record", live, 48, 8, false},
        {"push cut short", live, 23, 8, false},
        {"T-record push", liveT, 28, 8, true},
        {"T-record push of the plain size", liveT, 24, 8, false},
        {"query", queried, 32, 8, true},
        {"query of 37-byte records", queried, 56, 8, false},
        {"T-record query", queriedT, 36, 9, true},
        {"T-record query cut short", queriedT, 30, 9, false},
    };
    std::uint64_t id = 6000;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Bytes record = Record(++id, T0, 1, 0);
        record.insert(record.end(), {0x01, 0x6D, 1, 0});
        record.resize(std::min(record.size(), c.size - c.offset));
        c.store(View(Payload(c.size, c.offset, record, 5001)));
        EXPECT_EQ(Scalar("select count(*) from Checkinout where Userid=:u", {{"u", QString::number(id)}}).toInt(),
                  c.stored ? 1 : 0);
    }
    EXPECT_EQ(Scalar("select count(*) from Checkinout where CheckTime is null").toInt(), 0);
}

STLX_BOTH_KINDS(RecordStoreTest);
