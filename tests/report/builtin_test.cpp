// The built-in reports over the tables a real statistics run leaves in the data module, on both kinds
// of database, down to the PDF that the export writes.
#include "../database/dbtest.h"
#include "reportfixture.h"

#include "attendance/report/reportopening.h"
#include "attendance/report/reportpainter.h"
#include "attendance/report/reportsources.h"
#include "attendance/statisticsrun.h"
#include "attendance/store.h"
#include "attendance/timetext.h"
#include "core/language.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <ctime>

namespace {

// Day column n of a report stands for From plus n - 1 days, so the weekend columns of this period
// are 1, 2, 8 and 9.
const QDate From(2024, 3, 2); // a Saturday
const QDate To(2024, 3, 11);

// The right to reports is one bit of a rights word. Without it the user gets bit 2 in its place
// and keeps bit 0, so a refusal comes from the missing bit and not from an empty word.
TLoginUser Reporter(bool mayPrint = true)
{
    TLoginUser user;
    user.Name = QStringLiteral("ADMIN");
    user.Power[ReportRightsWord] = mayPrint ? 1 | (1 << ReportRightsItem) : 1 | (1 << 2);
    return user;
}

// Every item of a page whose object has that name.
std::vector<const TLayoutItem *> ItemsNamed(const TPreparedReport &report, int page, const QString &name)
{
    // The pointers lead into the report that was passed in, so it has to outlive them; callers
    // keep the opening in a named variable. at() throws for a page that does not exist.
    std::vector<const TLayoutItem *> items;
    for (const TLayoutItem &item : report.Pages.at(size_t(page)).Items)
        if (item.Style->Name == name)
            items.push_back(&item);
    return items;
}

QString AllText(const TPreparedReport &report)
{
    return PageTexts(report).join('\n');
}

// Runs a program of poppler-utils with a deadline; its standard output.
QByteArray RunTool(const QString &program, const QStringList &args)
{
    // The arguments go to the program as a list, without a shell, so paths need no quoting. The
    // checks are EXPECT because an ASSERT cannot leave a function that returns a value; a failed
    // tool yields whatever it printed.
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForStarted(10000)) << program.toStdString() << " is missing (poppler-utils)";
    EXPECT_TRUE(p.waitForFinished(30000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Each test starts from a fresh database with one finished statistics run: SetUp loads the
// language, MakeRun inserts the master data, check-ins and leaves and runs the statistics, and
// Open lays a report out from what is left in the data module. Employee 21 is late once and sick
// once, 22 is punctual and once on a trip, 23 has days without a check-in, so the reports have
// different cases to show.
class BuiltinReports : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        EnsureGuiApplication(); // before the database tests make a console application
        DbTest::SetUpTestSuite();
    }

    // The order matters: the database handle is taken once the fresh database is open, the
    // language file has to be in its folder before the language is chosen, and the run comes last,
    // when all this is in place.
    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        db = DM->database();
        // The delivered Chinese texts, from the test's own program folder.
        QDir().mkpath(AppDir() + "Languages");
        QFile::copy(STLX_PROGRAM_DIR "/Languages/Chinese.lng", AppDir() + "Languages/Chinese.lng");
        SetCurrentLanguage("Chinese");
        FontSet = TFontSet();
        MakeRun();
    }

    void TearDown() override
    {
        // The language is global and would otherwise carry over into the next test.
        SetCurrentLanguage(QString());
        DbTest::TearDown();
    }

