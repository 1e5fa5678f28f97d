// The operators' own report templates on both kinds of database: made through the designer's model,
// stored, read back and laid out; names that would leave the reports folder or repeat another in other
// letter case; templates in the table that are broken or hostile.
#include "../database/dbtest.h"
#include "reportfixture.h"

#include "attendance/report/customreports.h"
#include "attendance/report/reportdesignmodel.h"
#include "attendance/report/reportopening.h"
#include "core/language.h"
#include "platform/appdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QDate From(2024, 3, 1);
const QDate To(2024, 3, 31);

// Designing and previewing hang on the same bit of the rights word. The user without it has bit 2
// there instead, so the word is not empty but the right is missing.
TLoginUser Designer(bool mayDesign = true)
{
    TLoginUser user;
    user.Name = QStringLiteral("ADMIN");
    user.Power[ReportRightsWord] = mayDesign ? 1 | (1 << ReportRightsItem) : 1 | (1 << 2);
    return user;
}

// A missing file reads as empty bytes, the same as an empty file, so a comparison tells something
// only against content known not to be empty.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The tests drive TCustomReports, which keeps a designed template twice: in the customreport row
// and in a .fr3 file in the Reports folder. IdOf, StoredStyle and ReportFile let a test look at
// row and file separately and tell which of the two was changed. The report data is loaded by hand
// instead of by a statistics run.
class CustomReports : public DbTest
{
protected:
    static void SetUpTestSuite()
    {
        EnsureGuiApplication(); // fonts need it, before the database tests make a console application
        DbTest::SetUpTestSuite();
    }

    void SetUp() override
    {
        DbTest::SetUp();
        OpenFreshDatabase();
        FontSet = TFontSet();
        // The totals table as a statistics run leaves it: two departments, three employees.
        DM->MemStat.defineFields(QStringLiteral("Udept w50; Uname w50; Ucode s20; worktime f"));
        // The fields have to be defined before the data set is created, and it has to exist before
        // rows are loaded.
        DM->MemStat.createDataSet();
        std::vector<DataRow> rows;
        // Values stand in the order of the defined fields. The rows are sorted by department, so a
        // group on Udept breaks once: Office sums to 150.5 + 160 = 310.50 and Works to 12.25.
        const QVariantList values[] = {
            {"Office", "Ann", "001", 150.5}, {"Office", "Bob", "002", 160.0}, {"Works", "Cem", "003", 12.25}};
        for (const QVariantList &v : values)
            rows.push_back(DataRow(v.begin(), v.end()));
        DM->MemStat.loadRows(std::move(rows));
    }

    QString ReportFile(const QString &name) const
    {
        return AppDir() + QStringLiteral("Reports/") + name + QStringLiteral(".fr3");
    }

    // The database hands out the ids, so the tests find a row by its name. The comparison minds
    // letter case; -1 means there is no such row.
    int IdOf(TCustomReports &reports, const QString &name)
    {
        std::vector<TCustomReportRow> rows;
        EXPECT_TRUE(reports.List(rows, nullptr));
        for (const TCustomReportRow &r : rows)
            if (r.Name == name)
                return r.Id;
        return -1;
    }

    // Reads the column directly, past TCustomReports, to see what was really stored; a row that
    // was never designed gives empty bytes.
    QByteArray StoredStyle(int id)
    {
        return Scalar(QStringLiteral("select reportstyle from customreport where reportid = :id"), {{"id", id}}).toByteArray();
    }
};

