// The statistics tab's commands and manual handling on both kinds of database: the record and slot
// filters against the rows of a real run, disposal plans carried out on the check-ins with their audit
// rows, a slot made normal with its totals corrected, and the rights each command checks.
#include "attendance/publish.h"
#include "attendance/statistics/analysisviews.h"
#include "attendance/statistics/recorddisposal.h"
#include "attendance/statistics/statisticstab.h"
#include "attendance/statisticsrun.h"
#include "attendance/store.h"
#include "core/db/gridmodel.h"
#include "core/language.h"
#include "core/db/query.h"
#include "statistics_fixture.h"
#include "tests/support/scriptedoperator.h"

#include <QSet>

namespace {

class StatisticsTabTest : public StatisticsDbTest
{
protected:
    void SetUp() override
    {
        StatisticsDbTest::SetUp();
        tab = std::make_unique<TStatisticsTab>(*m_dm, op);
    }
    void TearDown() override
    {
        tab.reset();
        StatisticsDbTest::TearDown();
    }

    StatisticsResult RunWeek(const TEmployeeSelection &who = TEmployeeSelection::FromDeptText("1"))
    {
        return tab->Check(Monday(), Monday().addDays(2), who, operatorUser);
    }
    // The running numbers the data module's table shows through its filter.
    static QSet<int> Shown(TDataSet &table)
    {
        QSet<int> keys;
        for (table.first(); !table.eof(); table.next())
            keys << table.fieldByName("Lsh").asInteger();
        return keys;
    }
    // The analysed records of Li at a time.
    QList<int> RecordsAt(std::initializer_list<const char *> times) const
    {
        QList<int> lshs;
        for (const char *time : times)
            for (const TRecordRow &r : tab->Tables().MemRecord2)
                if (r.Uid == 41 && r.Checktime == QLatin1String(time))
                    lshs << r.Lsh;
        return lshs;
    }
    const TRecordRow *Record(int lsh) const
    {
        for (const TRecordRow &r : tab->Tables().MemRecord2)
            if (r.Lsh == lsh)
                return &r;
        return nullptr;
    }

    ScriptedOperator op;
    std::unique_ptr<TStatisticsTab> tab;
};

} // namespace

TEST_P(StatisticsTabTest, RunTellsItsProgressAndEmptySelections)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    EXPECT_TRUE(tab->HasResults());
    EXPECT_FALSE(tab->IsLongPeriod());
    ASSERT_EQ(op.titles.size(), 1);
    EXPECT_EQ(op.maximum, 3);
    EXPECT_EQ(op.position, 3);
    EXPECT_TRUE(op.labels.contains(QString::fromUtf8("正在审核员工 E42(42) 的考勤数据……")));
    EXPECT_EQ(op.finished, QStringList{QString::fromUtf8("考勤统计分析完成！ ")});
    EXPECT_FALSE(BusyFlag);
    EXPECT_EQ(m_dm->MemRecord2.recordCount(), int(tab->Tables().MemRecord2.size()));

    // A department without employees: told, no progress window, the results of before stay.
    op.titles.clear();
    EXPECT_EQ(RunWeek(TEmployeeSelection::FromDeptText("7")), StatisticsResult::NoEmployee);
    EXPECT_TRUE(op.titles.isEmpty());
    EXPECT_EQ(op.informed.size(), 1);
    EXPECT_TRUE(tab->HasResults());
    // From after To: nothing, not even the question.
    const int asked = op.asked.size();
    EXPECT_EQ(tab->Check(Monday(), Monday().addDays(-1), TEmployeeSelection::FromDeptText("1"), operatorUser),
              StatisticsResult::NothingToDo);
    EXPECT_EQ(op.asked.size(), asked);
    // Cancelled: nothing runs.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(RunWeek(), StatisticsResult::Cancelled);
    EXPECT_TRUE(op.titles.isEmpty());
}

