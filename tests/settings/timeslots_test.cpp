// The time-slot tab: the proposals made on leaving the time editors, the check before a slot is
// written, the name look-up, and the slots that may not be deleted.
#include "scheduling_fixture.h"
#include "settings/timeslots.h"

namespace {

class TimeSlots : public SchedulingTest
{
};

// Leaving the on-duty and then the off-duty editor proposes both windows and the work minutes; the
// slot then stores exactly what the editors hold and shows it again.
TEST_P(TimeSlots, LeavingTheTimesProposesWindowsAndWorkMinutesThatAreStoredAsShown)
{
    const struct
    {
        const char *on, *off, *checkInFrom;
        const char *in1, *in2, *out1, *out2, *minutes;
    } cases[] = {
        {"07:30", "16:45", "  :  ", "05:30", "09:30", "14:45", "18:45", "555"},
        {"01:15", "09:15", "  :  ", "23:15", "03:15", "07:15", "11:15", "480"},
        {"23:00", "07:00", "  :  ", "21:00", "01:00", "05:00", "09:00", "480"},
        {"22:00", "06:00", "  :  ", "20:00", "00:00", "04:00", "08:00", "480"},
        {"08:00", "08:00", "  :  ", "06:00", "10:00", "06:00", "10:00", "1440"},
        // A filled check-in start keeps both check-in editors.
        {"08:00", "12:00", "07:00", "07:00", "  :  ", "10:00", "14:00", "240"},
        // No on-duty time: the check-out window is proposed, the minutes become 480.
        {"  :  ", "17:30", "  :  ", "  :  ", "  :  ", "15:30", "19:30", "480"},
    };
    TTimeSlotEditor editor(*DM, op);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.on) + " " + c.off);
        TTimeSlotEditors e;
        e.name = QStringLiteral("S") + QString::fromLatin1(c.on) + QString::fromLatin1(c.off);
        e.onDuty = QString::fromLatin1(c.on);
        e.checkInFrom = QString::fromLatin1(c.checkInFrom);
        e.workMinutes = QStringLiteral("1");
        ProposeCheckInWindow(e);
        EXPECT_EQ(e.workMinutes, "1"); // leaving the on-duty editor never touches the minutes
        e.offDuty = QString::fromLatin1(c.off);
        ProposeCheckOutWindowAndMinutes(e);
        EXPECT_EQ(e.checkInFrom, c.in1);
        EXPECT_EQ(e.checkInTo, c.in2);
        EXPECT_EQ(e.checkOutFrom, c.out1);
        EXPECT_EQ(e.checkOutTo, c.out2);
        EXPECT_EQ(e.workMinutes, c.minutes);
    }

    // An off-duty text that is no time changes nothing.
    TTimeSlotEditors e;
    e.onDuty = QStringLiteral("08:00");
    e.offDuty = QStringLiteral("25:00");
    const TTimeSlotEditors before = e;
    ProposeCheckOutWindowAndMinutes(e);
    EXPECT_EQ(e, before);

    // 22:00 to 06:00 stored and shown again as typed and proposed.
    e = TTimeSlotEditors();
    e.name = QStringLiteral("Night");
    e.onDuty = QStringLiteral("22:00");
    ProposeCheckInWindow(e);
    e.offDuty = QStringLiteral("06:00");
    ProposeCheckOutWindowAndMinutes(e);
    e.workDays = QStringLiteral("0.5");
    e.mustOut = false;
    e.overtime = true;
    int id = 0;
    ASSERT_EQ(editor.Add(e, nullptr, &id), TActionOutcome::Done);
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_EQ(Rows("select Timename, Intime, Outtime, BIntime, EIntime, BOuttime, EOuttime, Latetime, Leavetime, Longtime, "
                   "MustIn, MustOut, IsFreeTime, IsOverTime from TimeTable where Timeid = :id",
                   {{"id", id}}),
              QStringList{"Night|22:00|06:00|20:00|00:00|04:00|08:00|5|5|480|1|0|0|1"});
    TTimeSlotEditors shown;
    ASSERT_TRUE(editor.Show(id, shown));
    TTimeSlotEditors expected = e;
    expected.workDays = QStringLiteral("0.50");
    EXPECT_EQ(shown, expected);
}

