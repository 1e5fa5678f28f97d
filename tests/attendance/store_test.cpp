/*
 * Works out attendance results from real database rows and compares them with figures calculated
 * by hand. A test inserts slots, shifts, employees, check-ins and leave, then either passes the
 * loaded data to TAttendanceEngine step by step or lets TStatisticsRun fill a TAttendanceTables in
 * one go. Save writes those results to the database and QuerySaved reads them back into the same
 * tables object, so a test that compares the two must copy the run's rows first. BasePar,
 * StatRules and StatusTexts are shared by the whole process, which is why tests that rely on exact
 * minutes reset the rules before they insert anything. Rows must be in the database before the
 * load or run that is meant to see them.
 */
#include "../database/dbtest.h"
#include "attendance/rowfields.h"
#include "attendance/statisticsrun.h"
#include "attendance/store.h"
#include "core/db/schema.h"
#include "core/db/upgrade.h"

#include "core/language.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <map>
#include <tuple>

namespace {

// Base fixture for the tests below. SetUp gives each test a newly opened database, and the helpers
// fill in the columns a test does not care about with fixed values, so a test body names just what
// matters to its case.
class AttendanceDb : public DbTest
{
protected:
    void SetUp() override
    {
        // The order matters: the base class prepares the data module, the database is then opened
        // through it, and the connection handle can be taken from DM only after that.
        DbTest::SetUp();
        OpenFreshDatabase();
        db = DM->database();
    }

    // Names go into the statement text and values are bound by position, so columns and values
    // must have the same length and order. Two columns give "values (?,?)". The ASSERTs leave just
    // this helper: after a failed insert the test is marked as failed but its body goes on, so
    // later failures may merely follow from the first.
    void Insert(const QString &table, const QStringList &columns, const QVariantList &values)
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table, columns.join(','), QStringList(columns.size(), "?").join(','))))
            << q.lastError().text().toStdString();
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << table.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // The six times are, in order: on duty, off duty, start and end of the check-in window, start
    // and end of the check-out window. Fewer than six would index past the end of the list.
    // Latetime and Leavetime are 0 and both check-ins are required, so a check-in at 08:10 for an
    // 08:00 slot counts as 10 minutes late. workLong is in minutes.
    void AddSlot(int id, const QString &name, const QStringList &times, int workLong = 480, double workDays = 1)
    {
        Insert("TimeTable",
               {"Timeid", "Timename", "Intime", "Outtime", "BIntime", "EIntime", "BOuttime", "EOuttime", "Latetime", "Leavetime",
                "Workdays", "Longtime", "MustIn", "MustOut", "IsFreeTime", "IsOverTime"},
               {id, name, times[0], times[1], times[2], times[3], times[4], times[5], 0, 0, workDays, workLong, 1, 1, 0, 0});
    }

    // One slot, "Day", as shift 1 on every day.
    void DailyShift(const QStringList &times)
    {
        AddSlot(1, "Day", times);
        // Units 0 counts the cycle in days (1 is weeks and 2 is months in the tests below). With a
        // cycle of one day, BeginDay 0 is the sole position and comes round daily, weekends
        // included. Slot 1 and shift 1 are taken by this helper, so a test that needs more slots
        // starts at 2.
        Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {1, "Daily", 1, 0});
        Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, 0, 1});
    }

    // classFlag selects how slots are found: 1 follows the shifts in Usershift, 0 has no schedule,
    // and 2 picks among the slots listed in UserAutoClass. A person with isatt false is left out
    // of the results. Overtime is switched on for everybody added here.
    void AddEmployee(const QString &id, const QString &name, int dept, int classFlag, bool isrest = false, bool isatt = true)
    {
        Insert("Userinfo", {"Userid", "Name", "Deptid", "IsAtt", "Isrest", "Isovertime", "ClassFlag"},
               {id, name, dept, int(isatt), int(isrest), 1, classFlag});
    }

    // type is the state pressed at the terminal: 0 in, 1 out, with 3 used in pairs for free
    // overtime and 4 in pairs for a break. manual goes into Checked and marks a check-in entered
    // by hand, which takes precedence over a recorded one in the same window.
    void AddCheck(const QString &id, const QString &time, int type, int manual = 0)
    {
        Insert("Checkinout", {"Userid", "CheckTime", "CheckType", "Sensorid", "WorkType", "AttFlag", "Checked"},
               {id, time, type, 1, 0, 1, manual});
    }

    int Count(const QString &sql) { return Scalar(sql).toInt(); }

    // Periods are passed to the run as whole day numbers, so plain arithmetic such as f + 7 or f -
    // 1 moves them by days.
    static int Day(int y, int m, int d) { return DayNumber(QDate(y, m, d)); }

    // Parameters and items of the worked cases: every item in minutes, rounded to the nearest minute.
    static void UseMinuteRules()
    {
        // BasePar is global, so it is rebuilt from its defaults first; otherwise values loaded by
        // an earlier test would remain in the fields not set here.
        BasePar = TBasePar();
        BasePar.DayLong = 480;
        BasePar.MinWorkLong = 10;
        BasePar.MaxWorkLong = 720;
        BasePar.AutoAdd = true;
        BasePar.AddTime = 30;
        BasePar.WOvertime = 1;
        BasePar.gw_leave1 = 24;
        // One bit per weekday, counted from Monday as bit 0: bits 5 and 6 are Saturday and Sunday,
        // 32 + 64 = 96.
        BasePar.RestDays = (1 << 5) | (1 << 6);
        // The letter at position i becomes the symbol of item i, which is what the day grid shows:
        // L for late, A for absent, J for work-day overtime. The string has nine letters for the
        // nine items, so a new item needs a letter here as well.
        for (int i = 0; i < StatItemCount; ++i)
            StatRules[size_t(i)] = {StatItemKeys[size_t(i)], 0, 1, 2, false, false, QByteArray(1, "NLEBQAOJF"[i])};
    }

    // The verdicts of one employee's analysed check-ins: time, state taken, slot, plan and verdict.
    static QStringList Verdicts(const TAttendanceTables &tables, double uid)
    {
        // mid(11) drops "2024-03-04 " and keeps the time. Empty parts still leave their separating
        // space, so a normal check-in without a plan reads "07:50:00 0 Day  " followed by the
        // verdict, with two spaces; the expected strings must be spaced in the same way.
        QStringList rows;
        for (const TRecordRow &r : tables.MemRecord2)
            if (r.Uid == uid)
                rows << QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(r.Checktime.mid(11), QString::number(r.Utype), r.Timename.str(), r.Disposeplan.str(),
                                 r.Errorshow.str());
        return rows;
    }

    // A QSqlDatabase copy refers to the same connection as the data module's, so rows inserted
    // through it are seen by the code under test.
    QSqlDatabase db;
};

// A database made by the delivered creation script (as the setup wizard makes a server database), then
// upgraded as at start-up: its parameter row comes from the first load of the parameters.
class AttendanceScriptDb : public AttendanceDb
{
protected:
    // Calls DbTest::SetUp directly and skips the parent fixture's, because here the creation
    // script builds the tables in place of OpenFreshDatabase. The script must run before the
    // upgrade, which works on existing tables. A failed ASSERT in SetUp keeps the test body from
    // running.
    void SetUp() override
    {
        DbTest::SetUp();
        ASSERT_TRUE(DM->openConnection(connectionString()));
        QString error;
        ASSERT_TRUE(RunSqlBatches(CreationScript(kind()), &error)) << error.toStdString();
        ASSERT_TRUE(UpgradeDatabase({}, &error)) << error.toStdString();
        db = DM->database();
    }
};

} // namespace