// The data module's tables show the run's own rows without a copy: they let go of them before a new run
// changes them, and read as empty once the rows are gone.
TEST_P(StatisticsTabTest, TheDataModuleShowsTheRunsOwnRowsAndLetsGoBeforeTheyChange)
{
    auto tables = std::make_unique<TAttendanceTables>();
    TStatisticsRun run(m_dm->database(), m_dm->kind(), *tables, m_dm.get());
    LoadAttendanceParameters(m_dm->database());
    const int first = DayNumber(Monday()), last = first + 2;
    const TEmployeeSelection everyone = TEmployeeSelection::FromDeptText("1");
    ASSERT_EQ(run.Run(first, last, everyone), TStatisticsRun::Outcome::Finished);
    TDataSet &records = m_dm->MemRecord2;
    ASSERT_GT(records.recordCount(), 0);
    ASSERT_EQ(records.recordCount(), int(tables->MemRecord2.size()));
    records.first();
    EXPECT_EQ(records.fieldByName("Checktime").asString(), tables->MemRecord2.front().Checktime);
    // A change of the run's rows is seen where they are, with no copy to refresh.
    tables->MemRecord2.front().Errorshow = QStringLiteral("changed by hand");
    EXPECT_EQ(records.fieldByName("Errorshow").asString(), QStringLiteral("changed by hand"));

    int shownDuringTheRun = -1;
    ASSERT_EQ(run.Run(first, last, everyone,
                      [&](int, int, const TEmployee &) {
                          if (shownDuringTheRun < 0)
                              shownDuringTheRun =
                                  records.recordCount() + m_dm->MemUClass.recordCount() + m_dm->MemStat.recordCount();
                          return true;
                      }),
              TStatisticsRun::Outcome::Finished);
    EXPECT_EQ(shownDuringTheRun, 0);
    EXPECT_EQ(records.recordCount(), int(tables->MemRecord2.size()));

    // Gone, the rows are no rows: no table keeps its count, and none shows a row, numbered or empty.
    TDataSet *const shown[] = {&records,           &m_dm->MemUClass, &m_dm->MemStat,   &m_dm->MemRec2,
                               &m_dm->MemDayList2, &m_dm->MemDay,    &m_dm->MemDayHour};
    for (TDataSet *table : shown)
        ASSERT_GT(table->recordCount(), 0);
    TGridModel totals(&m_dm->MemStat);
    ASSERT_GT(totals.rowCount(), 0);
    tables.reset();
    records.first();
    EXPECT_TRUE(records.fieldByName("Checktime").isNull());
    EXPECT_FALSE(records.locate("Checktime", {QStringLiteral("2024")}, TDataSet::PartialKey));
    for (TDataSet *table : shown) {
        EXPECT_EQ(table->recordCount(), 0);
        table->first();
        EXPECT_TRUE(table->eof());
        EXPECT_TRUE(table->valueAt(0, 0).isNull());
    }
    m_dm->MemStat.first();
    EXPECT_TRUE(m_dm->MemStat.fieldByName("Lsh").isNull());
    totals.refresh();
    EXPECT_EQ(totals.rowCount(), 0);
}