TEST_P(CustomReports, TemplateMadeInTheDesignerIsStoredReadBackAndLaidOutTheSame)
{
    TCustomReports reports(*DM, AppDir(), Designer());
    // Type 3 lays out over the totals table that SetUp filled.
    ASSERT_TRUE(reports.Add(QStringLiteral("Hours"), 3).Ok());
    const int id = IdOf(reports, QStringLiteral("Hours"));
    ASSERT_GT(id, 0);

    // A template never designed starts from the starting layout, written to its file first.
    TReportTemplate start;
    ASSERT_TRUE(reports.OpenForDesign(id, start).Ok());
    ASSERT_TRUE(QFileInfo::exists(ReportFile("Hours")));
    EXPECT_TRUE(StoredStyle(id).isEmpty()) << "opening the designer stores nothing";

    TReportDesignModel model(start);
    ASSERT_EQ(model.Bands().size(), 5u); // title, page header, department header, data, page footer
    QString error;
    // The starting layout already groups by department. That group is removed first, so the new
    // one gets index 0; AddGroup gives -1 when it fails.
    model.RemoveGroup(0);
    const int group = model.AddGroup(QStringLiteral("Udept"), &error);
    ASSERT_EQ(group, 0) << error.toStdString();
    const TBandRef footer{BandKind::GroupFooter, group};
    ASSERT_TRUE(model.AddText({BandKind::GroupHeader, group}, QStringLiteral("[Udept]"), QRectF(0, 0, 60, 6)));
    // The sum stands in the footer of the group, so it covers the rows of one department. The
    // format set below gives two decimals, which turns 310.5 into 310.50.
    const auto sum = model.AddText(footer, QStringLiteral("Total [SUM(worktime)]"), QRectF(0, 0, 50, 6), &error);
    ASSERT_TRUE(sum) << error.toStdString();
    ASSERT_TRUE(model.SetObjectProperty(*sum, QStringLiteral("format"), QStringLiteral("%2.2f"), &error)) << error.toStdString();
    ASSERT_TRUE(model.Move(*sum, 40, 0.5));
    EXPECT_EQ(model.Object(*sum)->X, 40);
    EXPECT_EQ(model.Object(*sum)->Y, 0.5);
    TReportTemplate designed;
    ASSERT_TRUE(model.Finish(designed, &error)) << error.toStdString();
    ASSERT_TRUE(reports.SaveDesign(id, designed).Ok());

    const QByteArray stored = StoredStyle(id);
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_EQ(ReadAll(ReportFile("Hours")), stored) << "the file and the row hold one template";

    // What the designer laid out ...
    TPreparedReport direct;
    ASSERT_TRUE(reports.LayOut(designed, 3, From, To, direct, &error)) << error.toStdString();
    // ... is what a later session lays out from the row alone (the file gone, written again from it).
    ASSERT_TRUE(QFile::remove(ReportFile("Hours")));
    // A second object, so nothing the first one remembers can stand in for the stored row.
    TCustomReports later(*DM, AppDir(), Designer());
    TPreparedReport previewed;
    ASSERT_TRUE(later.Preview(id, From, To, previewed).Ok());
    EXPECT_TRUE(QFileInfo::exists(ReportFile("Hours")));
    ASSERT_EQ(PageTexts(previewed), PageTexts(direct));
    ASSERT_EQ(previewed.Pages.size(), direct.Pages.size());
    for (size_t p = 0; p < direct.Pages.size(); ++p) {
        // The counts are asserted before the items are indexed; if they differed, the inner loop
        // could read past the shorter list.
        ASSERT_EQ(previewed.Pages[p].Items.size(), direct.Pages[p].Items.size());
        for (size_t i = 0; i < direct.Pages[p].Items.size(); ++i)
            EXPECT_EQ(previewed.Pages[p].Items[i].Rect, direct.Pages[p].Items[i].Rect);
    }
    const QString all = PageTexts(previewed).join('|');
    EXPECT_TRUE(all.contains(QStringLiteral("Total 310.50"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Total 12.25"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("2024-03-01"))) << "the period line";
    // The moved sum sits 40 mm right of the left margin.
    for (const TLayoutItem &item : previewed.Pages[0].Items)
        if (item.Text.startsWith(QStringLiteral("Total "))) {
            // Item rectangles include the margin, whereas X in the model counts from the left edge
            // of the printable area.
            EXPECT_DOUBLE_EQ(item.Rect.left(), designed.Page.MarginLeft + 40);
        }
}

TEST_P(CustomReports, NamesThatLeaveTheFolderOrRepeatAnotherAreRefused)
{
    TCustomReports reports(*DM, AppDir(), Designer());
    // Two rows to collide with: Monthly is the name that gets repeated, Weekly the row that gets
    // renamed.
    ASSERT_TRUE(reports.Add(QStringLiteral("Monthly"), 3).Ok());
    ASSERT_TRUE(reports.Add(QStringLiteral("Weekly"), 1).Ok());
    const int weekly = IdOf(reports, QStringLiteral("Weekly"));

    // BadName is for names that could lead out of the Reports folder, and it comes with a message.
    // Nothing is for a name that is empty or already taken, whatever its letter case, and it comes
    // without one.
    const struct
    {
        const char *name;
        CustomReportOutcome outcome;
    } cases[] = {
        {"../escape", CustomReportOutcome::BadName},
        {"..", CustomReportOutcome::BadName},
        {"sub/name", CustomReportOutcome::BadName},
        {"/tmp/abs", CustomReportOutcome::BadName},
        {"back\\slash", CustomReportOutcome::BadName},
        {"C:drive", CustomReportOutcome::BadName},
        {"MONTHLY", CustomReportOutcome::Nothing},
        {"monthly", CustomReportOutcome::Nothing},
        {"", CustomReportOutcome::Nothing},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.name);
        const TCustomReportResult added = reports.Add(name, 0);
        EXPECT_EQ(added.Outcome, c.outcome) << c.name;
        EXPECT_EQ(added.Message.isEmpty(), c.outcome != CustomReportOutcome::BadName) << c.name;
        // Renaming must refuse what adding refuses. Type 0 is passed along, so the type 1 found
        // below shows that a refused call changes nothing in the row.
        EXPECT_EQ(reports.Modify(weekly, name, 0).Outcome, c.outcome) << c.name;
    }
    std::vector<TCustomReportRow> rows;
    ASSERT_TRUE(reports.List(rows, nullptr));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].Name, QStringLiteral("Weekly"));
    EXPECT_EQ(rows[1].Type, 1);
    // Renaming to the same name in other letters is the row's own name, not a repeat.
    EXPECT_TRUE(reports.Modify(weekly, QStringLiteral("WEEKLY"), 2).Ok());
    // This is where ../escape would have ended up, seen from the Reports folder.
    EXPECT_FALSE(QFileInfo::exists(AppDir() + QStringLiteral("escape.fr3")));
}