// Checks that overtime is put in a separate level for work days, rest days and holidays, starting
// from a database whose parameter row does not exist yet.
TEST_P(AttendanceScriptDb, OvertimeFallsIntoTheLevelOfItsDayKind)
{
    EXPECT_EQ(Count("select count(*) from BasePara"), 0);
    // The first load finds the table empty, writes one row of defaults and fills BasePar from
    // them.
    LoadAttendanceParameters(db);
    EXPECT_EQ(Count("select count(*) from BasePara"), 1);
    // By default a work day feeds level 1, a rest day level 2 and a holiday level 3, 24 hours
    // each. The next sum checks that three of the other combinations are zero, so that an hour is
    // not counted in two levels.
    EXPECT_DOUBLE_EQ(double(BasePar.gw_leave1), 24);
    EXPECT_DOUBLE_EQ(double(BasePar.gr_leave2), 24);
    EXPECT_DOUBLE_EQ(double(BasePar.gh_leave3), 24);
    EXPECT_DOUBLE_EQ(double(BasePar.gw_leave2) + double(BasePar.gr_leave1) + double(BasePar.gh_leave1), 0);
    // What the operator sets on the parameter page: overtime after work, Saturday and Sunday off.
    Exec("update BasePara set Isovertime = 1, Overtime = 30, RestDays = 96");
    // The update changed just the table; loading again brings the new values into BasePar.
    // RestDays 96 is 32 + 64, the bits of Saturday and Sunday.
    LoadAttendanceParameters(db);

    // The check-out window runs to 19:00 so that leaving at 18:00 still belongs to the slot and
    // yields 60 minutes beyond 17:00.
    DailyShift({"08:00", "17:00", "07:00", "09:00", "16:30", "19:00"});
    Insert("Holiday", {"Name", "BDate", "Days"}, {"Fest", "2024-03-06 00:00:00", 1});
    AddEmployee("41", "Li", 1, 1);
    Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {"41", 1, "2024-01-01", "2024-12-31"});
    // An hour after work on a work day (Monday), a holiday (Wednesday) and a rest day (Saturday).
    for (const char *day : {"2024-03-04", "2024-03-06", "2024-03-09"}) {
        AddCheck("41", QStringLiteral("%1 08:00:00").arg(QLatin1String(day)), 0);
        AddCheck("41", QStringLiteral("%1 18:00:00").arg(QLatin1String(day)), 1);
    }
    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables);
    ASSERT_EQ(run.Run(Day(2024, 3, 4), Day(2024, 3, 9), TEmployeeSelection{"41", {}}), TStatisticsRun::Outcome::Finished);
    ASSERT_EQ(tables.MemStat.Rows.size(), 1u);
    const TStatRow &row = tables.MemStat.Rows[0];
    // The shift also covers the holiday and the Saturday, so their eight scheduled hours are not
    // overtime and each level receives just the hour after 17:00. The weighted total below is 60 +
    // 90 + 120 = 270.
    EXPECT_DOUBLE_EQ(row.Overtime1, 60);
    EXPECT_DOUBLE_EQ(row.Overtime2, 60);
    EXPECT_DOUBLE_EQ(row.Overtime3, 60);
    EXPECT_DOUBLE_EQ(row.Overtime, 60 * 1 + 60 * 1.5 + 60 * 2); // weighted by the default weights
}

// Bodies written with TEST_P run only for a suite that is instantiated; without this line the
// script fixture's test would not be executed.
STLX_BOTH_KINDS(AttendanceScriptDb);

// Loading has a second job: it adds the rows a table lacks and leaves existing ones as they are.
// The test starts both tables with a single edited row and then checks what was added, what was
// kept and how stored values are tidied on the way in.
TEST_P(AttendanceDb, RulesAreLoadedAndMissingRowsCreated)
{
    Exec("delete from Status");
    Insert("Status", {"Statusid", "StatusChar", "StatusText"}, {4, "L", "Lunch"});
    // Local arrays and a local TBasePar receive the loaded values, so this test leaves the global
    // rules untouched.
    std::array<TStatusText, 16> states;
    LoadStatusTable(db, states);
    // Fifteen rows are added around the one kept for state 4. A state without a built-in text,
    // such as 9, gets its number as both text and character.
    EXPECT_EQ(Count("select count(*) from Status where Statusid between 0 and 15"), 16);
    EXPECT_EQ(states[0].Text, "In");
    EXPECT_EQ(states[1].Text, "Out");
    EXPECT_EQ(states[9].Text, "9");
    EXPECT_EQ(states[9].Char, "9");
    EXPECT_EQ(states[4].Text, "Lunch"); // edited texts are kept
    EXPECT_EQ(states[4].Char, "L");

    Exec("delete from Statitems");
    Insert("Statitems", {"Itemname", "Units", "MinUnit", "SRControl", "Isaddup", "Istimes", "Showas"},
           {"Late", 1, 0.333, 2, 1, 0, QString::fromUtf8("迟到")});
    TBasePar par;
    std::array<TRULE, StatItemCount> rules;
    LoadAttendanceParameters(db, par, rules);
    EXPECT_EQ(Count("select count(*) from Statitems"), 9);
    // The step is rounded to two decimals on loading: 0.333 becomes 0.33.
    EXPECT_DOUBLE_EQ(double(rules[ItemLate].Dcount), 0.33);
    // Two Chinese characters are cut to the first one, while a symbol of two Latin letters, such
    // as OT in the next test, stays whole.
    EXPECT_EQ(rules[ItemLate].Symbol(), QString::fromUtf8("迟"));
    EXPECT_TRUE(rules[ItemLate].AddAll);
    EXPECT_EQ(rules[ItemFreeOT].Name, "FreeOT");
    EXPECT_EQ(Count("select count(*) from BasePara"), 1);
    EXPECT_EQ(par.DayLong, 480);
    EXPECT_EQ(par.MaxWorkLong, 720);

    // The editors carry what the operator typed. A step of 0 would be useless for rounding, so
    // saving replaces it with 1, both in the editor text that is handed back and in the stored
    // row.
    TStatItemEditors editors{2, "0", true, false, false, false, "LT"};
    ASSERT_TRUE(SaveStatItem(db, ItemLate, editors, rules));
    EXPECT_EQ(editors.count, "1");
    EXPECT_DOUBLE_EQ(Scalar("select MinUnit from Statitems where Itemname = 'Late'").toDouble(), 1);
    EXPECT_EQ(Scalar("select Units from Statitems where Itemname = 'Late'").toInt(), 2);
    EXPECT_EQ(Scalar("select Showas from Statitems where Itemname = 'Late'").toString(), "LT");
}

// Symbols the operator has not chosen come from the current language, and the loader writes them
// back to the table. The test therefore compares the rules in memory and the stored rows with the
// same expected value.
TEST_P(AttendanceDb, EveryItemHasAReportSymbolUnlessTheOperatorChoseOne)
{
    // The delivered language files in a program folder of the test's own.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // QFile::copy does not create directories, so the folder must exist before the language files
    // are copied into it.
    QDir().mkpath(folder.filePath("Languages"));
    for (const char *file : {"English.lng", "Chinese.lng"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(STLX_SOURCE_DIR "/data/delivered/Languages/") + file,
                                folder.filePath(QStringLiteral("Languages/") + file)));
    // Program folder, language and font settings are global and are put back at the end; otherwise
    // later tests would run in Chinese with a deleted folder. The checks in between are EXPECTs
    // for that reason: an ASSERT failing in this body would return before the restore.
    const QString appDir = AppDir(), language = CurrentLanguage();
    const TFontSet fonts = FontSet;
    SetAppDir(folder.path());

    // symbols is indexed by item number, in the same order as StatItemKeys. The code page is set
    // along with the language because the symbols are held as bytes.
    const struct
    {
        const char *language;
        int codePage;
        QStringList symbols;
    } languages[] = {
        {"English", 1252, {"/", "L", "E", "B", "V", "A", "O", "OT", "FO"}},
        {"Chinese", 936, QString::fromUtf8("√ 迟 早 公 假 旷 外 加 自").split(' ')},
    };
    for (const auto &l : languages) {
        SCOPED_TRACE(l.language);
        SetCurrentLanguage(l.language);
        FontSet.CodePage = l.codePage;
        // A new database has no rows; an older one has rows whose symbol was never set (Late), one the
        // operator set (Early) and one he emptied on purpose (Absent).
        Exec("delete from Statitems");
        // Showas is left out of the column list, so this row stands for one whose symbol was not
        // set, and the language's own symbol is expected for it.
        Insert("Statitems", {"Itemname", "Units"}, {"Late", 0});
        Insert("Statitems", {"Itemname", "Showas"}, {"Early", "X"});
        Insert("Statitems", {"Itemname", "Showas"}, {"Absent", ""});
        TBasePar par;
        std::array<TRULE, StatItemCount> rules;
        LoadAttendanceParameters(db, par, rules);
        for (int i = 0; i < StatItemCount; ++i) {
            const QString expected = i == ItemEarly ? "X" : i == ItemAbsent ? "" : l.symbols[i];
            EXPECT_EQ(rules[size_t(i)].Symbol(), expected) << StatItemKeys[size_t(i)];
            // Reading the row back shows that the symbol was stored and not just filled in for
            // this one load.
            EXPECT_EQ(Scalar("select Showas from Statitems where Itemname = :n", {{"n", StatItemKeys[size_t(i)]}}).toString(),
                      expected)
                << StatItemKeys[size_t(i)];
        }
    }
    SetCurrentLanguage(language);
    SetAppDir(appDir);
    FontSet = fonts;
}