    // Table and column names go into the statement as text and the values are bound by position,
    // so both lists need the same length and order. With three columns the statement ends in
    // values (?,?,?). A failed assertion leaves only this helper, but GoogleTest then skips the
    // test body, as the inserts run within SetUp.
    void Insert(const QString &table, const QStringList &columns, const QVariantList &values)
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                  .arg(table, columns.join(','), QStringList(columns.size(), "?").join(','))));
        for (const QVariant &v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << table.toStdString() << ": " << q.lastError().text().toStdString();
    }

    // Two departments, three employees on a weekday schedule, a week and a half of check-ins with
    // lateness, a sick morning, a business trip and absences; then the statistics run.
    void MakeRun()
    {
        // Existing items are removed so that the legend holds just these. The symbols stand in the
        // order of StatItemKeys: position 1 is the late mark 迟, position 5 the absence mark 旷. If
        // StatItemCount grows, the array needs another symbol, or the loop reads past its end.
        Exec("delete from Statitems");
        const char *symbols[] = {"√", "迟", "早", "差", "假", "旷", "外", "加", "自"};
        for (int i = 0; i < StatItemCount; ++i)
            Insert("Statitems", {"Itemname", "Units", "MinUnit", "SRControl", "Isaddup", "Istimes", "Showas"},
                   {StatItemKeys[size_t(i)], 0, 1, 2, 0, 0, QString::fromUtf8(symbols[i])});
        LoadAttendanceParameters(db);
        // One slot from 08:00 to 17:00 with Latetime 0, so a check-in at 08:12 is late and one at
        // 07:58 is not.
        Insert("TimeTable",
               {"Timeid", "Timename", "Intime", "Outtime", "BIntime", "EIntime", "BOuttime", "EOuttime", "Latetime", "Leavetime",
                "Workdays", "Longtime", "MustIn", "MustOut", "IsFreeTime", "IsOverTime"},
               {1, "Day", "08:00", "17:00", "07:00", "09:00", "16:30", "19:00", 0, 0, 1, 480, 1, 1, 0, 0});
        Insert("Schedule", {"Schid", "Schname", "Cycles", "Units"}, {1, "Week", 1, 1});
        // Days 1 to 5 are Monday to Friday; nothing is scheduled on the weekends of the period.
        for (int weekday = 1; weekday <= 5; ++weekday)
            Insert("SchTime", {"Schid", "BeginDay", "Timeid"}, {1, weekday, 1});
        Insert("LeaveClass", {"Classid", "Classname", "Units", "MinUnit", "SRControl", "IsTimes", "Showas", "IsLeave"},
               {1, QString::fromUtf8("病假"), 1, 0.5, 1, 0, QString::fromUtf8("病"), 1});
        Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {5, QString::fromUtf8("生产部"), 0});
        Insert("Dept", {"Deptid", "DeptName", "SupDeptid"}, {6, QString::fromUtf8("办公室"), 0});
        const QStringList names = {QString::fromUtf8("张三"), QString::fromUtf8("李四"), QString::fromUtf8("王五")};
        for (int i = 0; i < 3; ++i) {
            const QString id = QString::number(21 + i);
            Insert("Userinfo", {"Userid", "Name", "Deptid", "IsAtt", "Isrest", "Isovertime", "ClassFlag"},
                   {id, names[i], i < 2 ? 5 : 6, 1, 0, 1, 1});
            Insert("Usershift", {"userid", "Schid", "BeginDate", "EndDate"}, {id, 1, "2024-01-01", "2024-12-31"});
        }
        // Monday 4 March: 21 late, 22 on time; Tuesday 21 sick until noon; Wednesday 22 on a business trip.
        const QStringList checks = {"21 2024-03-04 08:12:00", "21 2024-03-04 17:01:00", "22 2024-03-04 07:58:00",
                                    "22 2024-03-04 17:05:00", "21 2024-03-05 13:00:00", "21 2024-03-05 17:00:00",
                                    "23 2024-03-04 08:00:00", "23 2024-03-04 17:00:00", "23 2024-03-06 08:00:00"};
        // The text before the first blank is the employee id, the rest is the time: "21 2024-03-04
        // 08:12:00" gives 21 and 2024-03-04 08:12:00.
        for (const QString &c : checks)
            Insert("Checkinout", {"Userid", "CheckTime", "CheckType", "Sensorid", "WorkType", "AttFlag", "Checked"},
                   {c.section(' ', 0, 0), c.section(' ', 1), 0, 1, 0, 1, 0});
        Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
               {"21", "2024-03-05 08:00:00", "2024-03-05 12:00:00", 1, "flu"});
        // Class 0 has no row in LeaveClass and is shown as a business trip, 公出.
        Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
               {"22", "2024-03-06 08:00:00", "2024-03-06 17:00:00", 0, "Shanghai"});
        // Class 99 has no row either, but its name stays empty in the leave report.
        Insert("UserLeave", {"userid", "BeginTime", "EndTime", "LeaveClassid", "Whys"},
               {"23", "2024-03-07 08:00:00", "2024-03-07 17:00:00", 99, "gone"});
        TStatisticsRun run(db, kind(), tables, DM);
        ASSERT_EQ(run.Run(DayNumber(From), DayNumber(To), TEmployeeSelection::FromDeptText("0,5,6")),
                  TStatisticsRun::Outcome::Finished);
        // The leave page's list.
        DM->QryFree.setSql("SELECT a.Lsh, a.Userid, a.BeginTime, a.EndTime, a.LeaveClassid, a.Whys, a.Checked, b.usercode, "
                           "b.Name, b.Deptid, c.DeptName FROM (UserLeave a LEFT JOIN Userinfo b ON a.Userid=b.Userid) "
                           "LEFT JOIN Dept c ON b.Deptid=c.Deptid order by a.Userid");
        // Left open for the leave report. The left joins keep a leave in the list even when its
        // employee or department has no row.
        ASSERT_TRUE(DM->QryFree.open()) << DM->QryFree.lastError().toStdString();
    }

    // Expects rather than asserts, since it returns a value. After a failure the opening may hold
    // no pages, which is why the tests check Pages or use at() before they go on.
    TReportOpening Open(BuiltinReport report, const TLoginUser &user = Reporter())
    {
        TReportOpening o = OpenBuiltinReport(report, *DM, From, To, user);
        EXPECT_EQ(o.Result, TReportOpening::Outcome::Ready) << o.Error.toStdString();
        return o;
    }

    QSqlDatabase db;
    TAttendanceTables tables;
};