// Commands that reach the tab while a run is in progress (its progress window hands events on; the
// dashboard and the instance socket reach what the windows disable) are refused with a message, and
// the run ends with the same results as one that nothing disturbed.
TEST_P(StatisticsTabTest, CommandsArrivingDuringARunAreRefusedAndTheRunStaysWhole)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const auto results = [this] {
        QStringList rows;
        for (const TRecordRow &r : tab->Tables().MemRecord2)
            rows << QStringLiteral("R %1 %2 %3 %4").arg(r.Lsh).arg(r.Checktime.str(), r.Errorshow.str(), r.Disposeplan.str());
        for (const TUClassRow &slot : tab->Tables().MemUClass)
            rows << QStringLiteral("S %1 %2 %3 %4").arg(slot.Lsh).arg(slot.UDate.str(), slot.TLate.str()).arg(slot.AbnorFlag);
        for (const TStatRow &total : tab->Tables().MemStat.Rows)
            rows << QStringLiteral("T %1 %2 %3").arg(total.Ucode).arg(total.Latetime).arg(total.Actual);
        return rows;
    };
    const QStringList undisturbed = results();
    ASSERT_FALSE(tab->Tables().MemUClass.empty());
    const int lateSlot = tab->Tables().MemUClass.front().Lsh;
    const QList<int> someRecords = RecordsAt({"2024-03-04 08:15:00"});
    ASSERT_EQ(someRecords.size(), 1);

    using Command = std::function<StatisticsResult()>;
    const std::vector<std::pair<const char *, Command>> commands = {
        {"a second run", [&] { return RunWeek(); }},
        {"a query of saved results",
         [&] { return tab->Select(Monday(), Monday().addDays(2), TEmployeeSelection::FromDeptText("1"), operatorUser); }},
        {"a save", [&] { return tab->SaveResult(operatorUser); }},
        {"a slot set normal", [&] { return tab->SetSlotNormal(lateSlot, operatorUser); }},
        {"a record marked", [&] { return tab->MarkRecords(someRecords, 3, operatorUser); }},
        {"plans carried out", [&] { return tab->ApplyDisposals(someRecords, operatorUser); }},
    };
    std::vector<StatisticsResult> during;
    bool sent = false; // once, and never again from a run that one of them would start
    op.informed.clear();
    op.onLabel = [&](const QString &label) {
        if (sent || !label.contains(QString::fromUtf8("E42(42)")))
            return;
        sent = true;
        for (const auto &command : commands)
            during.push_back(command.second());
    };
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    op.onLabel = nullptr;
    ASSERT_EQ(during.size(), commands.size());
    for (size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(during[i], StatisticsResult::Busy) << commands[i].first;
    }
    EXPECT_EQ(op.informed,
              QStringList(int(commands.size()), MsgBoxCaption + QString::fromUtf8("|考勤统计正在进行，请等它结束后再试。")));
    EXPECT_EQ(results(), undisturbed);
    EXPECT_EQ(m_dm->MemRecord2.recordCount(), int(tab->Tables().MemRecord2.size()));
    EXPECT_EQ(Count("select count(*) from Z_MemRecord"), 0);
    EXPECT_EQ(op.finished.last(), QString::fromUtf8("考勤统计分析完成！ "));
    EXPECT_FALSE(BusyFlag);

    // Once the run has ended the tab takes commands again.
    EXPECT_EQ(tab->SaveResult(operatorUser), StatisticsResult::Done);
}

// The run orders departments without regard to letter case; every table the views and reports read
// keeps that order rather than one where capitals come before small letters.
TEST_P(StatisticsTabTest, DepartmentsDifferingInCaseKeepTheRunsOrderInEveryTable)
{
    Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(2,'assembly',0)");
    Exec("insert into Dept(Deptid,DeptName,SupDeptid) values(3,'Bench',0)");
    for (const auto &[id, dept] : {std::pair{"44", 2}, std::pair{"45", 3}}) {
        Exec("insert into Userinfo(Userid,Name,Deptid,IsAtt,Isrest,Isovertime,ClassFlag) values(:u,:u,:d,1,0,1,1)",
             {{"u", id}, {"d", dept}});
        Exec("insert into Usershift(userid,Schid,BeginDate,EndDate) values(:u,1,'2024-01-01','2024-12-31')", {{"u", id}});
        AddCheck(id, "2024-03-04 08:30:00", 0);
    }
    ASSERT_EQ(RunWeek(TEmployeeSelection::FromDeptText("1,2,3")), StatisticsResult::Done);
    struct Case
    {
        TDataSet *table;
        const char *name;
    } cases[] = {{&m_dm->MemStat, "MemStat"},
                 {&m_dm->MemDay, "MemDay"},
                 {&m_dm->MemDayHour, "MemDayHour"},
                 {&m_dm->MemDayList2, "MemDayList2"},
                 {&m_dm->MemUClass, "MemUClass"}};
    for (const Case &c : cases) {
        QStringList departments;
        for (c.table->first(); !c.table->eof(); c.table->next())
            if (const QString d = c.table->fieldByName("Udept").asString(); departments.isEmpty() || departments.last() != d)
                departments << d;
        EXPECT_EQ(departments, QStringList({"assembly", "Bench", "Works"})) << c.name;
    }
}