// Expands a two-week shift into dated slots and checks a holiday, a temporary slot placed on that
// holiday and the two ways of dating a night slot.
TEST_P(AttendanceDb, ShiftsHolidaysAndTemporarySlotsFromTheDatabase)
{
    AddSlot(1, "Day", {"08:00", "17:00", "07:00", "09:00", "16:30", "18:00"});
    AddSlot(2, "Night", {"22:00", "06:00", "21:00", "23:00", "05:00", "07:00"});
    Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {1, "Fortnight", 2, 1});
    // Week 1: Wednesday days; week 2: Wednesday nights.
    Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, 3, 1});
    // Days in a weekly cycle run on through the weeks: 3 is Wednesday of the first week and 7 + 3
    // = 10 is Wednesday of the second.
    Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, 10, 2});
    AddEmployee("12", "Li", 1, 1, true);
    // The assignment starts on Wednesday 6 March, inside the first week of the cycle. The
    // Wednesdays after it alternate: the 6th day, the 13th night, the 20th day, the 27th night.
    Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {"12", 1, "2024-03-06", "2024-12-31"});
    Insert("Holiday", {"Name", "BDate", "Days"}, {"Spring", "2024-03-18 00:00:00", 3}); // 18 to 20 March
    Insert("UserTempshift", {"Userid", "Timeid", "Workdate"}, {"12", 1, "2024-03-20"});

    const TEmployeeSelection one{"12", {}};
    const int f = Day(2024, 3, 6), l = Day(2024, 3, 27);
    // Slots, shifts and holidays are read here once and used for both passes below, so they must
    // have been inserted before this line.
    const TReferenceData ref = LoadReferenceData(db);
    const std::vector<TEmployeeData> data = LoadEmployeeData(db, kind(), LoadEmployees(db, kind(), one), one, f, l);
    ASSERT_EQ(data.size(), 1u);
    TAttendanceTables tables;
    TAttendanceTexts texts;
    TBasePar par;
    // TwoDay decides which side of midnight belongs to the working date. With 0 the night of 13
    // March runs from 22:00 on the 13th to 06:00 on the 14th; with 1 it starts at 22:00 on the
    // 12th and ends on the 13th. The row's own date is the 13th both times.
    for (int twoDay : {0, 1}) {
        par.TwoDay = twoDay;
        TAttendanceEngine engine(par, StatRules, StatusTexts, ref, texts, tables);
        // Both passes share one tables object, so the rows of the first are removed before the
        // second is compared.
        tables.MemTab.clear();
        engine.ExpandUserShifts(data[0].Employee, data[0].Assignments, data[0].TempShifts, true, f, l);
        QStringList got;
        for (const TSlotRow &r : tables.MemTab)
            got << r.UDate + " " + r.TimeName + " " + r.OnTime + " " + r.OffTime;
        const QString nightOn = twoDay ? "2024-03-12 22:00" : "2024-03-13 22:00";
        const QString nightOff = twoDay ? "2024-03-13 06:00" : "2024-03-14 06:00";
        // Four rows are expected: the 20th appears once, from the temporary slot, although the
        // shift's own slot also falls on that day.
        EXPECT_EQ(
            got, (QStringList{"2024-03-06 Day 2024-03-06 08:00 2024-03-06 17:00", "2024-03-13 Night " + nightOn + " " + nightOff,
                              "2024-03-20 Day 2024-03-20 08:00 2024-03-20 17:00", // temporary, on the holiday
                              "2024-03-27 Night "
                                  + QString(twoDay ? "2024-03-26 22:00 2024-03-27 06:00" : "2024-03-27 22:00 2024-03-28 06:00")}))
            << twoDay;
    }
}

// Check times in the daylight-saving gaps and repeated hours of common zones reach the run with the
// digits they were stored with (the tests run under several TZ values).
TEST_P(AttendanceDb, CheckTimesAreReadWithoutTheComputersZone)
{
    AddEmployee("15", "Zones", 1, 0);
    // Local times that some zone skips or repeats: midnight in Brazil in 2018, 02:30 in the United
    // States, 01:30 in Britain and 02:30 in central Europe in March 2024, and 01:30 in Britain in
    // October, which happens twice. Converting through such a zone would shift the time or make it
    // ambiguous. The list is in ascending order, as the records are expected back.
    const QStringList times = {"2018-11-04 00:30:00", "2024-03-10 02:30:00", "2024-03-31 01:30:00", "2024-03-31 02:30:00",
                               "2024-10-27 01:30:00"};
    for (const QString &t : times)
        AddCheck("15", t, 0);
    const TEmployeeSelection one{"15", {}};
    const std::vector<TEmployeeData> data =
        LoadEmployeeData(db, kind(), LoadEmployees(db, kind(), one), one, Day(2018, 11, 1), Day(2024, 10, 31));
    ASSERT_EQ(data.size(), 1u);
    QStringList got, again;
    // Both forms are checked: the text as read, and the number used for calculation turned back
    // into text. A zone shift in just one of them would show up here.
    for (const TCheckRecord &r : data[0].Records) {
        got << r.CheckTimeText;
        again << SecondText(r.Checktime);
    }
    EXPECT_EQ(got, times);
    EXPECT_EQ(again, times);
}

// Every check-in names its employee and department: a month of them holds one copy of each text, on
// either kind of database, however the database hands the values over.
TEST_P(AttendanceDb, CheckInsShareTheirEmployeesNameDepartmentAndStateTexts)
{
    Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {6, "Stores", 0});
    AddEmployee("16", "Shared", 6, 0);
    // Five days with an in and an out give ten records. The width and fill in arg() turn 4 into
    // "04", which the date text needs.
    for (int day = 4; day <= 8; ++day) {
        AddCheck("16", QStringLiteral("2024-03-%1 08:00:00").arg(day, 2, 10, QChar('0')), 0);
        AddCheck("16", QStringLiteral("2024-03-%1 17:00:00").arg(day, 2, 10, QChar('0')), 1);
    }
    const TEmployeeSelection one{"16", {}};
    const std::vector<TEmployeeData> data =
        LoadEmployeeData(db, kind(), LoadEmployees(db, kind(), one), one, Day(2024, 3, 1), Day(2024, 3, 31));
    ASSERT_EQ(data.size(), 1u);
    const TEmployee &emp = data[0].Employee;
    ASSERT_EQ(data[0].Records.size(), 10u);
    // Empty strings may share one static buffer in Qt, so the address comparisons below would
    // prove nothing if the texts were empty.
    ASSERT_FALSE(emp.Name.isEmpty());
    ASSERT_FALSE(emp.Deptname.isEmpty());
    const TCheckRecord &first = data[0].Records.front();
    for (const TCheckRecord &r : data[0].Records) {
        // Compares addresses, not contents. QString copies share their buffer until one is
        // changed, so equal addresses mean that the name is held once; an equal text read
        // separately for a record would fail here.
        EXPECT_EQ(r.Name.constData(), emp.Name.constData()) << r.CheckTimeText.toStdString();
        EXPECT_EQ(r.Deptname.constData(), emp.Deptname.constData()) << r.CheckTimeText.toStdString();
        // In and out records have different state texts, so only records with the first one's
        // state can be expected to share its buffer.
        if (r.StatusText == first.StatusText)
            EXPECT_EQ(r.StatusText.constData(), first.StatusText.constData()) << r.CheckTimeText.toStdString();
    }
}