TEST_P(BuiltinReports, SymbolTableForAPeriodStartingOnASaturday)
{
    const TReportOpening o = Open(BuiltinReport::DayReport);
    ASSERT_FALSE(o.Prepared.Pages.empty());
    EXPECT_EQ(o.Caption, QString::fromUtf8("月考勤符号表"));
    EXPECT_TRUE(o.Notice.isEmpty());
    struct Header
    {
        int day;
        QString text;
        QColor fill;
    };
    // Day8 is 2 March plus 7 days, Saturday the 9th, and Day31 is plus 30 days, Monday 1 April.
    // Columns past To still get a label, and the grey follows the weekday alone.
    const Header headers[] = {{1, QString::fromUtf8("02\n六"), QColor(Qt::lightGray)},
                              {2, QString::fromUtf8("03\n日"), QColor(Qt::lightGray)},
                              {3, QString::fromUtf8("04\n一"), QColor(Qt::white)},
                              {8, QString::fromUtf8("09\n六"), QColor(Qt::lightGray)},
                              {10, QString::fromUtf8("11\n一"), QColor(Qt::white)},
                              {31, QString::fromUtf8("01\n一"), QColor(Qt::white)}}; // 31 columns, past the period's end
    for (const Header &h : headers) {
        const auto items = ItemsNamed(o.Prepared, 0, QStringLiteral("Day%1").arg(h.day));
        ASSERT_EQ(items.size(), 1u) << h.day;
        EXPECT_EQ(items[0]->Text, h.text) << h.day;
        ASSERT_TRUE(items[0]->Style->Fill) << h.day;
        EXPECT_EQ(*items[0]->Style->Fill, h.fill) << h.day;
        EXPECT_EQ(items[0]->Style->Font.Family, FontSet.Name) << h.day; // the interface font
    }
    // Rows per department, the day symbols of the run in the day columns.
    const QString text = AllText(o.Prepared);
    EXPECT_TRUE(text.contains(QString::fromUtf8("生产部|21|张三"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("办公室|23|王五"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("迟"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("病"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("制表：ADMIN"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("2024-03-02 至 2024-03-11"))) << text.toStdString();
    // The legend: the nine symbols, then the leave classes with the full-width colon of the text.
    std::vector<const TLayoutItem *> legend;
    for (const TLayoutItem &item : o.Prepared.Pages[0].Items)
        if (item.Text.startsWith(QString::fromUtf8("备注：")))
            legend.push_back(&item);
    ASSERT_EQ(legend.size(), 1u);
    EXPECT_EQ(legend[0]->Text, QString::fromUtf8("备注： 正常：√  迟到：迟  早退：早  公出：差  请假：假  旷工：旷  外出：外  "
                                                 "加班：加  自由加班：自  病假：病  "));
}

TEST_P(BuiltinReports, LegendTakesAPlainColonWhenTheLanguageTextHasNoFullWidthOne)
{
    QFile file(AppDir() + "Languages/Plain.lng");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The nine %s take the symbols in the order of the items. The text holds no full-width colon,
    // so the leave class is appended as 病假:病 with a plain one.
    file.write("[Report_Day1]\nCell107=Legend: N=%s L=%s E=%s B=%s V=%s A=%s O=%s T=%s F=%s\n");
    file.close();
    SetCurrentLanguage("Plain");
    const TReportOpening o = Open(BuiltinReport::DayReport);
    bool found = false;
    for (const TLayoutItem &item : o.Prepared.Pages.at(0).Items)
        if (item.Text.startsWith("Legend:")) {
            found = true;
            EXPECT_EQ(item.Text, QString::fromUtf8("Legend: N=√ L=迟 E=早 B=差 V=假 A=旷 O=外 T=加 F=自  病假:病  "));
        }
    EXPECT_TRUE(found);
    // The day headers' weekday names keep their defaults where the language file lacks them.
    EXPECT_EQ(ItemsNamed(o.Prepared, 0, "Day2").at(0)->Text, QString::fromUtf8("03\n日"));
}

TEST_P(BuiltinReports, SymbolTableAsAPdfFromTheExportPath)
{
    const TReportOpening o = Open(BuiltinReport::DayReport);
    const QString pdf = m_dir.filePath("report3.pdf");
    QString error;
    ASSERT_TRUE(ExportReportPdf(o.Prepared, pdf, o.Caption, &error)) << error.toStdString();

    const QString info = QString::fromUtf8(RunTool("pdfinfo", {pdf}));
    EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();
    // A4 across is 297 by 210 mm, which at 72 points to 25.4 mm makes 841.89 by 595.28 points; the
    // pattern takes 841 or 842, with or without decimals.
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)")))
        << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression("Author:\\s+Stellanox\\n"))) << info.toStdString();
    EXPECT_TRUE(info.contains(QString::fromUtf8("月考勤符号表"))) << info.toStdString(); // the title

    const QString text = QString::fromUtf8(RunTool("pdftotext", {"-layout", pdf, "-"}));
    for (const char *expected : {"月考勤符号表", "2024-03-02 至 2024-03-11", "工号", "姓名", "生产部", "办公室", "张三", "李四",
                                 "王五", "制表：ADMIN", "病假：病", "六", "日"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();

    // Rendered at 72 dpi, one pixel per point: the weekend headers grey, the weekday ones and the body white.
    const QString prefix = m_dir.filePath("report3");
    // pdftoppm adds the page number to the prefix, so a report of one page becomes report3-1.png.
    RunTool("pdftoppm", {"-r", "72", "-png", pdf, prefix});
    QImage page(prefix + "-1.png");
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(842, 595));
    const QString artefacts = STLX_BINARY_DIR "/tests/artefacts";
    QDir().mkpath(artefacts);
    page.save(artefacts + QStringLiteral("/report3-%1.png").arg(kind() == DbKind::SQLite ? "sqlite" : "postgresql"));
    const double px = 72 / 25.4;
    // Item rectangles are in millimetres from the corner of the page, and so are the offsets; px
    // turns them into pixels, about 2.83 to the millimetre. An offset of 1 and 1 lands inside the
    // cell, clear of its frame, while a dx of 0 lands on the left frame line.
    const auto colourAt = [&](const QString &name, double dx, double dy) {
        const TLayoutItem *item = ItemsNamed(o.Prepared, 0, name).at(0);
        return page.pixelColor(int((item->Rect.x() + dx) * px), int((item->Rect.y() + dy) * px));
    };
    // Each channel has to be less than 12 away from the grey asked for. Qt::lightGray is 192 in
    // all three, so it cannot be taken for white at 255.
    const auto near = [](const QColor &c, int grey) {
        return std::abs(c.red() - grey) < 12 && std::abs(c.green() - grey) < 12 && std::abs(c.blue() - grey) < 12;
    };
    for (const char *weekend : {"Day1", "Day2", "Day8", "Day9"})
        EXPECT_TRUE(near(colourAt(weekend, 1, 1), 192)) << weekend << " " << colourAt(weekend, 1, 1).name().toStdString();
    for (const char *weekday : {"Day3", "Day7", "Day10"})
        EXPECT_TRUE(near(colourAt(weekday, 1, 1), 255)) << weekday << " " << colourAt(weekday, 1, 1).name().toStdString();
    // Below the header: the first data row's day cell of a weekend day is white.
    EXPECT_TRUE(near(colourAt("Day1", 1, 11), 255)) << colourAt("Day1", 1, 11).name().toStdString();
    // The frame line between two headers is dark.
    EXPECT_LT(colourAt("Day3", 0, 5).lightness(), 128);
}

// One built-in report and what its pages must and must not show. Cells are joined by '|' in the
// texts, so an entry with several cells also checks that they stand side by side in this order.
struct ReportCase
{
    BuiltinReport report;
    QString caption;
    QStringList present; // texts the pages hold
    QStringList absent;  // texts they must not hold
    bool landscape;
};

TEST_P(BuiltinReports, EveryBuiltinReportOverTheRunsTables)
{
    const auto u = [](const char *text) { return QString::fromUtf8(text); };
    // The expected texts follow from MakeRun: department 5 has two of the three employees, hence
    // subtotal 2 and total 3. Employee 22 was on time on 4 March and must be missing from the
    // exceptions of that day, while 23 has no check-in on the 11th and must appear.
    const ReportCase cases[] = {
        {BuiltinReport::Record, u("流水记录表"), {u("21|张三|生产部"), "2024-03-04 08:12:00", u("考勤次数:|2")}, {}, false},
        {BuiltinReport::DayRecord,
         u("每日记录表"),
         {"2024-03-04", "08:12:00 - 17:01:00", u("日期|星期|时间|次数|工作时间")},
         {},
         false},
        {BuiltinReport::DayReport2, u("月考勤明细表"), {u("月考勤汇总："), u("工号|21|姓名|张三"), "2024-03-05"}, {}, false},
        {BuiltinReport::StatReport, u("员工考勤统计总表"), {u("生产部"), u("小计|2"), u("合计|3"), u("张三|21")}, {}, true},
        {BuiltinReport::OtherReport, u("外出/请假报表"), {u("病假"), "flu"}, {}, true},
        {BuiltinReport::Leave,
         u("员工请假明细表"),
         {u("张三|21| 2024-03-05 08:00:00| 2024-03-05 12:00:00|病假|flu"),
          u("李四|22| 2024-03-06 08:00:00| 2024-03-06 17:00:00|公出|Shanghai"),
          u("王五|23| 2024-03-07 08:00:00| 2024-03-07 17:00:00|gone")},
         {},
         true},
        {BuiltinReport::OtherReport2,
         u("考勤异常报表"),
         {u("张三|21|2024-03-04"), u("王五|23|2024-03-11")},
         {u("李四|22|2024-03-04")},
         true},
        {BuiltinReport::HourReport, u("月工时汇总表"), {u("第一周"), u("总计"), u("张三")}, {}, true},
    };
    DM->MemUClass.setFilter("Ucode='23'"); // a slot filter of the shift page, which report 8 replaces
    for (const ReportCase &c : cases) {
        SCOPED_TRACE(int(c.report));
        const TReportOpening o = Open(c.report);
        ASSERT_FALSE(o.Prepared.Pages.empty());
        EXPECT_EQ(o.Caption, c.caption);
        EXPECT_EQ(o.Prepared.PageSize.width() > o.Prepared.PageSize.height(), c.landscape);
        const QString text = AllText(o.Prepared);
        for (const QString &p : c.present)
            EXPECT_TRUE(text.contains(p)) << p.toStdString() << "\n" << text.toStdString();
        for (const QString &a : c.absent)
            EXPECT_FALSE(text.contains(a)) << a.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8("制表：ADMIN")));
    }
    // The hours table labels 35 day columns, without the symbol table's grey.
    const TReportOpening hours = Open(BuiltinReport::HourReport);
    const auto day35 = ItemsNamed(hours.Prepared, 0, "Day35");
    ASSERT_EQ(day35.size(), 1u);
    EXPECT_EQ(day35[0]->Text, QString::fromUtf8("05\n五"));
    EXPECT_FALSE(day35[0]->Style->Fill);
    EXPECT_EQ(ItemsNamed(hours.Prepared, 0, "Day1").at(0)->Text, QString::fromUtf8("02\n六"));
    // Report 8 filtered the slots only while it was laid out.
    EXPECT_FALSE(DM->MemUClass.filtered());
    EXPECT_EQ(DM->MemUClass.recordCount(), int(tables.MemUClass.size()));
}

// Every item of each of the nine built-in reports lies on the printable part of its page, inside the margins.
TEST_P(BuiltinReports, EveryItemOfEveryBuiltinReportLiesInsideThePrintableArea)
{
    // The built-in reports are numbered from 1 to 9, so the counter can be cast; a tenth report
    // needs a higher bound here and in the other loops.
    for (int n = 1; n <= 9; ++n) {
        const TReportOpening o = Open(BuiltinReport(n));
        ASSERT_FALSE(o.Prepared.Pages.empty()) << n;
        const TReportPage &page = o.Prepared.Template->Page;
        const QSizeF size = o.Prepared.PageSize;
        const double slack = 0.01;
        for (size_t p = 0; p < o.Prepared.Pages.size(); ++p)
            for (const TLayoutItem &item : o.Prepared.Pages[p].Items) {
                const QRectF &r = item.Rect;
                // Rectangles count from the corner of the sheet, margins included. An item is
                // therefore held between MarginLeft and the page width less MarginRight, and
                // likewise from top to bottom; the slack absorbs rounding in sums of positions and
                // widths.
                EXPECT_TRUE(r.left() >= page.MarginLeft - slack && r.right() <= size.width() - page.MarginRight + slack
                            && r.top() >= page.MarginTop - slack && r.bottom() <= size.height() - page.MarginBottom + slack)
                    << "report " << n << " page " << p + 1 << " " << item.Style->Name.toStdString() << " \""
                    << item.Text.toStdString() << "\" at " << r.left() << "," << r.top() << " to " << r.right() << ","
                    << r.bottom() << " mm";
            }
    }
}

// Numeric cells hide zeros: with every number of the run's tables 0, no built-in report prints a zero,
// a zero with decimals or a zero rate.
TEST_P(BuiltinReports, NoBuiltinReportPrintsAZero)
{
    // The zeros go into the data module's tables, from which the reports are laid out. The casts
    // give the different tables one element type for the list.
    for (TDataSet *table : {static_cast<TDataSet *>(&DM->MemRecord2), static_cast<TDataSet *>(&DM->MemRec2),
                            static_cast<TDataSet *>(&DM->MemDay), static_cast<TDataSet *>(&DM->MemDayList2),
                            static_cast<TDataSet *>(&DM->MemStat), static_cast<TDataSet *>(&DM->MemAbnor),
                            static_cast<TDataSet *>(&DM->MemUClass), static_cast<TDataSet *>(&DM->MemDayHour)})
        for (table->first(); !table->eof(); table->next())
            for (int f = 0; f < table->fieldCount(); ++f) {
                const FieldType type = table->fieldDef(f).type;
                const bool number = type == FieldType::Integer || type == FieldType::SmallInt || type == FieldType::LargeInt
                                    || type == FieldType::Float;
                if (number && table->fieldDef(f).name.compare("Uid", Qt::CaseInsensitive) != 0)
                    table->setValue(f, 0);
                table->post();
            }
    // Matches a text that is nothing but a zero, such as 0, 0.00, 0,0 or 0 %. Texts like 10 or
    // 08:00 do not match, so ids, times and dates pass.
    const QRegularExpression zero(QStringLiteral("^\\s*0+([.,]0+)?\\s*%?\\s*$"));
    // The exception report shows the slot's three flags as 0 or 1, not as numbers.
    const QStringList flags = {"[isnoin]", "[isnoout]", "[isnowork]"};
    for (int n = 1; n <= 9; ++n) {
        const TReportOpening o = Open(BuiltinReport(n));
        ASSERT_FALSE(o.Prepared.Pages.empty()) << n;
        QStringList zeros;
        // The flags are recognised by their text in the template, Style->Text, and not by what is
        // printed, since a printed 0 looks the same everywhere.
        for (const TPreparedPage &page : o.Prepared.Pages)
            for (const TLayoutItem &item : page.Items)
                if (zero.match(item.Text).hasMatch() && !flags.contains(item.Style->Text))
                    zeros << item.Style->Name + "=" + item.Text;
        zeros.removeDuplicates();
        EXPECT_TRUE(zeros.isEmpty()) << "report " << n << ": " << zeros.join(' ').toStdString();
    }
}

TEST_P(BuiltinReports, RightsAndTemplateFiles)
{
    const TReportOpening refused = OpenBuiltinReport(BuiltinReport::StatReport, *DM, From, To, Reporter(false));
    EXPECT_EQ(refused.Result, TReportOpening::Outcome::NoRight);
    EXPECT_EQ(refused.Error, QString::fromUtf8("没有操作权限！"));
    EXPECT_TRUE(refused.Prepared.Pages.empty());

    // A file with the built-in's name replaces it; the name is found whatever its letter case.
    QDir().mkpath(AppDir() + "reports");
    // Starts from the built-in definition and changes one text, so the prefix "Own " in the
    // laid-out title shows that the file was used. [Cell100] still becomes the caption in the
    // current language.
    TReportTemplate own = BuiltinTemplate(BuiltinReport::StatReport);
    own.Title->Objects[0].Text = "Own [Cell100]";
    // Neither folder nor file is spelled with the letters that ReportTemplatePath gives,
    // Reports/Report5.fr3.
    QFile file(AppDir() + "reports/REPORT5.fr3");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteTemplate(own));
    file.close();
    TReportOpening o = Open(BuiltinReport::StatReport);
    EXPECT_TRUE(AllText(o.Prepared).startsWith(QString::fromUtf8("Own 员工考勤统计总表"))) << AllText(o.Prepared).toStdString();
    EXPECT_TRUE(o.Notice.isEmpty());

    // A file that does not read: the built-in definition, a notice with the reason, the file untouched.
    const QByteArray broken = "{\"format\": \"stellanox-report\", \"version\": 1, \"title\": {\"height\": \"tall\"}}";
    // Truncate empties the earlier template first. The new content is valid JSON whose height is a
    // text, so the reader's own reason has to come through in the notice.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(broken);
    file.close();
    o = Open(BuiltinReport::StatReport);
    EXPECT_TRUE(AllText(o.Prepared).startsWith(QString::fromUtf8("员工考勤统计总表"))) << AllText(o.Prepared).toStdString();
    EXPECT_TRUE(o.Notice.contains("REPORT5.fr3")) << o.Notice.toStdString();
    EXPECT_TRUE(o.Notice.contains("\"height\" must be a number")) << o.Notice.toStdString();
    EXPECT_TRUE(o.Notice.contains(QString::fromUtf8("已改用内置的报表格式"))) << o.Notice.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), broken);
}