// Each command checks its own bit of rights word 8; the page commands the area itself.
TEST_P(StatisticsTabTest, CommandsCheckTheirRights)
{
    struct Case
    {
        std::int32_t word;
        bool run, query, save;
    };
    for (const Case &c : {Case{1 | 2, true, false, false}, Case{1 | 4, false, true, false}, Case{1 | 2 | 32, true, false, true},
                          Case{2 | 4 | 32, false, false, false}}) {
        TLoginUser user = operatorUser;
        user.Power[8] = c.word;
        op.informed.clear();
        EXPECT_EQ(tab->Check(Monday(), Monday(), TEmployeeSelection::FromDeptText("1"), user) != StatisticsResult::Refused, c.run)
            << c.word;
        EXPECT_EQ(tab->Select(Monday(), Monday(), TEmployeeSelection::FromDeptText("1"), user) != StatisticsResult::Refused,
                  c.query)
            << c.word;
        if (!tab->HasResults()) {
            ASSERT_EQ(RunWeek(), StatisticsResult::Done);
        }
        EXPECT_EQ(tab->SaveResult(user) != StatisticsResult::Refused, c.save) << c.word;
    }
    TLoginUser noArea = operatorUser;
    noArea.Power[8] = 2 | 4 | 32;
    const int before = Count("select count(*) from Checkinout");
    EXPECT_EQ(tab->MarkRecords(RecordsAt({"2024-03-04 08:15:00"}), DisposalDelete, noArea), StatisticsResult::Refused);
    EXPECT_EQ(tab->ApplyDisposals(RecordsAt({"2024-03-04 08:15:00"}), noArea), StatisticsResult::Refused);
    EXPECT_EQ(Count("select count(*) from Checkinout"), before);
}

// The record filter against the rows of the run: each row of the table lists the boxes and which
// records must show, judged from the rows themselves.
TEST_P(StatisticsTabTest, RecordBoxesShowTheirRecords)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const QString normal = tab->NormalText();
    bool abnormalIn = false;
    for (const TRecordRow &r : tab->Tables().MemRecord2)
        abnormalIn = abnormalIn || (r.Utype == 0 && r.Errorshow != normal);
    ASSERT_TRUE(abnormalIn) << "the fixture has an abnormal in-record";

    struct Case
    {
        TRecordViewBoxes boxes;
        std::function<bool(const TRecordRow &)> shows;
    };
    const Case cases[] = {
        {{true, true, true, true, true}, [](const TRecordRow &) { return true; }},
        {{true, true, false, true, false}, [&](const TRecordRow &r) { return r.Utype <= 1 && r.Errorshow == normal; }},
        {{true, true, true, false, true}, [&](const TRecordRow &r) { return r.Errorshow != normal; }},
        {{false, false, true, true, true}, [](const TRecordRow &r) { return r.Utype > 1; }},
        {{true, false, false, false, true}, [&](const TRecordRow &r) { return r.Utype == 0 && r.Errorshow != normal; }},
    };
    for (const Case &c : cases) {
        FilterRecordView(m_dm->MemRecord2, c.boxes, normal);
        QSet<int> expected;
        for (const TRecordRow &r : tab->Tables().MemRecord2)
            if (c.shows(r))
                expected << r.Lsh;
        EXPECT_EQ(Shown(m_dm->MemRecord2), expected);
    }
    // In- and out-records with only "正常记录": no abnormal in-record.
    FilterRecordView(m_dm->MemRecord2, {true, true, false, true, false}, normal);
    const int state = m_dm->MemRecord2.fieldIndex("Utype"), verdict = m_dm->MemRecord2.fieldIndex("Errorshow");
    for (m_dm->MemRecord2.first(); !m_dm->MemRecord2.eof(); m_dm->MemRecord2.next())
        EXPECT_FALSE(m_dm->MemRecord2.value(state).toInt() == 0 && m_dm->MemRecord2.value(verdict).toString() != normal);

    // A verdict text with a quote still filters whole.
    const QString quoted = "it's fine";
    FilterRecordView(m_dm->MemRecord2, {true, true, true, true, false}, quoted);
    EXPECT_TRUE(Shown(m_dm->MemRecord2).isEmpty());
}

