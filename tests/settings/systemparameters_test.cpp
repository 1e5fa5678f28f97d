// The system parameters page: the communication and download settings in Att.ini, the port rules, the
// download timer re-armed at once, and custom fields whose removal takes their values along.
#include "attendance/rules.h"
#include "core/settings.h"
#include "platform/inifile.h"
#include "settings/systemparameters.h"
#include "settings_fixture.h"

#include <vector>

namespace {

// Fixture for the parameters page: it grants only the right this page asks for, starts from
// default settings and records each port the page wants to move the library to.
class SystemParameters : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        // Replaces the wider word of the base fixture with 1 + 4 = 5, so the tests show that item
        // 2 is sufficient by itself.
        LoginUser.Power[1] = SystemWord({2});
        BaseSet = TBaseSet();
        // A value no save stores here, so the 1 expected later can only come from the save.
        BaseSet.TimezoneIndex = -1;
        changes.clear();
    }
    void TearDown() override
    {
        BaseSet = TBaseSet();
        SettingsTest::TearDown();
    }
    // Reads the file back instead of trusting BaseSet. A missing key and an empty value both give
    // an empty text.
    QString Comm(const char *key) { return AttIni().readString("CommSetting", QString::fromLatin1(key)); }

    // A standard vector: Qt 6.4 compares two empty lists with a memcmp of a null pointer.
    std::vector<int> changes;
    // Notes the port and reports success, so no real library is needed.
    TPortChange change = [this](int port) {
        changes.push_back(port);
        return true;
    };
};

// The cases build on each other: BaseSet.NetPort is not reset between them, so a refused port must
// leave the 5010 stored by the case before it.
TEST_P(SystemParameters, PortsAreCheckedAndAnEmptyPortStores5010)
{
    BaseSet.NetPort = 6000;
    TCommParameters values = CommParametersFromSettings();
    struct Case
    {
        const char *typed;
        TActionOutcome outcome;
        int stored;
        // The ports handed to the change callback in this case; empty when it must not be called.
        std::vector<int> moves;
    } cases[] = {
        {"6000", TActionOutcome::Done, 6000, {}}, // unchanged: the library is not touched
        {"", TActionOutcome::Done, 5010, {5010}},     {"0", TActionOutcome::Refused, 5010, {}},
        {"65536", TActionOutcome::Refused, 5010, {}}, {"65535", TActionOutcome::Done, 65535, {65535}},
    };
    for (const Case &c : cases) {
        changes.clear();
        values.port = QString::fromLatin1(c.typed);
        EXPECT_EQ(ApplyCommParameters(op, LoginUser, values, "Comm", change), c.outcome) << c.typed;
        EXPECT_EQ(BaseSet.NetPort, c.stored) << c.typed;
        EXPECT_EQ(changes, c.moves) << c.typed;
        if (c.outcome == TActionOutcome::Done) {
            EXPECT_EQ(Comm("NETPort"), QString::number(c.stored)) << c.typed;
        }
    }
    // The items are positions in a choice list, while the file holds the value behind them:
    // position 4 is stored as 5 and position 2 as 300. The port is still 65535 from the last case,
    // so it counts as unchanged.
    values.comDelayItem = 4;
    values.rs485Item = 2;
    values.timezone = true;
    values.mask = true;
    ASSERT_EQ(ApplyCommParameters(op, LoginUser, values, "Comm", change), TActionOutcome::Done);
    EXPECT_EQ(Comm("COM_RespTimeout"), "5");
    EXPECT_EQ(Comm("RS485DelayTime"), "300");
    EXPECT_EQ(Comm("DisplayMask"), "1");
    // No such port is entered in this test; the save writes the key all the same.
    EXPECT_EQ(Comm("FaceNETPort"), "33302");
    EXPECT_EQ(AttIni().readString("System", "Timezone"), "1");
    EXPECT_EQ(BaseSet.TimezoneIndex, 1);
    EXPECT_TRUE(BaseSet.IsMask);
    EXPECT_EQ(op.informed.last(), Box("设置成功！"));
    EXPECT_TRUE(LogLines().contains(QString::fromUtf8("参数设定-Comm")));
}

TEST_P(SystemParameters, DownloadTimesAreStoredAndTheTimerReArmedAtOnce)
{
    QList<bool> armed;
    const auto arm = [&](bool on) { armed << on; };
    TDownloadExport values = DownloadExportFromSettings();
    // One usable time, a blank input mask, an impossible hour, a one-digit hour and an empty text.
    // The unusable ones are stored empty without refusing the save, and "7:05" is padded to
    // "07:05".
    values.times = {"08:30", "  :  ", "25:00", "7:05", ""};
    values.enableExport = true;
    // Export without a folder refuses the whole save: the valid times are not stored either and
    // the timer is left alone.
    EXPECT_EQ(ApplyDownloadExport(op, LoginUser, values, "Download", arm), TActionOutcome::Refused); // no folder
    EXPECT_EQ(op.informed, QStringList{Box("尚未选择导出路径！")});
    EXPECT_TRUE(armed.isEmpty());
    EXPECT_TRUE(Comm("DownloadTime1").isEmpty());

    values.exportPath = m_dir.path() + "/Text/";
    ASSERT_EQ(ApplyDownloadExport(op, LoginUser, values, "Download", arm), TActionOutcome::Done);
    EXPECT_EQ(Comm("DownloadTime1"), "08:30");
    EXPECT_EQ(Comm("DownloadTime2"), "");
    EXPECT_EQ(Comm("DownloadTime3"), "");
    EXPECT_EQ(Comm("DownloadTime4"), "07:05");
    EXPECT_EQ(Comm("EnableExport"), "1");
    EXPECT_EQ(armed, QList<bool>{true});
    // The next time depends on the clock when the test runs: at 08:00 it is 08:30, at noon it is
    // 07:05 again. Both are therefore accepted.
    EXPECT_TRUE(BaseSet.NextDownloadTime == "08:30" || BaseSet.NextDownloadTime == "07:05");

    // With no time left the timer is switched off by an explicit call with false, not merely left
    // unarmed.
    values.times = {"", "", "", "", ""};
    ASSERT_EQ(ApplyDownloadExport(op, LoginUser, values, "Download", arm), TActionOutcome::Done);
    EXPECT_EQ(armed, (QList<bool>{true, false}));
    EXPECT_TRUE(BaseSet.NextDownloadTime.isEmpty());
}

