// The purge: only a cutoff at least 30 days back, everything before its midnight, done whole or not at all.
#include "attendance/maintenance/purge.h"
#include "maintenance_fixture.h"

#include <optional>

namespace {

class Purge : public MaintenanceTest
{
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        page.emplace(*DM, op);
    }
    const QDate today{2024, 6, 30};
    const QDate cutoff = today.addDays(-30); // 2024-05-31

    // One row before the cutoff and one at it in every table the purge works on.
    void FillTables()
    {
        AddCheckin("12", "2024-05-30 23:59:59");
        AddCheckin("12", "2024-05-31 00:00:00");
        for (const char *time : {"2024-05-30 23:59:59", "2024-05-31 00:00:00"})
            Exec("insert into CheckLog(userid,Checktime,Checktype,OPFlag) values('12',:t,0,1)",
                 {{"t", QString::fromLatin1(time)}});
        Exec("insert into Usershift(userid,Schid,BeginDate,EndDate) values('12',1,'2024-01-01','2024-05-30')");
        Exec("insert into Usershift(userid,Schid,BeginDate,EndDate) values('12',1,'2024-01-01','2024-05-31')");
        Exec("insert into UserTempshift(Userid,Timeid,Workdate) values('12',1,'2024-05-30')");
        Exec("insert into UserTempshift(Userid,Timeid,Workdate) values('12',1,'2024-05-31')");
        for (const char *time : {"2024-05-30 23:59:59", "2024-05-31 00:00:00"})
            Exec("insert into OPLog(OPid,OPlog,Optime) values(1,'old',:t)", {{"t", QString::fromLatin1(time)}});
    }
    // Rows per table: Checkinout, CheckLog, Usershift, UserTempshift, OPLog.
    QList<int> Counts()
    {
        QList<int> counts;
        for (const char *table : {"Checkinout", "CheckLog", "Usershift", "UserTempshift", "OPLog"})
            counts << Scalar(QStringLiteral("select count(*) from ") + QString::fromLatin1(table)).toInt();
        return counts;
    }
    std::optional<TPurge> page; // made in SetUp, once the database is there
    QStringList steps;
    std::function<void(const QString &)> show = [this](const QString &text) { steps << text; };
};

TEST_P(Purge, ACutoffLessThanThirtyDaysBackIsRefused)
{
    FillTables();
    EXPECT_EQ(page->Run(today.addDays(-29), show, today), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("只能清除一个月以前的数据，请重新选择截止日期！")});
    EXPECT_TRUE(op.asked.isEmpty());
    EXPECT_EQ(Counts(), QList<int>({2, 2, 2, 2, 2}));

    op.answers.push_back({false, false, false}); // 30 days back is accepted: the question comes
    EXPECT_EQ(page->Run(cutoff, show, today), TActionOutcome::Nothing);
    EXPECT_EQ(op.asked,
              QStringList{Sure("清除过期数据将删除指定日期以前的考勤记录，排班信息以及管理员操作日志，\n确定要清除吗？")});
    EXPECT_EQ(Counts(), QList<int>({2, 2, 2, 2, 2}));
}

TEST_P(Purge, EverythingBeforeTheCutoffsMidnightGoesWithOneLogLine)
{
    FillTables();
    EXPECT_EQ(page->Run(cutoff, show, today), TActionOutcome::Done);
    EXPECT_EQ(steps, QStringList({"正在清除过期的考勤记录……", "正在清除过期的考勤记录修改日志……", "正在清除过期的员工排班记录……",
                                  "正在清除过期的管理员操作日志……", "清除过期数据完成！"}));
    EXPECT_EQ(Checkins("12"), QStringList{"2024-05-31 00:00:00 0 0 2"});
    // Each table keeps the row at the cutoff; the operator log gains the purge's own line.
    EXPECT_EQ(Counts(), QList<int>({1, 1, 1, 1, 2}));
    EXPECT_EQ(Scalar("select EndDate from Usershift").toString(), QStringLiteral("2024-05-31"));
    EXPECT_EQ(LogLines(), QStringList{"清除 “ 2024-05-31 ” 之前的数据"});
}

TEST_P(Purge, APurgeFailingAtItsLastStepChangesNothing)
{
    FillTables();
    RefuseStatement("OPLog", "insert");
    EXPECT_EQ(page->Run(cutoff, show, today), TActionOutcome::Failed);
    ASSERT_EQ(op.informed.size(), 1);
    EXPECT_TRUE(op.informed[0].startsWith(Box("保存失败："))) << op.informed[0].toStdString();
    EXPECT_EQ(Counts(), QList<int>({2, 2, 2, 2, 2}));
    EXPECT_FALSE(steps.contains(QStringLiteral("清除过期数据完成！")));
}

TEST_P(Purge, NeedsThePurgeRight)
{
    FillTables();
    LoginUser.Power[13] = RightsWord({6, 7, 8, 9});
    EXPECT_EQ(page->Run(cutoff, show, today), TActionOutcome::Refused);
    EXPECT_EQ(op.informed, QStringList{Box("没有操作权限！")});
    EXPECT_EQ(Counts(), QList<int>({2, 2, 2, 2, 2}));
}

} // namespace

STLX_BOTH_KINDS(Purge);