// Completes the cycle units: three days that repeat from the start date, and two months that are
// counted by day of the month.
TEST_P(AttendanceDb, CyclesOfDaysAndMonths)
{
    for (int id = 1; id <= 3; ++id)
        AddSlot(id, QStringLiteral("S%1").arg(id), {"08:00", "17:00", "07:00", "09:00", "16:30", "18:00"});
    Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {1, "ThreeDays", 3, 0});
    Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {2, "TwoMonths", 2, 2});
    for (int k = 0; k < 3; ++k)
        Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, k, k + 1});
    // Positions in a monthly cycle start at 0 and allow 31 days for each month. 19 is the 20th of
    // the first month, 33 = 31 + 2 is the 3rd of the second, and 2 is the 3rd of the first. They
    // are inserted out of order on purpose, so the result cannot depend on row order.
    Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {2, 19, 1});
    Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {2, 33, 2});
    Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {2, 2, 3});
    AddEmployee("13", "Days", 1, 1);
    AddEmployee("14", "Months", 1, 1);
    Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {"13", 1, "2024-03-01", "2024-12-31"});
    Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {"14", 2, "2024-01-15", "2024-12-31"});

    struct Case
    {
        QString id;
        QDate first, last;
        QStringList days;
    };
    // For employee 14, January and March are the cycle's first month and February its second. 3
    // January is missing from the expected days because the assignment starts on the 15th; the
    // same position does appear on 3 March.
    const Case cases[] = {
        {"13", {2024, 3, 1}, {2024, 3, 4}, {"2024-03-01 S1", "2024-03-02 S2", "2024-03-03 S3", "2024-03-04 S1"}},
        {"14", {2024, 1, 1}, {2024, 3, 31}, {"2024-01-20 S1", "2024-02-03 S2", "2024-03-03 S3", "2024-03-20 S1"}},
    };
    const TReferenceData ref = LoadReferenceData(db);
    for (const Case &c : cases) {
        const TEmployeeSelection one{c.id, {}};
        const int f = DayNumber(c.first), l = DayNumber(c.last);
        const std::vector<TEmployeeData> data = LoadEmployeeData(db, kind(), LoadEmployees(db, kind(), one), one, f, l);
        ASSERT_EQ(data.size(), 1u);
        TAttendanceTables tables;
        TAttendanceTexts texts;
        TAttendanceEngine engine(BasePar, StatRules, StatusTexts, ref, texts, tables);
        engine.ExpandUserShifts(data[0].Employee, data[0].Assignments, data[0].TempShifts, false, f, l);
        QStringList got;
        for (const TSlotRow &r : tables.MemTab)
            got << r.UDate + " " + r.TimeName;
        EXPECT_EQ(got, c.days) << c.id.toStdString();
    }
}

// Follows a period through its whole life: run, copy in the data module's tables, save, save
// again, reload, reload of an unsaved period and a further run after a leave class was added.
// Later steps rely on the rows and counts of the earlier ones, so their order is fixed.
TEST_P(AttendanceDb, RunSaveAndReload)
{
    UseMinuteRules();
    // Two half-day slots of 240 minutes make up the 480-minute day, so leave, absence and lateness
    // can differ between morning and afternoon.
    AddSlot(1, "AM", {"08:00", "12:00", "07:00", "09:00", "11:30", "12:30"}, 240, 0.5);
    AddSlot(2, "PM", {"13:00", "17:00", "12:30", "13:30", "16:30", "19:00"}, 240, 0.5);
    Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {1, "Week", 1, 1});
    // In a weekly cycle 1 is Monday, so 1 to 5 covers Monday to Friday with both slots.
    for (int weekday = 1; weekday <= 5; ++weekday) {
        Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, weekday, 1});
        Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, weekday, 2});
    }
    // Units 1 counts the class in hours, while the summary's fixed Leave field stays in minutes:
    // the same morning is 4 in the Sick column and 240 in Leave.
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {1, "Sick", 1, 0.5, 1, 0, "S", 1});
    Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {5, "Works", 0});
    AddEmployee("21", "Zhao", 5, 1);
    AddEmployee("22", "Qian", 5, 0);
    AddEmployee("23", "Sun", 5, 1, false, false); // not in attendance
    Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {"21", 1, "2024-01-01", "2024-12-31"});
    // Monday 4 March: late 10 minutes, normal afternoon with an hour of overtime.
    AddCheck("21", "2024-03-04 08:10:00", 0);
    AddCheck("21", "2024-03-04 12:01:00", 1);
    AddCheck("21", "2024-03-04 12:58:00", 0);
    AddCheck("21", "2024-03-04 18:00:00", 1);
    // Tuesday: morning on sick leave, afternoon worked; Wednesday absent.
    Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
           {"21", "2024-03-05 08:00:00", "2024-03-05 12:00:00", 1, "flu"});
    AddCheck("21", "2024-03-05 12:55:00", 0);
    AddCheck("21", "2024-03-05 17:02:00", 1);
    // The unscheduled employee: 8 hours on Monday.
    AddCheck("22", "2024-03-04 09:00:00", 0);
    AddCheck("22", "2024-03-04 17:00:00", 1);
    AddCheck("23", "2024-03-04 09:00:00", 0);

    const int f = Day(2024, 3, 4), l = Day(2024, 3, 6);
    // A leave class named like a fixed field of the summary.
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {2, "Leave", 0, 1, 0, 1, "V", 1});
    TAttendanceTables tables;
    // Passing DM makes the run fill the data module's tables as well; the tests that leave it out
    // check TAttendanceTables alone.
    TStatisticsRun run(db, kind(), tables, DM);
    int seen = 0;
    ASSERT_EQ(run.Run(f, l, TEmployeeSelection::FromDeptText("0,5"),
                      [&](int, int total, const TEmployee &) {
                          // The callback is reached for employee 23 too, so three people are
                          // counted here although the summary has two rows: someone out of
                          // attendance is passed over later, not left out of the selection.
                          ++seen;
                          return total == 3;
                      }),
              TStatisticsRun::Outcome::Finished);
    EXPECT_EQ(seen, 3);
    ASSERT_EQ(tables.MemStat.Rows.size(), 2u);
    const TStatRow zhao = tables.MemStat.Rows[0].Ucode == "21" ? tables.MemStat.Rows[0] : tables.MemStat.Rows[1];
    const TStatRow qian = tables.MemStat.Rows[0].Ucode == "22" ? tables.MemStat.Rows[0] : tables.MemStat.Rows[1];
    // Three days of 480 minutes are due, 1440. Wednesday is absent (480) and Tuesday morning is
    // leave (240), which leaves 720 actual minutes, and 720 of 1440 gives the rate of 50. The 10
    // minutes of lateness are not taken off.
    EXPECT_DOUBLE_EQ(zhao.Normal, 1440);
    EXPECT_DOUBLE_EQ(zhao.Latetime, 10);
    EXPECT_DOUBLE_EQ(zhao.Absenttime, 480);
    EXPECT_DOUBLE_EQ(zhao.Leave, 240);
    EXPECT_DOUBLE_EQ(zhao.Overtime1, 60);
    EXPECT_DOUBLE_EQ(zhao.Actual, 720);
    EXPECT_DOUBLE_EQ(zhao.Attrate, 50);
    EXPECT_DOUBLE_EQ(zhao.Extra[size_t(tables.MemStat.ColumnIndex(StatColumnKind::LeaveClass, "Sick"))], 4);
    // Counts the afternoons worked: Monday and Tuesday, not the absent Wednesday.
    EXPECT_DOUBLE_EQ(zhao.Extra[size_t(tables.MemStat.ColumnIndex(StatColumnKind::TimeSlot, "PM"))], 2);
    // Worktime is in hours, unlike the minute fields above: 09:00 to 17:00 is 8.
    EXPECT_DOUBLE_EQ(qian.Worktime, 8);
    EXPECT_EQ(Count("select count(*) from MemStat"), 2);
    // One row, for the scheduled employee. Day is indexed from the first day of the period, and
    // each text holds a line for the morning slot and one for the afternoon: Monday is late, then
    // overtime.
    ASSERT_EQ(tables.MemDay.size(), 1u);
    EXPECT_EQ(tables.MemDay[0].Day[0], "L\r\nJ");
    EXPECT_EQ(tables.MemDay[0].Day[1], "S\r\nN"); // the leave class's own symbol
    EXPECT_EQ(tables.MemDay[0].Day[2], "A\r\nA");
    EXPECT_EQ(tables.MemUClass.size(), 6u);
    EXPECT_EQ(tables.MemAbnor.size(), 2u); // the leave and the unscheduled stretch

    // The data module's tables hold the same results for the views.
    EXPECT_EQ(DM->MemUClass.recordCount(), 6);
    // Six check-ins of employee 21 and two of employee 22; the one of employee 23 is not taken in.
    EXPECT_EQ(DM->MemRecord2.recordCount(), 8);
    EXPECT_EQ(DM->MemAbnor.recordCount(), 2);
    EXPECT_EQ(DM->MemDayList2.recordCount(), 3);
    ASSERT_TRUE(DM->MemStat.locate("Ucode", {"21"}));
    EXPECT_DOUBLE_EQ(DM->MemStat.fieldByName("Sick").asFloat(), 4);
    EXPECT_DOUBLE_EQ(DM->MemStat.fieldByName("Leave").asFloat(), 240);
    // The summary already has a fixed field called Leave, so the class of that name gets a
    // prefixed column. Without the prefix one of the two values would replace the other.
    EXPECT_GE(DM->MemStat.fieldIndex("LeaveClass_Leave"), 0);
    EXPECT_EQ(DM->MemStat.fieldByName("PM").asInteger(), 2);
    EXPECT_EQ(DM->MemStat.fieldByName("UidS").asString(), "21");
    ASSERT_TRUE(DM->MemDay.locate("Ucode", {"21"}));
    // The field names count days from 1, so Day1 is Day[0] of the row.
    EXPECT_EQ(DM->MemDay.fieldByName("Day1").asString(), "L\r\nJ");
    ASSERT_TRUE(DM->MemUClass.locate("Ucode;UDate;TimeName", {"21", "2024-03-05", "AM"}));
    EXPECT_EQ(DM->MemUClass.fieldByName("Memo").asString(), "Sick");

    QString error;
    ASSERT_EQ(run.Save({}, &error), SaveOutcome::Saved) << error.toStdString();
    // These counts are compared again after the second save: saving the same period twice must
    // replace its rows, not add to them.
    const int savedSlots = Count("select count(*) from Z_MemUClass");
    const int savedRecords = Count("select count(*) from Z_MemRecord");
    EXPECT_EQ(savedSlots, 6);
    EXPECT_EQ(savedRecords, 8);
    EXPECT_EQ(Count("select count(*) from Z_MemAbnor"), 2);
    ASSERT_EQ(run.Save({}, nullptr, 1), SaveOutcome::Saved); // saving again replaces
    // The second save passes operator 1 and leaves a log entry. The end date in its text is the
    // day after the period's last day: 7 March for a run up to the 6th.
    EXPECT_EQ(Scalar("select OPlog from OPLog where OPid = 1").toString(),
              QString::fromUtf8("保存考勤统计结果 [2024-03-04 - 2024-03-07]"));
    EXPECT_EQ(Count("select count(*) from Z_MemUClass"), savedSlots);
    EXPECT_EQ(Count("select count(*) from Z_MemRecord"), savedRecords);

    // QuerySaved overwrites the same tables object, so the run's rows are copied here before they
    // can be compared with the reloaded ones.
    const std::vector<TStatRow> runRows = tables.MemStat.Rows;
    const std::vector<TUClassRow> runSlots = tables.MemUClass;
    const auto runDay = tables.MemDay[0].Day;
    ASSERT_EQ(run.QuerySaved(f, l, TEmployeeSelection::FromDeptText("5")), TStatisticsRun::Outcome::Finished);
    ASSERT_EQ(tables.MemStat.Rows.size(), runRows.size());
    for (size_t i = 0; i < runRows.size(); ++i) {
        const TStatRow &a = runRows[i], &b = tables.MemStat.Rows[i];
        EXPECT_EQ(a.Ucode, b.Ucode);
        for (auto field : {&TStatRow::Normal, &TStatRow::Actual, &TStatRow::Latetime, &TStatRow::Earlytime, &TStatRow::Absenttime,
                           &TStatRow::Overtime, &TStatRow::Leave, &TStatRow::Attrate, &TStatRow::Worktime, &TStatRow::UWorktime})
            EXPECT_DOUBLE_EQ(b.*field, a.*field) << a.Ucode.toStdString();
        // Extra holds the columns per leave class and time slot. Comparing the whole list also
        // checks that the reload builds the same columns in the same order.
        EXPECT_EQ(b.Extra, a.Extra);
    }
    ASSERT_EQ(tables.MemUClass.size(), runSlots.size());
    for (size_t i = 0; i < runSlots.size(); ++i) {
        EXPECT_EQ(tables.MemUClass[i].TLate, runSlots[i].TLate);
        EXPECT_EQ(tables.MemUClass[i].UWorktime, runSlots[i].UWorktime);
        EXPECT_EQ(tables.MemUClass[i].Memo, runSlots[i].Memo);
    }
    EXPECT_EQ(tables.MemDay[0].Day, runDay);
    EXPECT_EQ(tables.MemRecord2.size(), 8u);

    // A period never saved gives summaries of zeros.
    ASSERT_EQ(run.QuerySaved(f + 7, l + 7, TEmployeeSelection{"21", {}}), TStatisticsRun::Outcome::Finished);
    ASSERT_EQ(tables.MemStat.Rows.size(), 1u);
    EXPECT_DOUBLE_EQ(tables.MemStat.Rows[0].Normal, 0);
    EXPECT_TRUE(tables.MemUClass.empty());
    // The data module's summary holds only the last command's rows, in the columns of its run.
    EXPECT_EQ(DM->MemStat.recordCount(), 1);
    // The class is added after the data module's summary already has its columns, so the next run
    // must rebuild them to include Trip; the earlier columns must still return their values.
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {3, "Trip", 1, 0.5, 1, 0, "T", 1});
    ASSERT_EQ(run.Run(f, l, TEmployeeSelection::FromDeptText("5")), TStatisticsRun::Outcome::Finished);
    EXPECT_EQ(DM->MemStat.recordCount(), 2);
    EXPECT_GE(DM->MemStat.fieldIndex("Trip"), 0);
    ASSERT_TRUE(DM->MemStat.locate("Ucode", {"21"}));
    EXPECT_DOUBLE_EQ(DM->MemStat.fieldByName("Sick").asFloat(), 4);
    EXPECT_DOUBLE_EQ(DM->MemStat.fieldByName("Latetime").asFloat(), 10);
}