TEST_P(CustomReports, BrokenTemplatesInTheTableAreReportedAndLeftAsTheyAre)
{
    // Ends in a comma, so a case that uses it only adds its own member and the closing brace.
    const QByteArray header = R"({"format": "stellanox-report", "version": 1, )";
    QByteArray nested = header + R"("data": {"height": 6, "objects": [{"text": "[)";
    nested += QByteArray(3000, '(') + '1' + QByteArray(3000, ')') + R"("}]}})";
    // Among the cases are a text that is cut off, bytes that are no JSON at all, a name that alone
    // exceeds MaxTemplateBytes, arrays nested 200000 deep, unknown names at the top level and in
    // an object, and a version number of 7 where 1 is current.
    const struct
    {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"malformed", QByteArray("{\"format\": \"stellanox-report\", \"version\": 1, ")},
        {"not a template", QByteArray("PK\x03\x04 binary")},
        {"huge", header + "\"name\": \"" + QByteArray(MaxTemplateBytes + 10, 'x') + "\"}"},
        {"nested json", header + "\"page\": " + QByteArray(200000, '[') + QByteArray(200000, ']') + "}"},
        {"nested expression", nested},
        {"unknown name", header + R"x("script": "DeleteAll()"})x"},
        {"unknown object name", header + R"("data": {"height": 6, "objects": [{"onPrint": "x"}]}})"},
        {"newer version", QByteArray(R"({"format": "stellanox-report", "version": 7})")},
    };
    TCustomReports reports(*DM, AppDir(), Designer());
    for (const auto &c : cases) {
        // Each round starts with an empty table, so the name Bad belongs to one row. The row goes
        // in by SQL, past TCustomReports, to get just these bytes into the table.
        Exec(QStringLiteral("delete from customreport"));
        Exec(QStringLiteral("insert into customreport (reportname, reporttype, reportstyle) values ('Bad', 3, :style)"),
             {{"style", c.bytes}});
        const int id = IdOf(reports, QStringLiteral("Bad"));
        TReportTemplate designed;
        const TCustomReportResult design = reports.OpenForDesign(id, designed);
        EXPECT_EQ(design.Outcome, CustomReportOutcome::BadTemplate) << c.what;
        EXPECT_TRUE(design.Message.contains(QStringLiteral("Bad"))) << c.what << ": " << design.Message.left(200).toStdString();
        TPreparedReport prepared;
        EXPECT_EQ(reports.Preview(id, From, To, prepared).Outcome, CustomReportOutcome::BadTemplate) << c.what;
        EXPECT_EQ(StoredStyle(id), c.bytes) << c.what << ": the row is not overwritten";
        EXPECT_FALSE(QFileInfo::exists(ReportFile("Bad"))) << c.what << ": no file is written from it";
    }

    // A template file that does not read is reported and stays as it was, whatever the row holds.
    Exec(QStringLiteral("delete from customreport"));
    ASSERT_TRUE(reports.Add(QStringLiteral("Cached"), 3).Ok());
    const int id = IdOf(reports, QStringLiteral("Cached"));
    QDir().mkpath(AppDir() + QStringLiteral("Reports"));
    QFile file(ReportFile("Cached"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    TReportTemplate designed;
    // The file wins over the row: although an empty row would allow a fresh start, the result is
    // BadTemplate, and neither of the two is touched.
    EXPECT_EQ(reports.OpenForDesign(id, designed).Outcome, CustomReportOutcome::BadTemplate);
    EXPECT_EQ(ReadAll(ReportFile("Cached")), QByteArray("{ not json"));
    EXPECT_TRUE(StoredStyle(id).isEmpty());
}

TEST_P(CustomReports, DesignAndPreviewAskForTheReportRight)
{
    // Two objects on one database: the first user makes and stores a report, the second lacks the
    // right and must be refused for the same row.
    TCustomReports admin(*DM, AppDir(), Designer());
    ASSERT_TRUE(admin.Add(QStringLiteral("Mine"), 3).Ok());
    const int id = IdOf(admin, QStringLiteral("Mine"));
    TReportTemplate t;
    ASSERT_TRUE(admin.OpenForDesign(id, t).Ok());
    ASSERT_TRUE(admin.SaveDesign(id, t).Ok());
    const QByteArray stored = StoredStyle(id);

    TCustomReports clerk(*DM, AppDir(), Designer(false));
    TPreparedReport prepared;
    EXPECT_EQ(clerk.OpenForDesign(id, t).Outcome, CustomReportOutcome::NoRight);
    EXPECT_EQ(clerk.SaveDesign(id, CustomStartTemplate()).Outcome, CustomReportOutcome::NoRight);
    EXPECT_EQ(clerk.Preview(id, From, To, prepared).Outcome, CustomReportOutcome::NoRight);
    // Designing a built-in report goes through a function outside TCustomReports but asks for the
    // same right.
    EXPECT_EQ(OpenBuiltinForDesign(BuiltinReport::StatReport, AppDir(), Designer(false), t).Outcome,
              CustomReportOutcome::NoRight);
    EXPECT_EQ(StoredStyle(id), stored);
    EXPECT_TRUE(prepared.Pages.empty());
}

TEST_P(CustomReports, RenameKeepsTheTemplateAndDeleteRemovesRowAndFile)
{
    TCustomReports reports(*DM, AppDir(), Designer());
    ASSERT_TRUE(reports.Add(QStringLiteral("First"), 3).Ok());
    ASSERT_TRUE(reports.Add(QStringLiteral("Never"), 0).Ok());
    const int first = IdOf(reports, QStringLiteral("First"));
    TReportTemplate t;
    ASSERT_TRUE(reports.OpenForDesign(first, t).Ok());
    // The changed title marks this template, so the checks below can tell it from a starting
    // layout.
    t.Title->Objects.front().Text = QStringLiteral("Designed title");
    ASSERT_TRUE(reports.SaveDesign(first, t).Ok());

    // Renamed: the old file stays; designing again starts from the stored template, not a blank one.
    ASSERT_TRUE(reports.Modify(first, QStringLiteral("Renamed"), 3).Ok());
    TReportTemplate again;
    // The row now has a new name and no file under it yet, so the template comes from the row and
    // is written to Renamed.fr3.
    ASSERT_TRUE(reports.OpenForDesign(first, again).Ok());
    EXPECT_EQ(again.Title->Objects.front().Text, QStringLiteral("Designed title"));
    EXPECT_TRUE(QFileInfo::exists(ReportFile("First")));
    EXPECT_TRUE(QFileInfo::exists(ReportFile("Renamed")));

    // A new template starts as a copy of the one shown last.
    TReportTemplate fresh;
    // Never has neither a stored template nor a file. It does not get the plain starting layout
    // here because another template was opened before it in the same object.
    ASSERT_TRUE(reports.OpenForDesign(IdOf(reports, QStringLiteral("Never")), fresh).Ok());
    EXPECT_EQ(fresh.Title->Objects.front().Text, QStringLiteral("Designed title"));
    // Removed by hand so that Delete also meets a row without a file, which must not count as an
    // error.
    ASSERT_TRUE(QFile::remove(ReportFile("Never")));

    ASSERT_TRUE(reports.Delete({first, IdOf(reports, QStringLiteral("Never"))}).Ok());
    EXPECT_FALSE(QFileInfo::exists(ReportFile("Renamed")));
    EXPECT_TRUE(QFileInfo::exists(ReportFile("First"))) << "a file under an old name is no longer the row's";
    std::vector<TCustomReportRow> rows;
    ASSERT_TRUE(reports.List(rows, nullptr));
    EXPECT_TRUE(rows.empty());
}

TEST_P(CustomReports, DesignModeOfABuiltinWritesItsDefinitionFirst)
{
    TReportTemplate t;
    const QString path = ReportFile("Report5");
    ASSERT_FALSE(QFileInfo::exists(path));
    ASSERT_TRUE(OpenBuiltinForDesign(BuiltinReport::StatReport, AppDir(), Designer(), t).Ok());
    ASSERT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(t.Groups.size(), BuiltinTemplate(BuiltinReport::StatReport).Groups.size());

    TReportDesignModel model(t);
    // This report is landscape as built in, so portrait after loading shows that the saved file is
    // in use. Null is passed where the reason for a failure is not wanted.
    ASSERT_TRUE(model.SetReportProperty(QStringLiteral("page.orientation"), QStringLiteral("portrait"), nullptr));
    TReportTemplate designed;
    ASSERT_TRUE(model.Finish(designed, nullptr));
    ASSERT_TRUE(SaveBuiltinDesign(BuiltinReport::StatReport, AppDir(), Designer(), designed).Ok());
    QString notice;
    EXPECT_EQ(LoadBuiltinTemplate(BuiltinReport::StatReport, AppDir(), &notice).Page.Orientation, PageOrientation::Portrait);
    EXPECT_TRUE(notice.isEmpty());

    // A file that does not read is reported and kept.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Valid JSON, but an array and not the object that a template is.
    file.write("[]");
    file.close();
    EXPECT_EQ(OpenBuiltinForDesign(BuiltinReport::StatReport, AppDir(), Designer(), t).Outcome, CustomReportOutcome::BadTemplate);
    EXPECT_EQ(ReadAll(path), QByteArray("[]"));
}

STLX_BOTH_KINDS(CustomReports);

// ---- The designer's model on its own ----

TEST(ReportDesignModel, PropertiesTakeValidValuesAndRefuseTheRest)
{
    TReportDesignModel model(CustomStartTemplate());
    const auto ref = model.AddText({BandKind::Data, -1}, QStringLiteral("x"), QRectF(10, 0, 20, 5));
    ASSERT_TRUE(ref);
    // The cases run one after another on the same object, so a refused value must leave the one
    // accepted before it: size 0 is refused and 12 still reads back. Accepted values come back in
    // one form, Right as right. nan is refused although it can be parsed as a floating-point
    // number.
    const struct
    {
        const char *property, *value;
        bool accepted;
        const char *shown; // how it reads back when accepted
    } cases[] = {
        {"font.size", "12", true, "12"},
        {"font.size", "0", false, ""},
        {"font.bold", "true", true, "true"},
        {"font.bold", "maybe", false, ""},
        {"align", "Right", true, "right"},
        {"align", "middle", false, ""},
        {"frame", "left bottom", true, "left bottom"},
        {"frame", "all", true, "all"},
        {"frame", "diagonal", false, ""},
        {"fill", "#ff0000", true, "#ff0000"},
        {"fill", "red", false, ""},
        {"format", "%8.1f", true, "%8.1f"},
        {"format", "%s%n", false, ""},
        {"text", "[SUM(worktime)] h", true, "[SUM(worktime)] h"},
        {"text", "[SUM(", false, ""},
        {"width", "2500", false, ""},
        {"x", "nan", false, ""},
        {"onPrint", "x", false, ""},
    };
    for (const auto &c : cases) {
        // Read first, for the comparison after a refusal. onPrint is no known property; what
        // counts is that reading it gives the same before and after.
        const QString before = model.ObjectProperty(*ref, QString::fromLatin1(c.property));
        QString error;
        EXPECT_EQ(model.SetObjectProperty(*ref, QString::fromLatin1(c.property), QString::fromLatin1(c.value), &error),
                  c.accepted)
            << c.property << "=" << c.value;
        EXPECT_EQ(error.isEmpty(), c.accepted) << c.property << "=" << c.value;
        EXPECT_EQ(model.ObjectProperty(*ref, QString::fromLatin1(c.property)), c.accepted ? QString::fromLatin1(c.shown) : before)
            << c.property << "=" << c.value;
    }
    TReportTemplate out;
    QString error;
    EXPECT_TRUE(model.Finish(out, &error)) << error.toStdString();
}

TEST(ReportDesignModel, ObjectsStayInsideTheirBandAndThePage)
{
    TReportDesignModel model(CustomStartTemplate());
    const TBandRef data{BandKind::Data, -1};
    const double bandHeight = model.Band(data)->Height;
    const auto ref = model.AddText(data, QStringLiteral("x"), QRectF(10, 1, 20, 4));
    ASSERT_TRUE(ref);
    // A move too far is not a failure: it returns true and stops at the edge. Here X + Width then
    // equals PrintableWidth and Y + Height the height of the band; the move the other way ends at
    // 0 and 0.
    EXPECT_TRUE(model.Move(*ref, 10000, 10000));
    const TReportObject *o = model.Object(*ref);
    EXPECT_DOUBLE_EQ(o->X + o->Width, model.PrintableWidth());
    EXPECT_DOUBLE_EQ(o->Y + o->Height, bandHeight);
    EXPECT_TRUE(model.Move(*ref, -10000, -10000));
    EXPECT_EQ(o->X, 0);
    EXPECT_EQ(o->Y, 0);
    // Sized from the corner past the band: kept to the band's height.
    EXPECT_TRUE(model.SetGeometry(*ref, QRectF(5, 0, 40, 99)));
    EXPECT_DOUBLE_EQ(o->Height, bandHeight);
    // New objects get names of their own; a field must be a bare name.
    const auto second = model.AddField(data, QStringLiteral("Ucode"), QRectF(0, 0, 10, 4));
    ASSERT_TRUE(second);
    EXPECT_NE(model.Object(*second)->Name, o->Name);
    EXPECT_EQ(model.Object(*second)->Text, QStringLiteral("[Ucode]"));
    // The bracket in this name would close the field and open a second expression, SUM, in the
    // same text.
    EXPECT_FALSE(model.AddField(data, QStringLiteral("Ucode] [SUM(x)"), QRectF(0, 0, 10, 4)));
    // Bands: one of each kind, groups need a condition that parses.
    EXPECT_FALSE(model.AddBand(BandKind::Data));
    // The starting layout has no summary band, so one can be added, whereas its data band is
    // already there.
    EXPECT_TRUE(model.AddBand(BandKind::Summary));
    // -1 is the failure value: an empty condition and one that breaks off after the plus sign are
    // both refused.
    EXPECT_EQ(model.AddGroup(QStringLiteral("")), -1);
    EXPECT_EQ(model.AddGroup(QStringLiteral("Udept +")), -1);
    // Removing the band removes its objects too, and an old reference then gives null instead of
    // some other object.
    EXPECT_TRUE(model.RemoveBand(data));
    EXPECT_FALSE(model.Object(*ref));
}

} // namespace
