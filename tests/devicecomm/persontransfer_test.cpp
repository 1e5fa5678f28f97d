// Person records both ways, the template slots and sizes, and the door-access upload.
#include "core/messagepump.h"
#include "devicecomm/deviceconnect.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/dispatcher.h"
#include "devicecomm/persontransfer.h"
#include "devicecomm/settingswrappers.h"
#include "devicecomm_fixture.h"

#include <QFile>
#include <QSqlQuery>
#include <cstring>

using namespace stlx;

namespace {

// Copies the four bytes out, so the offset need not be aligned, and reads them in the host's byte
// order. The caller keeps offset + 4 within the record; nothing here checks it.
std::uint32_t U32(const QByteArray &rec, int offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, rec.constData() + offset, 4);
    return v;
}

// The counterpart of U32 for fields stored with the most significant byte first, such as the
// access dates of a scheduling record.
std::uint32_t Be32(const QByteArray &rec, int offset)
{
    return sim::GetBe(reinterpret_cast<const std::uint8_t *>(rec.constData()) + offset, 4);
}

// The cast matters where char is signed: a byte such as 0xD0 would otherwise turn negative and
// never equal the expected number.
std::uint8_t At(const QByteArray &rec, int offset)
{
    return static_cast<std::uint8_t>(rec.at(offset));
}

// A person of a list as the library posts it.
QByteArray ListedPerson(std::uint64_t id, int curIdx, int total, std::uint32_t password, int passwordLen, std::uint32_t card,
                        std::uint8_t special, std::uint8_t reserved2, int size = PersonRecordSize)
{
    // Zero filled, so a field the caller does not set, the name for one, reads as zero bytes.
    QByteArray rec(size, '\0');
    // Position and total tell the receiver when the list ends: in the test below, 2 of 3 leaves
    // the wait pending and 3 of 3 completes it.
    std::memcpy(rec.data() + 4, &curIdx, 4);
    std::memcpy(rec.data() + 8, &total, 4);
    // The low five bytes of the id, most significant first, in bytes 12 to 16: 1234567 is 0x12D687
    // and becomes 00 00 12 D6 87. Bits above the fortieth are dropped.
    for (int k = 4; k >= 0; --k, id >>= 8)
        rec[12 + k] = static_cast<char>(id);
    // The length travels beside the number because the number alone loses leading zeros: 1234 with
    // length 6 is the password "001234".
    rec[17] = static_cast<char>(passwordLen);
    rec[18] = 6;
    std::memcpy(rec.data() + 20, &password, 4);
    std::memcpy(rec.data() + 28, &card, 4);
    // The two record layouts keep these last two fields at different offsets, so the requested
    // size decides where they go.
    const bool scheduling = size == SchedulingRecordSize;
    rec[scheduling ? 62 : 106] = static_cast<char>(special);
    rec[scheduling ? 61 : 105] = static_cast<char>(reserved2);
    return rec;
}

// Runs the person code on the shared session and the MemUser table. Tests either build records
// directly or feed events to the dispatcher, without a terminal having to answer.
class PersonTransferTest : public DeviceCommTest
{
protected:
    void SetUp() override
    {
        DeviceCommTest::SetUp();
        // The tests count and look up rows in MemUser, so it is reopened before each of them.
        DM->MemUser.close();
        DM->MemUser.open();
    }
    // Hands a payload straight to the dispatcher under the session's current device index, so a
    // test that wants another index sets it before calling.
    void Dispatch(const QByteArray &payload, int type)
    {
        DispatchDeviceEvent(DeviceSession(), DeviceSession().terminal.devIndex,
                            ResultPayload(payload.constData(), payload.size()), type);
    }
    QString UserField(const QString &id, const QString &field)
    {
        return DM->MemUser.locate("Ucode", {id}) ? DM->MemUser.fieldByName(field).asString() : QString("<none>");
    }
};

} // namespace