TEST_P(SystemParameters, RemovedCustomFieldsTakeTheirValuesInOneStep)
{
    TCustomFields fields(*DM, op);
    for (const char *name : {"A", "B", "C"})
        ASSERT_EQ(fields.Add(name), TActionOutcome::Done);
    EXPECT_EQ(fields.Add("B"), TActionOutcome::Refused);
    // The names are kept in one text with a comma after each, so a name containing a comma would
    // read back as two fields.
    EXPECT_EQ(fields.Add("x,y"), TActionOutcome::Refused);
    // Names are compared with case, so "b" is not a duplicate of "B".
    EXPECT_EQ(fields.Add("b"), TActionOutcome::Done);
    op.answers.push_back(SureAnswer{true, false, false});
    // Positions count from 0: 3 is the fourth field.
    ASSERT_EQ(fields.Delete(3), TActionOutcome::Done); // "b" again
    EXPECT_EQ(Scalar("select CustomField from BasePara").toString(), "A,B,C,");
    // OtherInfo holds the values by field position, each ended by a comma. The second employee has
    // a value for the first field only.
    Exec("insert into Userinfo (Userid, UserCode, Name, OtherInfo) values ('1', '1', 'one', '1,2,3,')");
    Exec("insert into Userinfo (Userid, UserCode, Name, OtherInfo) values ('2', '2', 'two', '1,')");

    // Removes "B" at position 1 together with the second value of each employee: "1,2,3," becomes
    // "1,3,", while "1," has no second value and stays. If the values did not move along, 2 would
    // show up under "C".
    ASSERT_EQ(fields.Delete(1), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select CustomField from BasePara").toString(), "A,C,");
    EXPECT_EQ(BasePar.CustomField, "A,C,");
    EXPECT_EQ(Scalar("select OtherInfo from Userinfo where Userid = '1'").toString(), "1,3,");
    EXPECT_EQ(Scalar("select OtherInfo from Userinfo where Userid = '2'").toString(), "1,");
    EXPECT_EQ(fields.Names(), (QStringList{"A", "C"}));

    ASSERT_EQ(fields.Clear(), TActionOutcome::Done);
    EXPECT_EQ(Scalar("select CustomField from BasePara").toString(), "");
    EXPECT_EQ(Scalar("select OtherInfo from Userinfo where Userid = '1'").toString(), "");
}

TEST_P(SystemParameters, WithoutTheRightNothingIsStored)
{
    // Items on both sides of 2 are granted, 1 + 2 + 8 + 1024 = 1035, so a check of the wrong bit
    // would let the saves through.
    LoginUser.Power[1] = SystemWord({1, 3, 10});
    TCommParameters values = CommParametersFromSettings();
    values.port = "7000";
    EXPECT_EQ(ApplyCommParameters(op, LoginUser, values, "Comm", change), TActionOutcome::Refused);
    TDownloadExport download = DownloadExportFromSettings();
    download.times[0] = "09:00";
    // The callback is empty: a refused save has to return before it would arm the timer.
    EXPECT_EQ(ApplyDownloadExport(op, LoginUser, download, "Download", {}), TActionOutcome::Refused);
    TCustomFields fields(*DM, op);
    EXPECT_EQ(fields.Add("A"), TActionOutcome::Refused);
    TFieldValueLists lists(*DM, op);
    EXPECT_EQ(lists.Add(1, "Manager"), TActionOutcome::Refused);
    // Four attempts, one message each, and nothing else said.
    EXPECT_EQ(op.informed, QStringList(4, Box("没有操作权限！")));
    EXPECT_TRUE(changes.empty());
    EXPECT_TRUE(Comm("NETPort").isEmpty());
    EXPECT_TRUE(Comm("DownloadTime1").isEmpty());
    EXPECT_EQ(Scalar("select count(*) from DefineField").toInt(), 0);
}

TEST_P(SystemParameters, FieldValueListsKeepOneOfEachValue)
{
    TFieldValueLists lists(*DM, op);
    ASSERT_EQ(lists.Add(2, "Bachelor"), TActionOutcome::Done);
    ASSERT_EQ(lists.Add(2, "Master"), TActionOutcome::Done);
    // A value may occur once within the list of its field.
    EXPECT_EQ(lists.Add(2, "Master"), TActionOutcome::Refused);
    ASSERT_EQ(lists.Add(3, "Physics"), TActionOutcome::Done);
    EXPECT_EQ(lists.Values(2), (QStringList{"Bachelor", "Master"}));
    ASSERT_EQ(lists.Delete(2, "Bachelor"), TActionOutcome::Done);
    // Takes the remaining "Master"; the list of field 3 must survive, so the removal has to be
    // limited to the given field.
    ASSERT_EQ(lists.Clear(2), TActionOutcome::Done);
    EXPECT_TRUE(lists.Values(2).isEmpty());
    EXPECT_EQ(lists.Values(3), QStringList{"Physics"});
}

// Runs the tests on each kind of database, so the statements behind the fields and lists have to
// work on both.
STLX_BOTH_KINDS(SystemParameters);

} // namespace