// Texts the program lets the operator make longer than the saved tables once took (a time slot, a
// state and a leave class of 50 characters) are saved whole and come back whole.
TEST_P(AttendanceDb, TheSaveKeepsLongTextsWhole)
{
    UseMinuteRules();
    // Padding to exactly 50 characters puts a different fill character at the end of each text, so
    // a cut at any length is noticed. The slot name also contains Chinese characters, which take
    // more bytes than characters.
    const QString slot = QString::fromUtf8("早班 of the north entrance").leftJustified(50, QLatin1Char('s'));
    const QString state = QStringLiteral("Checked in at the main gate").leftJustified(50, QLatin1Char('.'));
    const QString leave = QStringLiteral("Leave for the care of a family member").leftJustified(50, QLatin1Char('-'));
    AddSlot(1, slot, {"08:00", "17:00", "07:00", "09:00", "16:30", "19:00"});
    Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {1, "Daily", 1, 0});
    Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, 0, 1});
    Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {5, "Works", 0});
    AddEmployee("31", "Wu", 5, 1);
    Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {"31", 1, "2024-01-01", "2024-12-31"});
    // Loading creates the row for state 0, which the update then needs; the second load brings the
    // changed text into memory, where the run takes it from.
    LoadStatusTable(db);
    Exec("update Status set StatusText=:t where Statusid=0", {{"t", state}});
    LoadStatusTable(db);
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {1, leave, 1, 0.5, 1, 0, "C", 1});
    AddCheck("31", "2024-03-04 08:00:00", 0);
    AddCheck("31", "2024-03-04 17:00:00", 1);
    // The leave lies on the day after the check-ins, so one run yields both a worked slot and a
    // leave row carrying the long class name.
    Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
           {"31", "2024-03-05 08:00:00", "2024-03-05 17:00:00", 1, "care"});

    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables, DM);
    const int f = Day(2024, 3, 4), l = Day(2024, 3, 5);
    ASSERT_EQ(run.Run(f, l, TEmployeeSelection::FromDeptText("5")), TStatisticsRun::Outcome::Finished);
    QString error;
    ASSERT_EQ(run.Save({}, &error), SaveOutcome::Saved) << error.toStdString();

    // Reads the stored columns directly, so a text shortened on saving is told apart from one
    // shortened on reloading, which is checked afterwards.
    const struct
    {
        const char *query;
        QString text;
    } saved[] = {
        {"select TimeName from Z_MemUClass where Udate='2024-03-04'", slot},
        {"select Timename from Z_MemRecord where Checktime='2024-03-04 08:00:00'", slot},
        {"select Utypename from Z_MemRecord where Checktime='2024-03-04 08:00:00'", state},
        {"select Abnorshow from Z_MemAbnor", leave},
    };
    for (const auto &c : saved)
        EXPECT_EQ(Scalar(c.query).toString(), c.text) << c.query;

    ASSERT_EQ(run.QuerySaved(f, l, TEmployeeSelection::FromDeptText("5")), TStatisticsRun::Outcome::Finished);
    ASSERT_FALSE(tables.MemUClass.empty());
    EXPECT_EQ(tables.MemUClass.front().TimeName.str(), slot);
    ASSERT_EQ(tables.MemAbnor.size(), 1u);
    EXPECT_EQ(tables.MemAbnor.front().Abnorshow.str(), leave);
}