TEST_P(PersonTransferTest, RecordsBuiltForTheTerminalByModel)
{
    DeviceSession().terminal.MType = "VA418";
    DeviceSession().terminal.devFlag = 2;
    TPersonInput p;
    p.id = 1099511627775; // the largest id five bytes carry
    p.password = "0012";
    p.name = "Ann";
    p.userFlag = "5";
    p.powerflag = 0x103;
    p.administrator = true;
    p.adminGroup = "5";
    QByteArray rec = BuildPersonRecord(DeviceSession(), p);
    ASSERT_EQ(rec.size(), PersonRecordSize);
    EXPECT_EQ(rec.mid(12, 5), QByteArray(5, '\xFF'));
    // "0012" is sent as the number 12, and the length 4 in byte 17 keeps the two leading zeros.
    EXPECT_EQ(U32(rec, 20), 12u);
    EXPECT_EQ(At(rec, 17), 4);
    EXPECT_EQ(U32(rec, 28), 0xFFFFFFFFu); // no card
    EXPECT_EQ(rec.mid(33, 4), QByteArray("Ann\0", 4));
    // The power flag takes one byte, so 0x103 is cut to 0x03.
    EXPECT_EQ(At(rec, 98), 0x03);
    EXPECT_EQ(At(rec, 99), 0); // modes above 4 are not this terminal's
    // The administrator sets the top bit: the same person without the right gives 0x50 further
    // down.
    EXPECT_EQ(At(rec, 106), 0xD0);
    EXPECT_EQ(At(rec, 105), 5);

    p.password.clear();
    // 4294967297 is 2^32 + 1, so 1 remains after the cut to 32 bits.
    p.card = "4294967297"; // the low 32 bits
    p.administrator = false;
    rec = BuildPersonRecord(DeviceSession(), p);
    // A person without a password gets the marker 0xFFFFFF together with length 0, not the number
    // 0, which could be a real password.
    EXPECT_EQ(U32(rec, 20), 0xFFFFFFu);
    EXPECT_EQ(At(rec, 17), 0);
    EXPECT_EQ(U32(rec, 28), 1u);
    EXPECT_EQ(At(rec, 106), 0x50);

    // Byte 99 depends on the model first, then on the user flag, and on some models on the card
    // and template too: B3X with flag "1" and a card gives 3 with a template and 1 without. A flag
    // that is no number falls back to the model's default, 0 for VA418 and 6 for J8QEX.
    struct ModeCase
    {
        const char *model;
        QString userFlag;
        QString card;
        bool hasTemplate;
        int mode;
    } modes[] = {
        {"MIRU2Y", "0", "", false, 6},     {"MIRU2Y", "5", "", false, 24}, {"MIRU2Y", "1", "", false, 16},
        {"B3X", "1", "77", true, 3},       {"B3X", "1", "77", false, 1},   {"B3X", "4", "", false, 2},
        {"B3X", "0", "77", true, 0},       {"VA418", "x", "", false, 0},   {"J8QEX", "x", "", false, 6},
        {"UKTA5803", "2", "", false, 240},
    };
    for (const ModeCase &c : modes) {
        DeviceSession().terminal.MType = c.model;
        // The other fields of p keep their values from above: no password and no administrator
        // right.
        p.userFlag = c.userFlag;
        p.card = c.card;
        p.hasTemplate = c.hasTemplate;
        EXPECT_EQ(At(BuildPersonRecord(DeviceSession(), p), 99), c.mode) << c.model << " " << c.userFlag.toStdString();
    }

    // Scheduling terminals: the short record with UTF-16 names and the access dates.
    DeviceSession().terminal.MType = "J8QEX";
    // The scheduling bit in the device flags selects the short record here; the remaining bits
    // stay as they were.
    DeviceSession().terminal.devFlag = DEV_TYPE_FLAG_SCHEDULING | 2;
    p.name = QString::fromUtf8("李雷");
    p.accessFrom = QDate(2000, 1, 3);
    p.accessTo = QDate(2024, 5, 31);
    rec = BuildPersonRecord(DeviceSession(), p);
    ASSERT_EQ(rec.size(), SchedulingRecordSize);
    // The name's units go out high byte first: the first character is U+674E, hence 0x67 and then
    // 0x4E.
    EXPECT_EQ(At(rec, 33), 0x67);
    EXPECT_EQ(At(rec, 34), 0x4E);
    // Dates are seconds counted from 2000-01-02, so the start of 2000-01-03 is one day, 86400.
    EXPECT_EQ(Be32(rec, 63), 86400u);
    // The last day counts almost in full: the value is the midnight after it less ten seconds. For
    // 2024-05-31 that is 8917 days * 86400 - 10 = 770428790, or 23:59:50 on that day.
    EXPECT_EQ(Be32(rec, 67), static_cast<std::uint32_t>((QDate(2000, 1, 2).daysTo(QDate(2024, 6, 1))) * 86400 - 10));
    // Without dates both fields must be zero, with nothing left over from the previous build.
    p.accessFrom.reset();
    p.accessTo.reset();
    rec = BuildPersonRecord(DeviceSession(), p);
    EXPECT_EQ(Be32(rec, 63), 0u);
    EXPECT_EQ(Be32(rec, 67), 0u);
}