TEST_P(StatisticsTabTest, BoxRulesKeepOneOfEachGroupTicked)
{
    struct Case
    {
        TRecordViewBoxes before;
        RecordBox clicked;
        TRecordViewBoxes after;
    };
    const auto same = [](const TRecordViewBoxes &a, const TRecordViewBoxes &b) {
        return a.inRecords == b.inRecords && a.outRecords == b.outRecords && a.otherStates == b.otherStates
               && a.normal == b.normal && a.abnormal == b.abnormal;
    };
    const Case cases[] = {
        {{false, false, false, true, true}, RecordBox::In, {false, false, true, true, true}},
        {{false, false, false, true, true}, RecordBox::Out, {false, false, true, true, true}},
        {{false, false, false, true, true}, RecordBox::Other, {true, true, false, true, true}},
        {{true, false, false, true, true}, RecordBox::Other, {true, false, false, true, true}},
        {{true, true, true, false, false}, RecordBox::Normal, {true, true, true, false, true}},
        {{true, true, true, false, false}, RecordBox::Abnormal, {true, true, true, true, false}},
    };
    for (const Case &c : cases) {
        TRecordViewBoxes boxes = c.before;
        KeepRecordBoxesTicked(boxes, c.clicked);
        EXPECT_TRUE(same(boxes, c.after)) << int(c.clicked);
    }
}

TEST_P(StatisticsTabTest, SlotBoxesShowTheirSlots)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const auto &slotRows = tab->Tables().MemUClass;
    ASSERT_EQ(slotRows.size(), 9u);
    TSlotViewBoxes none{};
    FilterSlotView(m_dm->MemUClass, none);
    EXPECT_TRUE(Shown(m_dm->MemUClass).isEmpty());
    TSlotViewBoxes all;
    all.fill(true);
    FilterSlotView(m_dm->MemUClass, all);
    EXPECT_EQ(Shown(m_dm->MemUClass).size(), 9);
    // Only "迟到记录": Li's Monday.
    TSlotViewBoxes late{};
    late[1] = true;
    FilterSlotView(m_dm->MemUClass, late);
    QSet<int> expected;
    for (const TUClassRow &s : slotRows)
        if (!s.TLate.isEmpty())
            expected << s.Lsh;
    EXPECT_EQ(expected.size(), 1);
    EXPECT_EQ(Shown(m_dm->MemUClass), expected);
    // "旷工记录" and "未签到记录" together: the union.
    TSlotViewBoxes absent{};
    absent[4] = absent[6] = true;
    FilterSlotView(m_dm->MemUClass, absent);
    expected.clear();
    for (const TUClassRow &s : slotRows)
        if (s.IsNowork || s.IsNoIn)
            expected << s.Lsh;
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(Shown(m_dm->MemUClass), expected);
}

TEST_P(StatisticsTabTest, DeleteMarksCarriedOutDeleteTheCheckinsWithTheirAuditRows)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const QList<int> three = RecordsAt({"2024-03-05 07:55:30", "2024-03-05 12:00:00", "2024-03-06 08:00:00"});
    ASSERT_EQ(three.size(), 3);
    const int before = Count("select count(*) from Checkinout");

    // Cancelled: nothing marked.
    QStringList plans;
    for (int lsh : three)
        plans << Record(lsh)->Disposeplan + '|' + Record(lsh)->Errorshow;
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(tab->MarkRecords(three, DisposalDelete, operatorUser), StatisticsResult::Cancelled);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Record(three[i])->Disposeplan + '|' + Record(three[i])->Errorshow, plans[i]);

    ASSERT_EQ(tab->MarkRecords(three, DisposalDelete, operatorUser), StatisticsResult::Done);
    const TDisposalTexts texts = TDisposalTexts::FromLanguage();
    for (int lsh : three) {
        EXPECT_EQ(Record(lsh)->Disposeplan, texts.deleteMark);
        EXPECT_EQ(Record(lsh)->Errorshow, texts.manual);
    }
    ASSERT_TRUE(m_dm->MemRecord2.locate("Lsh", {three[0]}));
    EXPECT_EQ(m_dm->MemRecord2.fieldByName("Disposeplan").asString(), texts.deleteMark);
    // Marks live only in the results until they are carried out.
    EXPECT_EQ(Count("select count(*) from Checkinout"), before);

    ASSERT_EQ(tab->ApplyDisposals(three, operatorUser), StatisticsResult::Done);
    EXPECT_EQ(Count("select count(*) from Checkinout"), before - 3);
    EXPECT_EQ(Count("select count(*) from Checkinout where Userid = '41' and CheckType = 2"), 0);
    EXPECT_EQ(Count("select count(*) from CheckLog where OPFlag = 3 and OPname = 'CLERK'"), 3);
    EXPECT_EQ(Count("select count(*) from CheckLog where Checktype = 2 and Sensorid = 1 and attflag = 1"), 1);
    for (int lsh : three)
        EXPECT_EQ(Record(lsh), nullptr);
    EXPECT_FALSE(m_dm->MemRecord2.locate("Lsh", {three[0]}));
}