// Each employee is one matching case on the same Monday, so all of them go through a single run
// and are told apart by number.
TEST_P(AttendanceDb, MatchingCasesThroughTheRun)
{
    UseMinuteRules();
    AddSlot(1, "Day", {"08:00", "17:00", "07:00", "09:00", "16:30", "18:00"});
    AddSlot(2, "A", {"08:00", "17:00", "07:00", "09:30", "16:30", "18:30"});
    AddSlot(3, "B", {"09:00", "18:00", "08:00", "10:00", "17:00", "19:00"});
    Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {1, "Daily", 1, 0});
    Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, 0, 1});
    const QString day = "2024-03-04 ";
    // Adds an employee with check-ins given as time, state and manual flag. Just classFlag 1 gets
    // the daily shift; the automatic employee's slots are added separately.
    const auto employee = [&](const QString &id, int classFlag, const std::vector<std::tuple<QString, int, int>> &checks) {
        AddEmployee(id, "E" + id, 1, classFlag);
        if (classFlag == 1)
            Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {id, 1, "2024-01-01", "2024-12-31"});
        for (const auto &[time, type, manual] : checks)
            AddCheck(id, day + time, type, manual);
    };
    employee("31", 1, {{"07:50:00", 0, 0}, {"12:00:00", 0, 0}, {"17:10:00", 1, 0}});
    employee("32", 1, {{"07:50:00", 1, 0}, {"17:10:00", 1, 0}, {"17:40:00", 1, 0}});
    employee("33", 1, {{"07:50:00", 0, 0}, {"08:20:00", 0, 1}, {"17:00:00", 1, 0}});
    employee("34", 1, {{"08:59:59", 0, 0}, {"17:00:00", 1, 0}});
    employee("35", 0, {{"08:00:00", 0, 0}, {"08:05:00", 0, 0}, {"17:00:00", 0, 0}});
    // Both check-ins fit the windows of slots A and B. Arriving at 08:50 is 50 minutes after A
    // starts but 10 before B does, and 17:30 is half an hour from the end of either, so B is
    // expected.
    employee("36", 2, {{"08:50:00", 0, 0}, {"17:30:00", 1, 0}});
    Insert("UserAutoClass", {"userid", "Timeid"}, {"36", 2});
    Insert("UserAutoClass", {"userid", "Timeid"}, {"36", 3});
    employee(
        "37", 1,
        {{"08:00:00", 0, 0}, {"12:00:00", 4, 0}, {"13:00:00", 4, 0}, {"17:00:00", 1, 0}, {"19:00:00", 3, 0}, {"21:30:00", 3, 0}});

    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables);
    const int d = Day(2024, 3, 4);
    ASSERT_EQ(run.Run(d, d, TEmployeeSelection::FromDeptText("1")), TStatisticsRun::Outcome::Finished);
    // These texts must match the verdicts that the run writes, in the order normal, invalid, wrong
    // state; DEL below is the plan for a check-in that is dropped.
    const QString N = QString::fromUtf8("正常记录"), INV = QString::fromUtf8("无效记录"), ERR = QString::fromUtf8("状态错误");
    const QString DEL = QString::fromUtf8("删除");
    // 12:00 lies in neither window (07:00 to 09:00, 16:30 to 18:00), so it is dropped without a
    // slot name.
    EXPECT_EQ(Verdicts(tables, 31),
              (QStringList{"07:50:00 0 Day  " + N, "12:00:00 0  " + DEL + " " + INV, "17:10:00 1 Day  " + N}));
    // The first check-in was pressed as out but falls in the check-in window, so its state is
    // changed to in and reported. Of two check-outs in the window the later one counts.
    EXPECT_EQ(Verdicts(tables, 32),
              (QStringList{"07:50:00 0 Day In " + ERR, "17:10:00 1 Day " + DEL + " " + INV, "17:40:00 1 Day  " + N}));
    EXPECT_EQ(Verdicts(tables, 33),
              (QStringList{"07:50:00 0 Day " + DEL + " " + INV, "08:20:00 0 Day  " + N, "17:00:00 1 Day  " + N}));
    // Without a schedule, check-ins are paired by order. Of two that are five minutes apart the
    // later one is kept, and the last one, pressed as in, is taken as out.
    EXPECT_EQ(Verdicts(tables, 35),
              (QStringList{"08:00:00 0  " + DEL + " " + INV, "08:05:00 0   " + N, "17:00:00 1  Out " + ERR}));
    EXPECT_EQ(Verdicts(tables, 36), (QStringList{"08:50:00 0 B  " + N, "17:30:00 1 B  " + N}));
    EXPECT_EQ(Verdicts(tables, 37), (QStringList{"08:00:00 0 Day  " + N, "12:00:00 4   " + N, "13:00:00 4   " + N,
                                                 "17:00:00 1 Day  " + N, "19:00:00 3   " + N, "21:30:00 3   " + N}));
    // There is one slot row per scheduled employee on this single day, so the employee code is
    // enough as a key; a second row for the same code would overwrite the first.
    std::map<QString, TUClassRow> byCode;
    for (const TUClassRow &u : tables.MemUClass)
        byCode[u.Ucode] = u;
    EXPECT_EQ(byCode["33"].TLate, "00:20:00"); // the manual check-in replaced the first
    // The window closes at 09:00, so 08:59:59 is still taken, and the lateness keeps its seconds.
    EXPECT_EQ(byCode["34"].AOntime, "2024-03-04 08:59:59");
    EXPECT_EQ(byCode["34"].TLate, "00:59:59");
    EXPECT_EQ(byCode["36"].TimeName, "B");
    EXPECT_EQ(byCode["37"].gbreaktime, "01:00:00");
    // 08:00 to 17:00 is nine hours, but the slot credits 480 minutes; eight hours less the
    // one-hour break leaves seven.
    EXPECT_EQ(byCode["37"].UWorktime, "07:00:00"); // credited time less the break
    for (const TStatRow &r : tables.MemStat.Rows) {
        if (r.Ucode == "37") {
            // The pair of state 3 from 19:00 to 21:30 is 150 minutes of free overtime and does not
            // add to the seven work hours.
            EXPECT_DOUBLE_EQ(r.Freeovertime, 150);
            EXPECT_DOUBLE_EQ(r.Worktime, 7);
        }
        if (r.Ucode == "35") {
            // 8 hours 55 minutes is 8.9167 hours, rounded to two decimals.
            EXPECT_DOUBLE_EQ(r.Worktime, 8.92); // 08:05 to 17:00
        }
    }
}

TEST_P(AttendanceDb, EmptySelectionsAndReversedPeriods)
{
    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables);
    const int f = Day(2024, 3, 4);
    // A last day before the first gives its own outcome, separate from a valid period in which no
    // employee is found.
    EXPECT_EQ(run.Run(f, f - 1, TEmployeeSelection{"1", {}}), TStatisticsRun::Outcome::NothingToDo);
    EXPECT_EQ(run.Run(f, f, TEmployeeSelection::FromDeptText("0,x,99")), TStatisticsRun::Outcome::NoEmployee);
    // An id that tries to leave its value stays a value.
    EXPECT_EQ(run.Run(f, f, TEmployeeSelection{"1' or '1'='1", {}}), TStatisticsRun::Outcome::NoEmployee);
    // The text is split at commas and a part that is not wholly a number is dropped, not cut down
    // to its leading digits: the middle part does not become department 3.
    EXPECT_EQ(TEmployeeSelection::FromDeptText("0,3; drop table Userinfo,7").deptIds, (QList<int>{0, 7}));
}