// The check refuses the first editor that holds no value in the order of the tab, with the focus
// there; the work days refuse every spelling of zero.
TEST(TimeSlotCheck, RefusesTheFirstBadEditorAndEverySpellingOfZeroWorkDays)
{
    const auto valid = [] {
        TTimeSlotEditors e;
        e.name = QStringLiteral("Day");
        e.onDuty = e.checkInFrom = e.checkInTo = QStringLiteral("08:00");
        e.offDuty = e.checkOutFrom = e.checkOutTo = QStringLiteral("17:00");
        return e;
    };
    const struct
    {
        QString TTimeSlotEditors::*editor;
        const char *text;
        TTimeSlotField failed;
    } cases[] = {
        {&TTimeSlotEditors::onDuty, "  :  ", TTimeSlotField::OnDuty},
        {&TTimeSlotEditors::offDuty, "24:00", TTimeSlotField::OffDuty},
        {&TTimeSlotEditors::checkInFrom, "8:6x", TTimeSlotField::CheckInFrom},
        {&TTimeSlotEditors::checkInTo, "", TTimeSlotField::CheckInTo},
        {&TTimeSlotEditors::checkOutFrom, "12:60", TTimeSlotField::CheckOutFrom},
        {&TTimeSlotEditors::checkOutTo, "ab:cd", TTimeSlotField::CheckOutTo},
        {&TTimeSlotEditors::late, "", TTimeSlotField::Late},
        {&TTimeSlotEditors::early, "1000", TTimeSlotField::Early},
        {&TTimeSlotEditors::workDays, "0", TTimeSlotField::WorkDays},
        {&TTimeSlotEditors::workDays, "0.0", TTimeSlotField::WorkDays},
        {&TTimeSlotEditors::workDays, "00", TTimeSlotField::WorkDays},
        {&TTimeSlotEditors::workDays, "0.", TTimeSlotField::WorkDays},
        {&TTimeSlotEditors::workDays, ".", TTimeSlotField::WorkDays},
        {&TTimeSlotEditors::workDays, "x", TTimeSlotField::WorkDays},
        {&TTimeSlotEditors::workMinutes, "12.5", TTimeSlotField::WorkMinutes},
        {&TTimeSlotEditors::workMinutes, "-1", TTimeSlotField::WorkMinutes},
        {&TTimeSlotEditors::workDays, "0.5", TTimeSlotField::None},
        {&TTimeSlotEditors::late, "0", TTimeSlotField::None},
        {&TTimeSlotEditors::checkInFrom, "9:05", TTimeSlotField::None},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedOperator op;
        TTimeSlotEditors e = valid();
        e.*c.editor = QString::fromLatin1(c.text);
        TTimeSlotField failed = TTimeSlotField::Name;
        EXPECT_EQ(CheckTimeSlotInput(e, op, &failed), c.failed == TTimeSlotField::None);
        EXPECT_EQ(failed, c.failed);
        EXPECT_EQ(op.informed, c.failed == TTimeSlotField::None
                                   ? QStringList()
                                   : QStringList{MsgBoxCaption + QString::fromUtf8("|输入的信息有误！")});
    }
    // Two bad editors: the first in tab order is named. No name: refused without a message.
    ScriptedOperator op;
    TTimeSlotEditors e = valid();
    e.early = QString();
    e.offDuty = EmptyTimeText;
    TTimeSlotField failed = TTimeSlotField::None;
    EXPECT_FALSE(CheckTimeSlotInput(e, op, &failed, QStringLiteral("System")));
    EXPECT_EQ(failed, TTimeSlotField::OffDuty);
    EXPECT_EQ(op.informed, QStringList{QString::fromUtf8("System|输入的信息有误！")});
    e = valid();
    e.name.clear();
    EXPECT_FALSE(CheckTimeSlotInput(e, op, &failed));
    EXPECT_EQ(failed, TTimeSlotField::Name);
    EXPECT_EQ(op.informed.size(), 1);
}