TEST_P(PersonTransferTest, ListedPersonsLandInTheUserTableOnce)
{
    DeviceSession().terminal.devIndex = 7;
    DeviceSession().terminal.MType = "J8QEX";
    DeviceSession().terminal.devFlag = 4; // names as UTF-16; administrator groups from Rserved2
    DeviceSession().waitingResultTypes = {STLX_RES_DLEMPLOYEE};
    // The wait is set up by hand, as no request goes out: the dispatcher has to move the result
    // from pending to success by itself when the last person arrives.
    DeviceSession().terminal.commRet = CommPending;

    QByteArray first = ListedPerson(1234567, 1, 3, 1234, 6, 0xFFFFFFFF, 0xC0, 17);
    // Zero and then 'B' is one UTF-16 unit, high byte first; read as single bytes the name would
    // end at once. The zeros behind it end the name.
    first[33] = 0;
    first[34] = 'B';
    Dispatch(first, STLX_RES_DLEMPLOYEE);
    // A repeated id must neither add a row nor overwrite the first one: password, card and rights
    // checked below are still those of the first record. It does count as received, which is why
    // receivedCount is 3 while the table holds 2 rows.
    Dispatch(ListedPerson(1234567, 2, 3, 99, 2, 42, 0x10, 5), STLX_RES_DLEMPLOYEE); // the same id again
    EXPECT_EQ(DeviceSession().terminal.commRet, CommPending);
    // The number 0xFFFFF in a listed record means no password, whatever the length says: here the
    // length is 2 and Upwd still comes out empty.
    Dispatch(ListedPerson(55, 3, 3, 0xFFFFF, 2, 42, 0xC5, 5), STLX_RES_DLEMPLOYEE);
    EXPECT_EQ(DeviceSession().terminal.commRet, CommSuccess);
    EXPECT_EQ(DeviceSession().receivedCount, 3);

    EXPECT_EQ(DM->MemUser.recordCount(), 2);
    EXPECT_EQ(UserField("1234567", "Uname"), "B");
    EXPECT_EQ(UserField("1234567", "Upwd"), "001234");
    EXPECT_EQ(UserField("1234567", "UCardNo"), "");
    EXPECT_EQ(UserField("1234567", "UAuth"), "3");
    // An administrator whose group is out of range falls back to group 1, while the valid 5 of
    // person 55 is kept.
    EXPECT_EQ(UserField("1234567", "Uadmingroup"), "1"); // 17 is no group
    EXPECT_EQ(UserField("55", "Upwd"), "");
    EXPECT_EQ(UserField("55", "UCardNo"), "42");
    EXPECT_EQ(UserField("55", "Uadmingroup"), "5");

    // Scheduling terminals send their access dates.
    DM->MemUser.close();
    DM->MemUser.open();
    DeviceSession().waitingResultTypes = {STLX_RES_DLEMPLOYEE_SCHEDULING};
    QByteArray s = ListedPerson(9, 1, 1, 0xFFFFF, 0, 0xFFFFFFFF, 0x50, 0, SchedulingRecordSize);
    sim::PutBe(reinterpret_cast<std::uint8_t *>(s.data()) + 63, 86400, 4);
    // All ones in a date field means that no date is set, so accessto stays empty instead of
    // showing a far future day.
    std::memset(s.data() + 67, 0xFF, 4);
    Dispatch(s, STLX_RES_DLEMPLOYEE_SCHEDULING);
    EXPECT_EQ(UserField("9", "accessfrom"), "2000-01-03");
    EXPECT_EQ(UserField("9", "accessto"), "");
    EXPECT_EQ(UserField("9", "UAuth"), "1");
    // A person without the administrator right has group 0, not the fallback group 1.
    EXPECT_EQ(UserField("9", "Uadmingroup"), "0");
    DeviceSession().waitingResultTypes.clear();
}