// Leave and business trips over days with and without punches: the reload of the saved results gives
// the totals of the run that was saved.
TEST_P(AttendanceDb, ReloadGivesTheRunsTotalsForLeaveAndTrips)
{
    UseMinuteRules();
    // The check-in window reaches to 12:00 so that arrivals at 11:00 and 11:55 are matched as
    // late, not dropped as outside the slot.
    DailyShift({"08:00", "17:00", "07:00", "12:00", "12:30", "19:00"});
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {1, "Sick", 1, 0.5, 1, 0, "S", 1});
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {2, "Course", 0, 1, 2, 0, "C", 0});
    struct Case
    {
        const char *id;
        QStringList checks; // "HH:mm:ss state"
        const char *begin, *end;
        int leaveClass; // 0 business trip
    };
    // Cases that look alike in the totals but take different paths: with and without punches,
    // leave, trip or a class that counts as work, covering part of the slot or more than all of
    // it.
    const std::vector<Case> cases = {
        {"51", {}, "08:00", "12:00", 0},                           // part-day trip, no punches
        {"52", {}, "13:00", "17:00", 1},                           // part-day leave, no punches
        {"53", {}, "07:00", "18:00", 0},                           // trip over the whole slot
        {"54", {}, "08:00", "12:00", 2},                           // a class that counts as work
        {"55", {"17:00:00 1"}, "08:00", "12:00", 1},               // check-in missing: absent
        {"56", {"08:00:00 0", "17:00:00 1"}, "10:00", "12:00", 1}, // leave on a worked day
        {"57", {"11:00:00 0", "17:00:00 1"}, "08:00", "10:00", 0}, // trip on a late morning
        {"58", {"11:55:00 0", "17:00:00 1"}, "08:00", "12:00", 2}, // lateness forgiven whole
    };
    for (const Case &c : cases) {
        AddEmployee(c.id, QStringLiteral("E%1").arg(QLatin1String(c.id)), 6, 1);
        Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {c.id, 1, "2024-01-01", "2024-12-31"});
        // A check such as "17:00:00 1" is split at the space into its time and its state number.
        for (const QString &check : c.checks)
            AddCheck(c.id, "2024-03-04 " + check.section(' ', 0, 0), check.section(' ', 1).toInt());
        Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
               {c.id, QStringLiteral("2024-03-04 %1:00").arg(QLatin1String(c.begin)),
                QStringLiteral("2024-03-04 %1:00").arg(QLatin1String(c.end)), c.leaveClass, "why"});
    }
    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables);
    const int d = Day(2024, 3, 4);
    ASSERT_EQ(run.Run(d, d, TEmployeeSelection::FromDeptText("6")), TStatisticsRun::Outcome::Finished);
    // Copied before the reload replaces the rows. The ids rise within one department, so row i
    // belongs to case i: ran[0] is employee 51 and ran[3] is 54.
    const std::vector<TStatRow> ran = tables.MemStat.Rows;
    ASSERT_EQ(ran.size(), cases.size());
    // The part-day trip on a day without punches: half the day absent, half away on duty.
    EXPECT_DOUBLE_EQ(ran[0].Attrate, 50);
    // The trip from 08:00 to 12:00 covers 240 of the slot's 480 minutes; the remaining 240 are
    // absence.
    EXPECT_DOUBLE_EQ(ran[0].Absenttime, 240);
    EXPECT_DOUBLE_EQ(ran[0].Busyleave, 240);
    EXPECT_DOUBLE_EQ(ran[3].Worktime, 4); // the course's four hours count as work

    QString error;
    ASSERT_EQ(run.Save({}, &error), SaveOutcome::Saved) << error.toStdString();
    ASSERT_EQ(run.QuerySaved(d, d, TEmployeeSelection::FromDeptText("6")), TStatisticsRun::Outcome::Finished);
    ASSERT_EQ(tables.MemStat.Rows.size(), ran.size());
    // The name is kept beside each member pointer so that a failure says which total differs after
    // the reload.
    const std::vector<std::pair<const char *, double TStatRow::*>> fields = {
        {"Normal", &TStatRow::Normal},         {"Actual", &TStatRow::Actual},
        {"Latetime", &TStatRow::Latetime},     {"Earlytime", &TStatRow::Earlytime},
        {"Absenttime", &TStatRow::Absenttime}, {"Overtime", &TStatRow::Overtime},
        {"Overtime1", &TStatRow::Overtime1},   {"Freeovertime", &TStatRow::Freeovertime},
        {"Awaytime", &TStatRow::Awaytime},     {"Busyleave", &TStatRow::Busyleave},
        {"Leave", &TStatRow::Leave},           {"Worktime", &TStatRow::Worktime},
        {"UWorktime", &TStatRow::UWorktime},   {"Attrate", &TStatRow::Attrate}};
    for (size_t i = 0; i < ran.size(); ++i) {
        const TStatRow &a = ran[i], &b = tables.MemStat.Rows[i];
        ASSERT_EQ(a.Ucode, b.Ucode);
        for (const auto &[name, field] : fields)
            EXPECT_DOUBLE_EQ(b.*field, a.*field) << a.Ucode.toStdString() << " " << name;
        EXPECT_EQ(b.Noin, a.Noin) << a.Ucode.toStdString();
        EXPECT_EQ(b.Noout, a.Noout) << a.Ucode.toStdString();
        EXPECT_EQ(b.Extra, a.Extra) << a.Ucode.toStdString();
    }
}

// The result tables go by department (letter case aside), employee and time, whatever order the
// employees are worked on in.
TEST_P(AttendanceDb, ResultsAreOrderedByDepartmentEmployeeAndTime)
{
    UseMinuteRules();
    DailyShift({"08:00", "17:00", "07:00", "09:00", "16:30", "19:00"});
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {1, "Sick", 1, 0.5, 1, 0, "S", 1});
    // The names differ in case on purpose: a plain comparison of character codes puts "Works"
    // before "office", whereas the expected order has office, and so employee 62, first.
    Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {7, "Works", 0});
    Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {8, "office", 0});
    for (const auto &[id, dept] : {std::pair{"61", 7}, {"62", 8}, {"63", 7}}) {
        AddEmployee(id, QStringLiteral("E%1").arg(QLatin1String(id)), dept, 1);
        Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {id, 1, "2024-01-01", "2024-12-31"});
        Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
               {id, "2024-03-05 08:00:00", "2024-03-05 10:00:00", 1, "later"});
        // The earlier leave is inserted after the later one, so the expected order by time cannot
        // come from the order of insertion.
        Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
               {id, "2024-03-04 13:00:00", "2024-03-04 15:00:00", 1, "earlier"});
    }
    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables);
    ASSERT_EQ(run.Run(Day(2024, 3, 4), Day(2024, 3, 5), TEmployeeSelection::FromDeptText("7,8")),
              TStatisticsRun::Outcome::Finished);
    QStringList leaves, days;
    for (const TAbnorRow &r : tables.MemAbnor)
        leaves << r.Ucode + " " + r.Begintime;
    for (const TUClassRow &r : tables.MemUClass)
        days << r.Ucode + " " + r.UDate;
    EXPECT_EQ(leaves, QStringList({"62 2024-03-04 13:00:00", "62 2024-03-05 08:00:00", "61 2024-03-04 13:00:00",
                                   "61 2024-03-05 08:00:00", "63 2024-03-04 13:00:00", "63 2024-03-05 08:00:00"}));
    EXPECT_EQ(days, QStringList(
                        {"62 2024-03-04", "62 2024-03-05", "61 2024-03-04", "61 2024-03-05", "63 2024-03-04", "63 2024-03-05"}));
}

// Employee ids are text ordered as numbers; an id that is no number takes part like any other.
TEST_P(AttendanceDb, AnIdThatIsNoNumberTakesPartInTheRun)
{
    UseMinuteRules();
    DailyShift({"08:00", "17:00", "07:00", "09:00", "16:30", "19:00"});
    // Inserted in neither numeric nor text order. As text "40" would come before "5"; the check on
    // the callback's order below expects 5 first.
    for (const char *id : {"40", "A12", "5"}) {
        AddEmployee(id, QStringLiteral("E%1").arg(QLatin1String(id)), 3, 1);
        Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {id, 1, "2024-01-01", "2024-12-31"});
        AddCheck(id, "2024-03-04 08:30:00", 0);
        AddCheck(id, "2024-03-04 17:00:00", 1);
    }
    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables);
    QStringList order;
    const int d = Day(2024, 3, 4);
    // The callback notes the employees in the order in which the run works on them; the result
    // rows would show just their final sorting.
    ASSERT_EQ(run.Run(d, d, TEmployeeSelection::FromDeptText("3"),
                      [&](int, int, const TEmployee &e) {
                          order << e.Userid;
                          return true;
                      }),
              TStatisticsRun::Outcome::Finished);
    ASSERT_EQ(order.size(), 3);
    EXPECT_LT(order.indexOf("5"), order.indexOf("40"));
    EXPECT_TRUE(order.contains("A12"));
    ASSERT_EQ(tables.MemStat.Rows.size(), 3u);
    for (const TStatRow &r : tables.MemStat.Rows)
        EXPECT_DOUBLE_EQ(r.Latetime, 30) << r.Ucode.toStdString();
    // Every employee, as the dashboard's daily figures take them.
    TEmployeeSelection everyone;
    // Selects regardless of department, with neither an id nor department numbers given.
    everyone.everyone = true;
    EXPECT_EQ(LoadEmployees(db, kind(), everyone).size(), 3u);
}