STLX_BOTH_KINDS(BuiltinReports);

TEST(ReportTemplates, NamesThatWouldLeaveTheFolderAreRefused)
{
    // The path is worked out from text alone; the test creates no folder. A good name gives the
    // program folder, Reports/, the name and .fr3, and both Chinese letters and a blank within the
    // name are allowed.
    const QString app = QDir::tempPath() + "/stlx-app/";
    QString path;
    ASSERT_TRUE(ReportTemplatePath(app, "Report1", &path));
    EXPECT_EQ(path, app + "Reports/Report1.fr3");
    ASSERT_TRUE(ReportTemplatePath(app, QString::fromUtf8("月报 2"), &path));
    EXPECT_EQ(path, app + QString::fromUtf8("Reports/月报 2.fr3"));
    // Refused are names that are empty or blank, consist of dots, hold a separator of either
    // platform or a colon, or hold a control character such as a line break or a tab.
    for (const char *name : {"", " ", ".", "..", "../Att", "a/b", "a\\b", "/etc/passwd", "C:x", "a\nb", "a\tb"})
        EXPECT_FALSE(ReportTemplatePath(app, QString::fromUtf8(name), &path)) << name;
    EXPECT_FALSE(ReportTemplatePath(app, QString(101, 'x'), &path));
}