TEST_P(TimeSlots, LeavingTheNameLoadsTheSlotOfThatNameInAnyCaseOrStartsAfresh)
{
    AddSlot("Early", "06:00", "14:00");
    const int late = AddSlot("Late", "14:00", "22:00");
    TTimeSlotEditor editor(*DM, op);

    TTimeSlotEditors e;
    e.name = QStringLiteral("LATE");
    EXPECT_EQ(editor.LeaveName(e), late);
    EXPECT_EQ(e.name, "Late");
    EXPECT_EQ(e.onDuty, "14:00");
    EXPECT_EQ(e.workDays, "1.00");

    // Times typed first, a new name last: the times are emptied, so adding is refused.
    e.name = QStringLiteral("Evening");
    e.workMinutes = QStringLiteral("300");
    EXPECT_EQ(editor.LeaveName(e), 0);
    TTimeSlotEditors fresh;
    fresh.name = QStringLiteral("Evening");
    EXPECT_EQ(e, fresh);
    TTimeSlotField failed = TTimeSlotField::None;
    EXPECT_EQ(editor.Add(e, &failed), TActionOutcome::Refused);
    EXPECT_EQ(failed, TTimeSlotField::OnDuty);
    EXPECT_EQ(Count("select count(*) from TimeTable"), 2);

    // "修改" overwrites only with exactly one row selected.
    e.name = QStringLiteral("late");
    editor.LeaveName(e);
    e.workMinutes = QStringLiteral("420");
    op.informed.clear();
    EXPECT_EQ(editor.Change({}, e), TActionOutcome::Nothing);
    EXPECT_EQ(editor.Change({late, late + 1}, e), TActionOutcome::Nothing);
    EXPECT_EQ(editor.Change({late}, e), TActionOutcome::Done);
    EXPECT_EQ(op.informed, QStringList{Box("修改成功！")});
    EXPECT_EQ(Count("select Longtime from TimeTable where Timeid = :id", {{"id", late}}), 420);
}

TEST_P(TimeSlots, ASlotUsedByAShiftOrATemporaryShiftIsKept)
{
    const int inShift = AddSlot("InShift"), inTemp = AddSlot("InTemp"), autoOnly = AddSlot("AutoOnly");
    const int schid = AddShift("Week");
    Exec("insert into SchTime (Schid, BeginDay, Timeid) values (:s, 1, :t)", {{"s", schid}, {"t", inShift}});
    Exec("insert into UserTempshift (Userid, Timeid, Workdate, Isovertime) values ('1', :t, '2024-05-02', 0)", {{"t", inTemp}});
    Exec("insert into UserAutoClass (userid, Timeid) values ('1', :t)", {{"t", autoOnly}});
    TTimeSlotEditor editor(*DM, op);

    for (int id : {inShift, inTemp}) {
        EXPECT_EQ(editor.Delete(id), TActionOutcome::Refused);
        EXPECT_EQ(Count("select count(*) from TimeTable where Timeid = :id", {{"id", id}}), 1);
    }
    EXPECT_EQ(op.informed, QStringList(2, Box("该时段已被使用，需要先删除相关的班次！")));
    EXPECT_EQ(op.pictures, QList<InfoPicture>(2, InfoPicture::Information));

    op.informed.clear();
    EXPECT_EQ(editor.Delete(autoOnly), TActionOutcome::Done);
    EXPECT_TRUE(op.informed.isEmpty());
    EXPECT_EQ(Count("select count(*) from TimeTable where Timeid = :id", {{"id", autoOnly}}), 0);
    EXPECT_EQ(Count("select count(*) from UserAutoClass"), 1); // left as it is
    EXPECT_EQ(editor.Delete(0), TActionOutcome::Nothing);
}

// Selecting a grid cell sets the hint to its slot's values; an empty cell clears it; a name that no
// slot has leaves it as it was.
TEST_P(TimeSlots, TheHintOfAGridCellDescribesItsSlot)
{
    AddSlot("Day", "08:30", "17:30");
    EXPECT_EQ(TimeSlotHint(*DM, "Day", "old"),
              QString::fromUtf8("时间段：Day\r\n\r\n上班时间：08:30\r\n下班时间：17:30\r\n记迟到时间：5  分钟\r\n"
                                "记早退时间：5  分钟\r\n记多少工作日：1.00  日\r\n记多少时长：480  分钟"));
    EXPECT_EQ(TimeSlotHint(*DM, "Gone", "old"), "old");
    EXPECT_EQ(TimeSlotHint(*DM, "", "old"), "");
}

STLX_BOTH_KINDS(TimeSlots);

} // namespace