TEST_P(StatisticsTabTest, AStateChangeLogsTheOldStateAndMarksTheCheckinHandled)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const QList<int> in = RecordsAt({"2024-03-05 07:55:30"});
    ASSERT_EQ(in.size(), 1);
    ASSERT_EQ(tab->MarkRecords(in, 1, operatorUser), StatisticsResult::Done);
    EXPECT_EQ(Record(in[0])->Disposeplan, StatusTexts[1].Text);
    ASSERT_EQ(tab->ApplyDisposals(in, operatorUser), StatisticsResult::Done);

    EXPECT_EQ(Count("select CheckType from Checkinout where Userid = '41' and CheckTime = '2024-03-05 07:55:30'"), 1);
    EXPECT_EQ(Count("select Checked from Checkinout where Userid = '41' and CheckTime = '2024-03-05 07:55:30'"), 1);
    EXPECT_EQ(Count("select count(*) from CheckLog where OPFlag = 2 and Checktype = 0 and OPname = 'CLERK'"), 1);
    const TRecordRow *row = Record(in[0]);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Utype, 1);
    EXPECT_EQ(row->Utypename, StatusTexts[1].Text);
    EXPECT_TRUE(row->Disposeplan.isEmpty());
    EXPECT_EQ(row->Errorshow, tab->NormalText());
    // It now passes the "下班记录" filter.
    FilterRecordView(m_dm->MemRecord2, {false, true, false, true, true}, tab->NormalText());
    EXPECT_TRUE(Shown(m_dm->MemRecord2).contains(in[0]));

    // Cleared plans are not carried out.
    const QList<int> other = RecordsAt({"2024-03-05 12:00:00"});
    ASSERT_EQ(tab->MarkRecords(other, DisposalDelete, operatorUser), StatisticsResult::Done);
    ASSERT_EQ(tab->MarkRecords(other, DisposalClear, operatorUser), StatisticsResult::Done);
    EXPECT_EQ(Record(other[0])->Errorshow, tab->NormalText());
    ASSERT_EQ(tab->ApplyDisposals(other, operatorUser), StatisticsResult::Done);
    EXPECT_EQ(Count("select count(*) from Checkinout where Userid = '41' and CheckType = 2"), 1);
}

// The check-in acted on is the row's own (by Logid); only when it is gone, the nearest within a second.
TEST_P(StatisticsTabTest, TheRowsOwnCheckinIsChangedThenTheNearest)
{
    const int neighbour = AddCheck("41", "2024-03-04 17:00:01", 1);
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    QList<int> out = RecordsAt({"2024-03-04 17:00:00"});
    ASSERT_EQ(out.size(), 1);
    ASSERT_EQ(tab->MarkRecords(out, 3, operatorUser), StatisticsResult::Done);
    ASSERT_EQ(tab->ApplyDisposals(out, operatorUser), StatisticsResult::Done);
    EXPECT_EQ(Count("select CheckType from Checkinout where Userid = '41' and CheckTime = '2024-03-04 17:00:00'"), 3);
    EXPECT_EQ(Count(QStringLiteral("select CheckType from Checkinout where Logid = %1").arg(neighbour)), 1);

    // Li's Monday check-in stored again under another number at 08:15:01: that one is taken.
    const QList<int> late = RecordsAt({"2024-03-04 08:15:00"});
    Exec("delete from Checkinout where Userid = '41' and CheckTime = '2024-03-04 08:15:00'");
    const int again = AddCheck("41", "2024-03-04 08:15:01", 0);
    ASSERT_EQ(tab->MarkRecords(late, DisposalDelete, operatorUser), StatisticsResult::Done);
    ASSERT_EQ(tab->ApplyDisposals(late, operatorUser), StatisticsResult::Done);
    EXPECT_EQ(Count(QStringLiteral("select count(*) from Checkinout where Logid = %1").arg(again)), 0);

    // Nothing within the second: the plan stays, nothing written.
    const QList<int> gone = RecordsAt({"2024-03-06 17:00:00"});
    Exec("delete from Checkinout where Userid = '41' and CheckTime = '2024-03-06 17:00:00'");
    const int logs = Count("select count(*) from CheckLog");
    ASSERT_EQ(tab->MarkRecords(gone, DisposalDelete, operatorUser), StatisticsResult::Done);
    ASSERT_EQ(tab->ApplyDisposals(gone, operatorUser), StatisticsResult::Done);
    EXPECT_EQ(Count("select count(*) from CheckLog"), logs);
    ASSERT_NE(Record(gone[0]), nullptr);
    EXPECT_FALSE(Record(gone[0])->Disposeplan.isEmpty());
}