TEST(ReportTemplates, BuiltinDefinitionsSurviveTheirFileFormat)
{
    EnsureGuiApplication();
    for (int n = 1; n <= 9; ++n) {
        const TReportTemplate builtin = BuiltinTemplate(BuiltinReport(n));
        EXPECT_EQ(builtin.Name, QStringLiteral("Report%1").arg(n));
        const QByteArray written = WriteTemplate(builtin);
        TReportTemplate read;
        QString error;
        ASSERT_TRUE(ReadTemplate(written, read, &error)) << n << ": " << error.toStdString();
        // Writing what was read must give the same bytes again. Comparing the two texts covers the
        // properties the format holds without a separate check for each.
        EXPECT_EQ(WriteTemplate(read), written) << n;
        // Every object's name is unique within the template, so the font and day-header rules find it.
        QSet<QString> names;
        // Names are folded to lower case first, so Day1 and day1 count as the same.
        for (const TReportBand *band : read.AllBands())
            for (const TReportObject &o : band->Objects) {
                EXPECT_FALSE(names.contains(o.Name.toLower())) << n << " " << o.Name.toStdString();
                names.insert(o.Name.toLower());
            }
    }
}

TEST(ReportTemplates, LeaveClassNamesForTheLeaveReport)
{
    EnsureGuiApplication();
    // The two classes have the ids 1 and 3. The value has to be a whole number to be looked up: 0,
    // 1.5, a text that is no number and an empty value all give the trip. Text is trimmed, so " 3
    // " finds Annual, and an unknown id such as 99 gives an empty name.
    const TReportFunctions f = BuiltinReportFunctions({{1, QString::fromUtf8("病假"), "B"}, {3, "Annual", "A"}});
    const auto call = [&](const TReportValue &v) { return f.value("fr_getleaveclassname")({v}).ToText(); };
    const QString trip = QString::fromUtf8("公出");
    EXPECT_EQ(call(TReportValue::FromNumber(0)), trip);
    EXPECT_EQ(call(TReportValue::FromNumber(1.5)), trip);
    EXPECT_EQ(call(TReportValue::FromText("x")), trip);
    EXPECT_EQ(call(TReportValue()), trip);
    EXPECT_EQ(call(TReportValue::FromNumber(1)), QString::fromUtf8("病假"));
    EXPECT_EQ(call(TReportValue::FromText(" 3 ")), "Annual");
    EXPECT_EQ(call(TReportValue::FromNumber(99)), "");
}

} // namespace