// Needs neither database nor terminal, since the slot and size rules follow from the model name.
TEST(TemplateSlotsTest, FingerNumbersFingerIdsAndSizesByModel)
{
    struct Case
    {
        const char *model;
        // n is the template's slot, finger the terminal's number for it and fingerId the id it is
        // stored under. The id is mostly finger - 1, but YU38A maps finger 11 to 13, so neither
        // can be derived from the other.
        int n, finger, fingerId;
    } fingerCases[] = {{"J8QEX", 1, 1, 0},    {"J8QEX", 2, 2, 1},    {"MIRU2Y", 1, 11, 10}, {"YU38A", 1, 11, 13},
                       {"UKTA58", 1, 12, 11}, {"UKTA58", 2, 13, 12}, {"UKTA58", 3, 3, 2}};
    for (const Case &c : fingerCases) {
        DeviceSession().terminal.MType = c.model;
        EXPECT_EQ(TerminalFingerNumber(DeviceSession(), c.n), c.finger) << c.model;
        EXPECT_EQ(TemplateFingerId(DeviceSession(), c.n), c.fingerId) << c.model;
    }
    struct Size
    {
        const char *model;
        int stored;
        bool ok;
        // The size to send is set even when the stored template is refused. UKTA58 accepts a
        // longer template and sends its first 1200 as the size, whereas D1X refuses 2057 for 2056.
        int sent;
    } sizes[] = {{"UKTA58", 1300, true, 1200},  {"UKTA58", 1100, false, 1200}, {"KR4927KX", 6144, true, 6144},
                 {"MIRU2Y", 2056, true, 2056},  {"D1X", 2057, false, 2056},    {"YUMOR9Y", 1028, true, 1028},
                 {"YUMOR1X", 2052, true, 2052}, {"MIRU7", 15360, true, 15360}, {"J8QEX", 338, true, 338},
                 {"J8QEX", 300, false, 338}};
    for (const Size &c : sizes) {
        // Reset for each case, so a size left by the previous model cannot pass for this one's.
        int sent = 0;
        EXPECT_EQ(TemplateUploadSize(c.model, c.stored, sent), c.ok) << c.model << " " << c.stored;
        EXPECT_EQ(sent, c.sent) << c.model;
    }
}

TEST_P(PersonTransferTest, TheDoorAccessUploadSendsPeriodsUpTo24AndGroups2To16)
{
    StartLibrary();
    std::uint16_t termPort = 0;
    sim::TerminalState st;
    st.machineId = 9301;
    sim::Terminal &t = sim.AddListening(termPort, st);
    // The port is known only after AddListening has filled it in, so the database row comes
    // second; its machine id must match the simulated terminal's.
    AddTerminalRow(1, 9301, 1, termPort);
    LoadTerminal(1);
    ASSERT_TRUE(ConnectCurrentDevice(DeviceSession()));
    // 1 and 2 are valid periods; 25 and 26 lie past the last one, 24.
    for (int id : {1, 2, 25, 26}) {
        Exec("insert into AccessTime(AccessTimeid,MonBeginTime,MonEndTime,SunEndTime) values(:id,'08:30:00','17:45','23:59')",
             {{"id", id}});
    }
    for (int id : {0, 1, 2, 17, 18})
        Exec("insert into AccessGroup(AccessGroupid,AccessTimeid1,AccessTimeid2,AccessTimeid3,AccessTimeid4) "
             "values(:id,1,2,259,0)",
             {{"id", id}});
    // Raised by hand around the direct call and lowered right after it, so it does not stay set
    // for what follows.
    BusyFlag = true;
    EXPECT_TRUE(UploadAccessSettings(DeviceSession(), "1(T1)"));
    BusyFlag = false;
    const auto periods = Bodies(t, 0x51);
    ASSERT_EQ(periods.size(), 2u); // 25 ends the pass
    // The period's number, then Monday's begin and end as hour and minute. Times with and without
    // seconds are both accepted.
    EXPECT_EQ(sim::Bytes(periods[0].begin(), periods[0].begin() + 5), (sim::Bytes{1, 8, 30, 17, 45}));
    // Four bytes per day after the number: Sunday as seventh day starts at 1 + 6 * 4 = 25, so its
    // end is in bytes 27 and 28.
    EXPECT_EQ(periods[0][27], 23);
    EXPECT_EQ(periods[0][28], 59);
    const auto groups = Bodies(t, 0x53);
    ASSERT_EQ(groups.size(), 1u); // 0 and 1 are built in; 17 ends the pass
    // The group's number and its four periods, one byte each: the stored 259 is 0x103 and goes out
    // as 3.
    EXPECT_EQ(groups[0], (sim::Bytes{2, 1, 2, 3, 0}));
    EXPECT_NE(op.lines.last().indexOf("更新门禁设置完成"), -1);
}