// The audit row and the change are one: when the audit row cannot be written, the check-in stays.
TEST_P(StatisticsTabTest, NoChangeWithoutItsAuditRow)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const QList<int> in = RecordsAt({"2024-03-05 07:55:30"});
    ASSERT_EQ(tab->MarkRecords(in, DisposalDelete, operatorUser), StatisticsResult::Done);
    Exec("drop table CheckLog");
    const int before = Count("select count(*) from Checkinout");
    EXPECT_EQ(tab->ApplyDisposals(in, operatorUser), StatisticsResult::Failed);
    EXPECT_EQ(Count("select count(*) from Checkinout"), before);
    EXPECT_NE(Record(in[0]), nullptr);
    EXPECT_FALSE(op.informed.isEmpty());
}

TEST_P(StatisticsTabTest, ALateSlotSetNormalTakesBackItsLateness)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const TUClassRow *late = nullptr;
    for (const TUClassRow &s : tab->Tables().MemUClass)
        if (s.Uid == 41 && s.UDate == "2024-03-04")
            late = &s;
    ASSERT_NE(late, nullptr);
    ASSERT_EQ(late->TLate, "00:15:00");
    ASSERT_TRUE(CanSetSlotNormal(1, late));
    EXPECT_FALSE(CanSetSlotNormal(2, late));
    const auto stat = [&]() -> const TStatRow & {
        for (const TStatRow &r : tab->Tables().MemStat.Rows)
            if (r.Uid == 41)
                return r;
        static TStatRow none;
        return none;
    };
    const double lateBefore = stat().Latetime;
    const int noinBefore = stat().Noin;
    ASSERT_GE(lateBefore, 15);

    // Cancelled: nothing changes.
    op.answers.push_back(SureAnswer{false, false, false});
    EXPECT_EQ(tab->SetSlotNormal(late->Lsh, operatorUser), StatisticsResult::Cancelled);
    EXPECT_EQ(late->TLate, "00:15:00");

    ASSERT_EQ(tab->SetSlotNormal(late->Lsh, operatorUser), StatisticsResult::Done);
    EXPECT_DOUBLE_EQ(stat().Latetime, lateBefore - 15);
    EXPECT_EQ(stat().Noin, noinBefore);
    EXPECT_TRUE(late->TLate.isEmpty());
    EXPECT_EQ(late->AbnorFlag, 0);
    EXPECT_TRUE(late->Checked);
    EXPECT_EQ(late->AWorktime, "08:00:00");
    // The shown tables follow.
    ASSERT_TRUE(m_dm->MemUClass.locate("Lsh", {late->Lsh}));
    EXPECT_TRUE(m_dm->MemUClass.fieldByName("TLate").asString().isEmpty());
    ASSERT_TRUE(m_dm->MemStat.locate("Uid", {41}));
    EXPECT_DOUBLE_EQ(m_dm->MemStat.fieldByName("Latetime").asFloat(), lateBefore - 15);
    // Now normal, it is no longer offered.
    EXPECT_FALSE(CanSetSlotNormal(1, late));
    EXPECT_EQ(tab->SetSlotNormal(late->Lsh, operatorUser), StatisticsResult::NothingToDo);
}