namespace {

TEST(ReportTemplates, LeaveTimesAreShownAsStoredWhateverTheZone)
{
    EnsureGuiApplication();
    const TBuiltinVariables variables(BuiltinReport::Leave, {From, To, "ADMIN", {}}, StatRules);
    // 02:30 on 10 March 2024 does not exist in New York; Lord Howe moves by half an hour.
    const TTableData data({"begintime", "endtime", "usercode", "Userid"}, {{"2024-03-10 02:30:00", "2024-03-10T03:15", "", "7"},
                                                                           {"2024-10-06 02:10:00", "2024-10-06", " E7 ", "8"}});
    // TZ applies to the whole process, so it is saved here and put back at the end. The checks in
    // between are EXPECT, as a failed ASSERT would leave the function before that.
    const QByteArray saved = qgetenv("TZ");
    for (const char *zone : {"UTC", "America/New_York", "Asia/Shanghai", "Australia/Lord_Howe"}) {
        qputenv("TZ", zone);
        tzset();
        // The times come back with one leading blank. A T between date and time becomes a blank,
        // and what is missing is filled with zeros: 2024-03-10T03:15 gives 03:15:00 and 2024-10-06
        // gives 00:00:00. An hour that the zone's clock change skips must not be moved.
        const auto value = [&](const char *name, int row) {
            return variables.Value(QString::fromLatin1(name), TEvalContext{&data, row, 0, 2, 1, 1}).ToText();
        };
        EXPECT_EQ(value("begintime", 0), " 2024-03-10 02:30:00") << zone;
        EXPECT_EQ(value("endtime", 0), " 2024-03-10 03:15:00") << zone;
        EXPECT_EQ(value("begintime", 1), " 2024-10-06 02:10:00") << zone;
        EXPECT_EQ(value("endtime", 1), " 2024-10-06 00:00:00") << zone;
        EXPECT_EQ(value("ucode", 0), "7") << zone; // no code of his own: his id
        EXPECT_EQ(value("ucode", 1), " E7 ") << zone;
    }
    // qgetenv gives an empty value for a variable that is not set, so in that case TZ is removed
    // again rather than set to an empty text.
    if (saved.isEmpty())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

} // namespace