STLX_BOTH_KINDS(PersonTransferTest);

namespace {

// Adds a running library and simulated terminals, so whole operations run from the database to the
// terminal and back.
class PersonRoadTest : public PersonTransferTest
{
protected:
    void SetUp() override
    {
        PersonTransferTest::SetUp();
        StartLibrary();
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, also when a test broke off in the middle of an
        // operation.
        BusyFlag = false;
        PersonTransferTest::TearDown();
    }
    sim::Terminal &Terminal(int number, std::uint32_t machineId)
    {
        sim::TerminalState st;
        st.machineId = machineId;
        return ListedTerminal(number, st);
    }
    // Keeps three places in step: the employee's row, his right on terminal 1 with PowerFlag 2,
    // and his entry in the selection. The terminal number is fixed, so tests using this list their
    // terminal as number 1.
    void Employee(const QString &id, const QString &name, const QString &card, const QString &pwd, int mgFlag, int group)
    {
        Exec("insert into Userinfo(Userid,UserCode,Name,Cardnum,Pwd,MgFlag,UserFlag,admingroupid) "
             "values(:id,:id,:n,:c,:p,:m,0,:g)",
             {{"id", id}, {"n", name}, {"c", card}, {"p", pwd}, {"m", mgFlag}, {"g", group}});
        Exec("insert into UserPower(Userid,ClientNumber,PowerFlag) values(:id,1,2)", {{"id", id}});
        selected.employees.push_back({id, card, name, pwd, QString::number(mgFlag), "0", QString::number(group), "", ""});
    }
    // The employees selected for the operations on selected employees, in selection order.
    TBatchValues selected;
    // 338 bytes, the size that passes for J8QEX. Byte k is (k * 7 + seed) mod 256, so seed 1
    // starts 1, 8, 15, and templates of different small seeds differ in every byte, which exposes
    // a mix-up of fingers or persons.
    QByteArray Template(int seed)
    {
        QByteArray t(338, '\0');
        for (int k = 0; k < t.size(); ++k)
            t[k] = static_cast<char>((k * 7 + seed) & 0xFF);
        return t;
    }
};

} // namespace