namespace {

// Every result of a run as text, table by table and row by row in the tables' order, running numbers
// included.
QStringList RunResults(const TAttendanceTables &t)
{
    QStringList out;
    // Writes one line per row: the table's name, then the listed fields, then whatever "more"
    // appends. That last step is for rows holding arrays, such as the days of a month, which a
    // list of single fields cannot describe.
    const auto add = [&](const char *table, const auto &fields, const auto &rows, const auto &more) {
        for (const auto &row : rows) {
            QStringList values{QLatin1String(table)};
            for (const auto &f : fields)
                values << f.Value(row).toString();
            // The separator also stands before each value, which lets a caller search for a whole
            // field start such as "|flu".
            more(row, values);
            out << values.join(QLatin1Char('|'));
        }
    };
    const auto none = [](const auto &, QStringList &) {};
    const auto join = [](const auto &array, QStringList &values) {
        for (const auto &v : array)
            values << QVariant(v).toString();
    };
    add("MemRecord2", RecordFields(), t.MemRecord2, none);
    add("MemUClass", UClassFields(), t.MemUClass, none);
    add("MemAbnor", AbnorFields(), t.MemAbnor, none);
    add("MemRec2", DayRecordFields(), t.MemRec2, none);
    add("MemDayList2", DayListFields(), t.MemDayList2, [&](const TDayListRow &r, QStringList &v) {
        join(r.TimeTable, v);
        join(r.CheckTime, v);
    });
    // The row types from here on get short field lists of their own, so a difference in a field
    // not listed here would go unnoticed by a comparison of these texts.
    const std::vector<TRowField<TDayRow>> dayFields = {Field("Ucode", &TDayRow::Ucode), Field("LateTimes", &TDayRow::LateTimes),
                                                       Field("AbsentDays", &TDayRow::AbsentDays)};
    add("MemDay", dayFields, t.MemDay, [&](const TDayRow &r, QStringList &v) { join(r.Day, v); });
    const std::vector<TRowField<TDayHourRow>> hourFields = {Field("Ucode", &TDayHourRow::Ucode)};
    add("MemDayHour", hourFields, t.MemDayHour, [&](const TDayHourRow &r, QStringList &v) {
        join(r.Day, v);
        join(r.Over, v);
    });
    const std::vector<TRowField<TStatRow>> statFields = {
        Field("Lsh", &TStatRow::Lsh),           Field("Ucode", &TStatRow::Ucode),       Field("Normal", &TStatRow::Normal),
        Field("Actual", &TStatRow::Actual),     Field("Latetime", &TStatRow::Latetime), Field("Leave", &TStatRow::Leave),
        Field("Worktime", &TStatRow::Worktime), Field("Attrate", &TStatRow::Attrate)};
    add("MemStat", statFields, t.MemStat.Rows, [&](const TStatRow &r, QStringList &v) { join(r.Extra, v); });
    for (const TStatDbRow &r : t.MemStatDb)
        out << QStringLiteral("MemStatDb|%1|%2|%3").arg(r.Userid).arg(r.Normal).arg(r.Actual);
    return out;
}

} // namespace

// The run reads its inputs a few employees at a time: whatever the batch, the results are those of one
// read of every employee. Among the employees: every kind of schedule, one out of attendance, an id that
// is no number and one that Userinfo and the check-ins hold with a space before it.
TEST_P(AttendanceDb, BatchesOfInputsGiveTheResultsOfOneRead)
{
    UseMinuteRules();
    DailyShift({"08:00", "17:00", "07:00", "09:00", "16:30", "19:00"});
    AddSlot(2, "Late", {"10:00", "19:00", "09:00", "11:00", "18:30", "21:00"});
    Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
           {1, "Sick", 1, 0.5, 1, 0, "S", 1});
    Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {4, "Works", 0});
    Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {5, "office", 0});
    struct Person
    {
        const char *id;
        int dept, classFlag;
        bool isatt;
    };
    // Ids from both departments are mixed, so a small batch can hold people from either and the
    // final order must not depend on how they were grouped.
    for (const Person &p : {Person{"31", 4, 1, true},
                            {" 7", 5, 1, true},
                            {"32", 4, 0, true},
                            {"33", 4, 1, false},
                            {"34", 5, 2, true},
                            {"A5", 4, 1, true},
                            {"35", 5, 1, true}}) {
        AddEmployee(p.id, QStringLiteral("E%1").arg(QLatin1String(p.id)), p.dept, p.classFlag, false, p.isatt);
        if (p.classFlag == 1)
            Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {p.id, 1, "2024-01-01", "2024-12-31"});
        for (const char *day : {"2024-03-04", "2024-03-05"}) {
            // The minute depends on the department: 4 gives 4 * 3 + 1 = 13, so 08:13, and 5 gives
            // 08:16. The two departments thus have different lateness.
            AddCheck(p.id, QStringLiteral("%1 08:%2:00").arg(QLatin1String(day)).arg(QString::number(p.dept * 3 + 1), 2, '0'), 0);
            AddCheck(p.id, QStringLiteral("%1 17:05:00").arg(QLatin1String(day)), 1);
        }
    }
    Insert("UserAutoClass", {"userid", "Timeid"}, {"34", 1});
    Insert("UserAutoClass", {"userid", "Timeid"}, {"34", 2});
    Insert("UserTempshift", {"Userid", "Timeid", "Workdate"}, {"31", 2, "2024-03-06"});
    Insert("UserTempshift", {"Userid", "Timeid", "Workdate"}, {"A5", -1, "2024-03-05"});
    Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
           {" 7", "2024-03-06 08:00:00", "2024-03-06 12:00:00", 1, "flu"});
    Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
           {"35", "2024-03-05 13:00:00", "2024-03-05 15:00:00", 0, "visit"});
    AddCheck("35", "2024-03-03 22:00:00", 0); // the evening before the period

    const int f = Day(2024, 3, 4), l = Day(2024, 3, 6);
    const TEmployeeSelection selection = TEmployeeSelection::FromDeptText("4,5");
    TAttendanceTables tables;
    TStatisticsRun run(db, kind(), tables);
    // 0 turns batching off and reads everyone at once; this result is the reference for the batch
    // sizes below.
    run.SetInputBatch(0);
    ASSERT_EQ(run.Run(f, l, selection), TStatisticsRun::Outcome::Finished);
    const QStringList whole = RunResults(tables);
    // The fixture reaches every case: the spaced id's check-ins and leave, the automatic slots.
    ASSERT_EQ(tables.MemStat.Rows.size(), 6u);
    // The id " 7" is matched by its number, 7: two days with two check-ins each. Were the space to
    // break the link, these would be missing from both the reference and the batches, and the
    // comparison alone would not show it.
    EXPECT_EQ(Verdicts(tables, 7).size(), 4);
    EXPECT_EQ(Verdicts(tables, 34).size(), 4);
    EXPECT_EQ(whole.filter(QStringLiteral("|flu")).size(), 1);
    // 1 reads each employee alone, 2 and 3 leave an incomplete last batch for seven people, and
    // 100 is larger than the selection. The same run and tables are used again, so leftovers from
    // a previous pass would also show as a difference.
    for (const size_t batch : {1, 2, 3, 100}) {
        run.SetInputBatch(batch);
        ASSERT_EQ(run.Run(f, l, selection), TStatisticsRun::Outcome::Finished);
        const QStringList batched = RunResults(tables);
        EXPECT_EQ(batched.size(), whole.size()) << "batches of " << batch;
        // Stops at the shorter list so that a missing row is reported by the size check above and
        // not by reading past the end. ASSERT ends at the first difference, since one shifted row
        // would make the following ones fail too.
        for (qsizetype i = 0; i < std::min(batched.size(), whole.size()); ++i)
            ASSERT_EQ(batched[i], whole[i]) << "batches of " << batch;
    }
}

STLX_BOTH_KINDS(AttendanceDb);