// The save covers the employees of the run, not what the pickers show later; a save after a slot
// was made normal stores the corrected slot.
TEST_P(StatisticsTabTest, SaveStoresTheRunsRowsWithTheirCorrections)
{
    ASSERT_EQ(RunWeek(TEmployeeSelection{"41", {}}), StatisticsResult::Done);
    for (const TUClassRow &s : tab->Tables().MemUClass) {
        if (s.UDate == "2024-03-04") {
            ASSERT_EQ(tab->SetSlotNormal(s.Lsh, operatorUser), StatisticsResult::Done);
        }
    }
    ASSERT_EQ(tab->SaveResult(operatorUser), StatisticsResult::Done);
    EXPECT_EQ(op.finished.last(), QString::fromUtf8("保存考勤统计结果完成！"));
    EXPECT_EQ(Count("select count(*) from Z_MemUClass where uid = '41'"), 3);
    EXPECT_EQ(Count("select count(*) from Z_MemUClass where uid <> '41'"), 0);
    EXPECT_EQ(Count("select count(*) from Z_MemUClass where uid = '41' and Udate = '2024-03-04' and AbnorFlag = 0"), 1);
    EXPECT_EQ(Count("select count(*) from OPLog"), 1);
    EXPECT_FALSE(BusyFlag);
}

// A failing step is told and gives back the ribbon and BusyFlag; half-made results are not offered
// for saving.
TEST_P(StatisticsTabTest, AFailingStepIsToldAndGivesTheRibbonBack)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    Exec("drop table if exists MemStat");
    // A view no statement can write through, on either kind.
    Exec("create view MemStat as select count(*) as n from Userinfo");
    op.informed.clear();
    EXPECT_EQ(RunWeek(), StatisticsResult::Failed);
    EXPECT_EQ(op.informed.size(), 1);
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.busy);
    EXPECT_FALSE(op.inProgress);
    EXPECT_FALSE(tab->HasResults());
    EXPECT_EQ(m_dm->MemRecord2.recordCount(), 0);
    EXPECT_EQ(tab->SaveResult(operatorUser), StatisticsResult::NothingToDo);

    // A save that fails: told, the stored rows as they were, the ribbon given back.
    Exec("drop view MemStat");
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    Exec("drop table Z_MemUClass");
    op.informed.clear();
    EXPECT_EQ(tab->SaveResult(operatorUser), StatisticsResult::Failed);
    EXPECT_EQ(op.informed.size(), 1);
    EXPECT_EQ(Count("select count(*) from Z_MemRecord"), 0);
    EXPECT_FALSE(BusyFlag);
    EXPECT_FALSE(op.inProgress);
}

// The query of saved results rebuilds the pages from what was saved; a period never saved has none.
TEST_P(StatisticsTabTest, TheQueryReadsWhatWasSaved)
{
    ASSERT_EQ(RunWeek(), StatisticsResult::Done);
    const size_t slotCount = tab->Tables().MemUClass.size(), records = tab->Tables().MemRecord2.size();
    ASSERT_EQ(tab->SaveResult(operatorUser), StatisticsResult::Done);
    ASSERT_EQ(tab->Select(Monday(), Monday().addDays(2), TEmployeeSelection::FromDeptText("1"), operatorUser),
              StatisticsResult::Done);
    EXPECT_EQ(op.titles.last(), QString::fromUtf8("考勤结果查询"));
    EXPECT_EQ(op.finished.last(), QString::fromUtf8("考勤结果查询完成！ "));
    EXPECT_EQ(tab->Tables().MemUClass.size(), slotCount);
    EXPECT_EQ(tab->Tables().MemRecord2.size(), records);
    ASSERT_EQ(tab->Select(Monday().addDays(7), Monday().addDays(8), TEmployeeSelection::FromDeptText("1"), operatorUser),
              StatisticsResult::Done);
    EXPECT_TRUE(tab->Tables().MemUClass.empty());
    EXPECT_TRUE(tab->Tables().MemRecord2.empty());
}

STLX_BOTH_KINDS(StatisticsTabTest);