TEST_P(PersonRoadTest, EmployeesWithFingerprintsGoUpAndComeBackEqual)
{
    sim::Terminal &t = Terminal(1, 9401);
    Employee("101", "Ann", "4242", "0012", 3, 5);
    Employee("102", "Bob", "", "", 1, 0);
    Employee("1099511627775", "Max", "7", "9", 1, 0);
    Exec("insert into Userinfo(Userid,Name) values('103','NoRight')"); // no right on the terminal: not sent
    selected.employees.push_back({"103", "", "NoRight", "", "1", "0", "0", "", ""});
    const QByteArray a0 = Template(1), a1 = Template(2), b0 = Template(3);
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('101',0,:t)", {{"t", a0}});
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('101',1,:t)", {{"t", a1}});
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('102',0,:t)", {{"t", b0}});

    RunDeviceOperation(DeviceSession(), doUploadUsersWithTemplates, op, true, selected);
    ASSERT_TRUE(op.lines.join("\n").contains("上传人员和指纹完成")) << op.lines.join("\n").toStdString();
    // The simulator's state is read under its lock. Three persons, as 103 was selected but has no
    // right on the terminal.
    EXPECT_EQ(sim.Locked([&] { return t.state.people.persons.size(); }), 3u);
    EXPECT_EQ(sim.Locked([&] { return t.state.people.templates.size(); }), 3u);
    // One log line for the whole run, not one per person or finger.
    EXPECT_EQ(Scalar("select count(*) from OPLog").toInt(), 1);

    // The terminal marks the enrolled fingers of each person (Fp_Status sits before the two reserved
    // bytes and Special) and counts its users.
    sim.Locked([&] {
        for (auto &person : t.state.people.persons) {
            std::uint32_t bits = 0;
            for (const auto &e : t.state.people.templates)
                if (e.first.first == sim::IdOf(person.data()))
                    bits |= 1u << (e.first.second - 1);
            if (sim::IdOf(person.data()) == 101)
                bits |= 1u << 2; // finger 3 marked, but the terminal has no template for it
            sim::PutBe(person.data() + person.size() - 5, bits, 2);
        }
        t.state.users = static_cast<std::uint32_t>(t.state.people.persons.size());
        return 0;
    });

    // Everything back from the terminal: 101 is still known, with a name of the database's own.
    Exec("delete from UserFinger");
    // With the rights gone too, the right found after the backup must have been written by it.
    Exec("delete from UserPower");
    Exec("delete from Userinfo where Userid<>'101'");
    // Each changed field tests one rule of the merge: the name is kept, while code, password and
    // card are filled from the terminal again.
    Exec("update Userinfo set Name='Anna', Pwd='', UserCode='', Cardnum='1' where Userid='101'");
    // Otherwise lines of the upload would still be in the log that is searched next.
    op.lines.clear();
    RunDeviceOperation(DeviceSession(), doBackupUsersWithTemplates, op, true);
    ASSERT_TRUE(op.lines.join("\n").contains("备份人员完成")) << op.lines.join("\n").toStdString();
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 3);
    EXPECT_EQ(Scalar("select Name from Userinfo where Userid='101'").toString(), "Anna"); // the database's name stays
    EXPECT_EQ(Scalar("select UserCode from Userinfo where Userid='101'").toString(), "101");
    EXPECT_EQ(Scalar("select Name from Userinfo where Userid='102'").toString(), "Bob");
    EXPECT_EQ(Scalar("select Cardnum from Userinfo where Userid='101'").toString(), "4242");
    // The leading zeros survive the round trip through number and length.
    EXPECT_EQ(Scalar("select Pwd from Userinfo where Userid='101'").toString(), "0012");
    EXPECT_EQ(Scalar("select MgFlag from Userinfo where Userid='101'").toInt(), 3);
    EXPECT_EQ(Scalar("select Pwd from Userinfo where Userid='102'").toString(), "");
    EXPECT_EQ(Scalar("select Cardnum from Userinfo where Userid='102'").toString(), "");
    EXPECT_EQ(Scalar("select Name from Userinfo where Userid='1099511627775'").toString(), "Max");
    EXPECT_EQ(Scalar("select PowerFlag from UserPower where Userid='101' and ClientNumber=1").toInt(), 2);
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='101' and Fingerid=0").toByteArray(), a0);
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='101' and Fingerid=1").toByteArray(), a1);
    EXPECT_EQ(Scalar("select FPTemplate from UserFinger where Userid='102' and Fingerid=0").toByteArray(), b0);
    // The marked finger without a template leaves no row and does not fail the backup.
    EXPECT_EQ(Scalar("select count(*) from UserFinger").toInt(), 3);
    EXPECT_EQ(Bodies(t, 0x44).size(), 4u); // exactly the marked fingers, the refused one among them
}

TEST_P(PersonRoadTest, DeletionRemovesTheRightEvenWhereTheTerminalDoesNotKnowHim)
{
    sim::Terminal &t = Terminal(1, 9402);
    Employee("201", "Cy", "", "", 1, 0);
    Employee("202", "Di", "", "", 1, 0);
    RunDeviceOperation(DeviceSession(), doUploadUsers, op, true, selected);
    sim.Locked([&] {
        // Takes one of the two persons off the terminal behind the database's back, so the
        // deletion meets one person it knows and one it does not.
        t.state.people.persons.erase(t.state.people.persons.begin());
        return 0;
    });
    RunDeviceOperation(DeviceSession(), doDeleteUsers, op, true, selected);
    // Both rights are gone, also that of the person the terminal no longer had.
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 0);
    EXPECT_TRUE(sim.Locked([&] { return t.state.people.persons.empty(); }));
    EXPECT_TRUE(op.lines.join("\n").contains("从设备删除人员完成"));
}

TEST_P(PersonRoadTest, RestoreStopsAtATemplateOfTheWrongSizeWithoutSendingIt)
{
    sim::Terminal &t = Terminal(1, 9403);
    // As text "1000" would sort before "301", as a number it comes last; the count of persons
    // below therefore also tests the order.
    Employee("1000", "Ed", "", "", 1, 0);
    Employee("301", "Fe", "", "", 1, 0);
    Employee("302", "Gu", "", "", 1, 0);
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('301',0,:t)", {{"t", Template(4)}});
    // 300 bytes instead of 338: his person record still goes up, and the restore ends at the
    // template.
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('302',0,:t)", {{"t", Template(5).left(300)}});
    Exec("insert into UserFinger(Userid,Fingerid,FPTemplate) values('301',1,:t)", {{"t", QByteArray()}});
    RunDeviceOperation(DeviceSession(), doRestoreUsers, op, true);
    const QString log = op.lines.join("\n");
    // The message counts fingers from 1, so the stored Fingerid 0 is reported as 1.
    EXPECT_TRUE(log.contains("302 上传指纹 1 失败")) << log.toStdString();
    EXPECT_FALSE(log.contains("恢复人员完成"));
    // In the order of the numbers: 301, then 302, whose template is never sent; 1000 is not reached.
    EXPECT_EQ(sim.Locked([&] { return t.state.people.persons.size(); }), 2u);
    EXPECT_EQ(Bodies(t, 0x45).size(), 1u);
    EXPECT_EQ(Scalar("select count(*) from UserFinger where Userid='301'").toInt(), 1); // the empty one is gone
    // A restore that broke off leaves no line in the operator log.
    EXPECT_EQ(Scalar("select count(*) from OPLog").toInt(), 0);
}

// A version-4 terminal lists its persons with 28-byte keys (332-byte results): they cannot be read as
// the ordinary record, so the backup stores nobody, touches no employee and says why.
TEST_P(PersonRoadTest, ABackupOfAVersion4TerminalStoresNobody)
{
    sim::TerminalState st;
    st.machineId = 9404;
    st.version = "04.01.00";
    st.flagByte = 0x41; // version-4 ids, person family 64
    st.protocolByte = 2;
    st.users = 2;
    st.people.recordSize = 71;
    for (int k = 0; k < 2; ++k) {
        sim::Bytes person(71, 0);
        person[4] = static_cast<std::uint8_t>(101 + k); // read as the 5-byte id this would be employee 101 or 102
        person[5] = 0x41;
        st.people.persons.push_back(person);
    }
    ListedTerminal(1, st);
    // An existing 101 with distinct values makes a misread visible: it would overwrite his data,
    // and the second record would add an employee 102.
    Employee("101", "Ann", "4242", "0012", 3, 5);
    RunDeviceOperation(DeviceSession(), doBackupUsers, op, true);

    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 1);
    EXPECT_EQ(Scalar("select Name from Userinfo where Userid='101'").toString(), "Ann");
    EXPECT_EQ(Scalar("select Pwd from Userinfo where Userid='101'").toString(), "0012");
    EXPECT_EQ(Scalar("select MgFlag from Userinfo where Userid='101'").toInt(), 3);
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 1);
    EXPECT_EQ(Scalar("select PowerFlag from UserPower where Userid='101'").toInt(), 2);
    EXPECT_EQ(DM->MemUser.recordCount(), 0);
    const QString log = op.lines.join("\n");
    // The message names the size of the results that could not be read.
    EXPECT_TRUE(log.contains("332")) << log.toStdString();
    EXPECT_TRUE(log.contains(MessageText("Msg17", "备份人员失败"))) << log.toStdString();
    EXPECT_EQ(Scalar("select count(*) from OPLog").toInt(), 0);
}

// The database refuses the backup's writes: a new employee, his right on the terminal, or everything
// while another program holds the SQLite file's write lock. The backup says so as a refused record
// download does (the progress line, the operator log, err.log), never says done, and what it wrote
// before the refusal stays.
TEST_P(PersonRoadTest, ABackupWhoseWritesAreRefusedSaysSoAndNeverDone)
{
    sim::Terminal &t = Terminal(1, 9405);
    Employee("501", "Ann", "", "", 1, 0);
    Employee("502", "Bob", "", "", 1, 0);
    RunDeviceOperation(DeviceSession(), doUploadUsers, op, true, selected);
    sim.Locked([&] {
        // The terminal's user count is brought in line with the persons it now holds before the
        // backups start.
        t.state.users = static_cast<std::uint32_t>(t.state.people.persons.size());
        return 0;
    });
    ASSERT_EQ(sim.Locked([&] { return t.state.users; }), 2u);

    const struct
    {
        const char *what;
        const char *table; // the table whose rows of employee 501 are refused; none: the write lock is held
        // Rows in Userinfo after the refusal. When the right is refused, 501 has already been
        // stored and stays, which makes 1; 502 is not reached in either case, as the backup stops
        // at the first refusal.
        int employeesKept;
    } cases[] = {
        {"an employee refused", "Userinfo", 0},
        {"his right refused", "UserPower", 1},
        {"the write lock held by another program", nullptr, 0},
    };
    const QString errLog = m_dir.path() + "/err.log";
    for (const auto &c : cases) {
        if (!c.table && kind() != DbKind::SQLite)
            continue; // the server's own lock waits are the record download's concern
        SCOPED_TRACE(c.what);
        Exec("delete from UserPower");
        Exec("delete from Userinfo");
        Exec("delete from OPLog");
        // Removed for each case, so the text found later comes from this refusal and not an
        // earlier one.
        QFile::remove(errLog);
        op.lines.clear();
        const QString other = "stlx_other_writer";
        {
            // Lives in its own block because Qt wants no QSqlDatabase object of a connection left
            // when removeDatabase is called.
            QSqlDatabase lockHolder;
            if (c.table) {
                RefuseWrites(c.table, "501");
            } else {
                lockHolder = QSqlDatabase::addDatabase("QSQLITE", other);
                lockHolder.setDatabaseName(DM->database().databaseName());
                ASSERT_TRUE(lockHolder.open());
                // Takes SQLite's write lock at once without writing anything; a plain begin would
                // wait for the first write.
                ASSERT_TRUE(QSqlQuery(lockHolder).exec("begin immediate"));
                // Each write gives up on the lock after a moment instead of the program's five seconds.
                ASSERT_TRUE(QSqlQuery(DM->database()).exec("pragma busy_timeout = 200"));
            }
            RunDeviceOperation(DeviceSession(), doBackupUsers, op, true);
            if (c.table) {
                // Lifted before the checks, so the next case meets only its own refusal.
                AcceptWrites(c.table);
            } else {
                ASSERT_TRUE(QSqlQuery(lockHolder).exec("rollback"));
                lockHolder.close();
                ASSERT_TRUE(QSqlQuery(DM->database()).exec("pragma busy_timeout = 5000"));
            }
        }
        // In the cases with a table no such connection was added, and the call then does nothing.
        QSqlDatabase::removeDatabase(other);

        const QString log = op.lines.join("\n");
        EXPECT_FALSE(log.contains("备份人员完成")) << log.toStdString();
        EXPECT_TRUE(log.contains("备份人员失败")) << log.toStdString();
        EXPECT_TRUE(log.contains("数据库未能保存人员资料")) << log.toStdString();
        EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), c.employeesKept);
        // The operator log holds the refusal and no line of a backup done; under the lock it could
        // hold nothing.
        EXPECT_EQ(Scalar("select count(*) from OPLog").toInt(), c.table ? 1 : 0);
        if (c.table) {
            EXPECT_TRUE(Scalar("select OPlog from OPLog").toString().contains("数据库未能保存人员资料"));
        }
        QFile file(errLog);
        // Under the lock the first write to fail is the one to Userinfo, so that is the name
        // expected in err.log.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly) && file.readAll().contains(c.table ? c.table : "Userinfo"));
    }
    // Once the database takes the rows again the same backup stores both employees and says done.
    op.lines.clear();
    // Starts from what the last case left. Without the lock case that is employee 501 without his
    // right, so the backup must also complete a half-stored person without doubling him.
    RunDeviceOperation(DeviceSession(), doBackupUsers, op, true);
    EXPECT_TRUE(op.lines.join("\n").contains("备份人员完成"));
    EXPECT_EQ(Scalar("select count(*) from Userinfo").toInt(), 2);
    EXPECT_EQ(Scalar("select count(*) from UserPower").toInt(), 2);
}

// A parameterized suite needs its own instantiation to run; the one of the base fixture does not
// cover the tests of this class.
STLX_BOTH_KINDS(PersonRoadTest);
