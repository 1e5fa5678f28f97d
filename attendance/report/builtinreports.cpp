/*
 * Builds the layouts of the nine built-in reports in code and decides whether a template file
 * replaces them. LoadBuiltinTemplate is the way in for a report: it tries the report's file in the
 * Reports folder and falls back to BuiltinTemplate, which picks the function that draws the
 * layout. Those functions share TBuilder, which holds the template being built, numbers its
 * objects and compiles it at the end, and O, which describes one object through chained calls.
 * Positions are worked out by hand against the usable page width, so changing one column width
 * usually means rechecking the sum of the row.
 */
#include "attendance/report/builtinreports.h"

#include "attendance/report/customreports.h"
#include "attendance/report/templateformat.h"
#include "core/language.h"
#include "platform/filelookup.h"

#include <QDir>
#include <QFileInfo>

// The number is the enumerator's value. The same text serves as the template's name and, with
// ".fr3" added, as the file name that LoadBuiltinTemplate looks for, so renumbering the
// enumerators would attach existing files to other reports.
QString BuiltinReportName(BuiltinReport report)
{
    return QStringLiteral("Report%1").arg(int(report));
}

// The switch has no default, so that a compiler with the usual warnings can point out an
// enumerator added without a section; a value outside the enumerators gives an empty string.
QString BuiltinReportSection(BuiltinReport report)
{
    switch (report) {
    case BuiltinReport::Record: return QStringLiteral("Report_Rec");
    case BuiltinReport::DayRecord: return QStringLiteral("Report_Rec2");
    case BuiltinReport::DayReport: return QStringLiteral("Report_Day1");
    case BuiltinReport::DayReport2: return QStringLiteral("Report_Day2");
    case BuiltinReport::StatReport: return QStringLiteral("Report_Stat");
    case BuiltinReport::OtherReport: return QStringLiteral("Report_Abnormal");
    case BuiltinReport::Leave: return QStringLiteral("Report_Leave");
    case BuiltinReport::OtherReport2: return QStringLiteral("Report_Other");
    case BuiltinReport::HourReport: return QStringLiteral("Report_Hour");
    }
    return {};
}

// TBuilder stores this name in the template, and the bracketed field names in the layouts below
// have to exist in the data set named here.
QString BuiltinReportDataSet(BuiltinReport report)
{
    switch (report) {
    case BuiltinReport::Record: return QStringLiteral("MemRecord2");
    case BuiltinReport::DayRecord: return QStringLiteral("MemRec2");
    case BuiltinReport::DayReport: return QStringLiteral("MemDay");
    case BuiltinReport::DayReport2: return QStringLiteral("MemDayList2");
    case BuiltinReport::StatReport: return QStringLiteral("MemStat");
    case BuiltinReport::OtherReport: return QStringLiteral("MemAbnor");
    case BuiltinReport::Leave: return QStringLiteral("QryFree");
    case BuiltinReport::OtherReport2: return QStringLiteral("MemUClass");
    case BuiltinReport::HourReport: return QStringLiteral("MemDayHour");
    }
    return {};
}

namespace {

// One object of a built-in band, set up by chained calls.
struct O
{
    TReportObject o;

    // X and Y count from the top left corner of the band the object is put in, in the same unit as
    // the page margins.
    O(double x, double y, double w, double h, const QString &text)
    {
        o.X = x;
        o.Y = y;
        o.Width = w;
        o.Height = h;
        o.Text = text;
    }
    O &Center()
    {
        o.Align = HAlign::Center;
        return *this;
    }
    O &Right()
    {
        o.Align = HAlign::Right;
        return *this;
    }
    O &Top()
    {
        o.VerticalAlign = VAlign::Top;
        return *this;
    }
    O &Bold()
    {
        o.Font.Bold = true;
        return *this;
    }
    O &Size(double pt)
    {
        o.Font.Size = pt;
        return *this;
    }
    // Replaces the whole set of lines and adds nothing to it. A later call therefore wins:
    // Cell().Frame(FrameTop) keeps the centring of Cell but only the top line, which the two-line
    // cells below use to drop their inner edge.
    O &Frame(unsigned lines = FrameAll)
    {
        o.Frame = lines;
        return *this;
    }
    O &Fill(const QColor &c)
    {
        o.Fill = c;
        return *this;
    }
    O &Format(const char *f)
    {
        o.Format = QString::fromLatin1(f);
        return *this;
    }
    O &HideZero()
    {
        o.HideZero = true;
        return *this;
    }
    O &Wrap()
    {
        o.WordWrap = true;
        return *this;
    }
    O &Stretch()
    {
        o.Stretch = true;
        return *this;
    }
    O &Name(const QString &n)
    {
        o.Name = n;
        return *this;
    }
    // A framed, centred table cell.
    O &Cell() { return Frame().Center(); }
    // A framed number cell that shows nothing for 0.
    O &Number(const char *format = nullptr)
    {
        // Calls made after Number can still override these settings; a format of nullptr leaves
        // the object's format as it was.
        Frame().Right().HideZero();
        if (format)
            Format(format);
        return *this;
    }
};

// Builds one built-in template; objects without a name of their own are named Memo1, Memo2 ...
class TBuilder
{
public:
    // Takes the orientation at once because Width depends on it, and all positions are computed
    // from Width.
    TBuilder(BuiltinReport report, PageOrientation orientation)
    {
        T.Name = BuiltinReportName(report);
        T.DataSet = BuiltinReportDataSet(report);
        T.Page.Orientation = orientation;
    }

    // Worked out at each call from the current page settings, so margins have to be changed before
    // the first object is placed, as Report9 does.
    double Width() const { return T.Page.PrintedSize().width() - T.Page.MarginLeft - T.Page.MarginRight; }

    // Turns the described objects into a band, keeping their order. Counter runs on across all
    // bands of the template, so unnamed objects get distinct names; inserting one renumbers those
    // in every band built after it.
    TReportBand Band(double height, std::vector<O> objects)
    {
        TReportBand band;
        band.Height = height;
        for (O &o : objects) {
            if (o.o.Name.isEmpty())
                o.o.Name = QStringLiteral("Memo%1").arg(++Counter);
            band.Objects.push_back(std::move(o.o));
        }
        return band;
    }

    // The title: the report's caption over the period.
    void Title()
    {
        // The caption ends at 11 and the period line at 17, which leaves 2 of the 19 as a gap
        // below the title.
        T.Title = Band(19, {O(0, 0, Width(), 11, QStringLiteral("[Cell100]")).Center().Bold().Size(16),
                            O(0, 11, Width(), 6, QStringLiteral("[Cell2]")).Center().Size(10)});
    }

    // The footer of every page: who made it, when it was printed and the page number.
    void PageFooter(std::vector<O> above = {}, double aboveHeight = 0)
    {
        // The objects in above keep their own positions, and the standard line and texts are moved
        // down by aboveHeight. With 9, as in Report3, the rule lies at 9.5, the texts run from 10
        // to 15 and the band is 16 high.
        const double w = Width();
        above.push_back(O(0, aboveHeight + 0.5, w, 0, QString()).Frame(FrameTop)); // the line over the footer
        above.push_back(O(0, aboveHeight + 1, w / 3, 5, QStringLiteral("[Cell1]")).Size(8));
        above.push_back(O(w / 3, aboveHeight + 1, w / 3, 5, QStringLiteral("[Date] [Time]")).Center().Size(8));
        above.push_back(O(2 * w / 3, aboveHeight + 1, w / 3, 5, QStringLiteral("[Page] / [TotalPages]")).Right().Size(8));
        T.PageFooter = Band(aboveHeight + 7, std::move(above));
    }

    // Adds a group inside those already present and returns it in place, so that a caller can
    // complete it. Report4 does so with NewPage and the footer, and adds no further group while it
    // holds the reference.
    TReportGroup &Group(const QString &condition, std::optional<TReportBand> header = {}, std::optional<TReportBand> footer = {})
    {
        TReportGroup g;
        g.Condition = condition;
        g.RepeatHeader = true;
        g.Header = std::move(header);
        g.Footer = std::move(footer);
        T.Groups.push_back(std::move(g));
        return T.Groups.back();
    }

    // A department line over the rows of each department.
    void DepartmentGroup()
    {
        // Has no footer of its own; Report5 adds one to the group afterwards.
        Group(QStringLiteral("Udept"), Band(7, {O(0, 1, Width(), 6, QStringLiteral("[Udept]")).Bold().Size(10)}));
    }

    // Must be the last call on a builder, since it moves the template out. A layout that does not
    // compile is a mistake in this source and not an operator's input, so the program ends with a
    // message naming the report and the error.
    TReportTemplate Finish()
    {
        QString error;
        if (!T.Compile(&error))
            qFatal("built-in report %s: %s", qPrintable(T.Name), qPrintable(error));
        // T is a member and not a local variable, so without the move the whole template would be
        // copied.
        return std::move(T);
    }

    TReportTemplate T;
    int Counter = 0;
};

QString Cell(int n)
{
    // For example, Cell(101) gives "[Cell101]", a placeholder in place of a fixed caption.
    return QStringLiteral("[Cell%1]").arg(n);
}

// Check-ins in three newspaper-like columns, grouped by employee, with the number of rows under
// each group.
TReportTemplate Report1()
{
    TBuilder b(BuiltinReport::Record, PageOrientation::Portrait);
    b.T.Page.Columns = 3;
    b.T.Page.ColumnGap = 5;
    // The width of one column once both gaps are taken off: a usable width of 190 gives (190 - 10)
    // / 3 = 60. Group and data bands have to fit into w, while the title still spans the whole
    // page.
    const double w = (b.Width() - 2 * b.T.Page.ColumnGap) / 3;
    b.Title();
    b.Group(QStringLiteral("Ucode"),
            b.Band(7, {O(0, 1, 12, 6, QStringLiteral("[Ucode]")).Bold().Frame(FrameBottom),
                       O(12, 1, 20, 6, QStringLiteral("[Uname]")).Bold().Frame(FrameBottom),
                       O(32, 1, w - 32, 6, QStringLiteral("[Udept]")).Frame(FrameBottom)}),
            b.Band(6, {O(0, 0, 34, 5, Cell(101)).Right(), O(34, 0, w - 34, 5, QStringLiteral("[COUNT()]")).Bold()}));
    b.T.Data = b.Band(5, {O(2, 0, 34, 5, QStringLiteral("[checktime]")), O(36, 0, w - 36, 5, QStringLiteral("[Utypename]"))});
    b.PageFooter();
    return b.Finish();
}

// One row per employee and day with the day's times in a wide middle column; the employee's
// number, name and department stand above the rows as a group header.
TReportTemplate Report2()
{
    TBuilder b(BuiltinReport::DayRecord, PageOrientation::Portrait);
    b.Title();
    // The five widths add up to 190 and run parallel to fields, so both arrays need the same
    // change when a column is added, and so do the loop's bound and its tests on i.
    const double widths[] = {26, 18, 104, 18, 24};
    const char *fields[] = {"[Udate]", "[Uweek]", "[Utime]", "[Times]", "[Worktime]"};
    std::vector<O> captions, data;
    double x = 0;
    for (int i = 0; i < 5; ++i) {
        captions.push_back(O(x, 0, widths[i], 7, Cell(101 + i)).Cell().Bold().Fill(QColor(0xE8, 0xE8, 0xE8)));
        O cell(x, 0, widths[i], 6, QString::fromLatin1(fields[i]));
        // Column 3 is a plain number, column 4 a number with two decimals and column 2 a text that
        // may wrap; the two others are centred cells.
        if (i == 3)
            cell.Number();
        else if (i == 4)
            cell.Number("%2.2f");
        else if (i == 2)
            cell.Frame().Wrap().Stretch();
        else
            cell.Cell();
        // Stretch is set on every cell and not only on the wrapping one, so that all the frames of
        // a row are treated alike when the times need more than one line.
        data.push_back(cell.Stretch());
        x += widths[i];
    }
    b.T.PageHeader = b.Band(7, std::move(captions));
    b.Group(QStringLiteral("Ucode"),
            b.Band(8, {O(0, 2, 30, 6, QStringLiteral("[Ucode]")).Bold(), O(30, 2, 50, 6, QStringLiteral("[Uname]")).Bold(),
                       O(80, 2, b.Width() - 80, 6, QStringLiteral("[Udept]"))}));
    b.T.Data = b.Band(6, std::move(data));
    b.PageFooter();
    return b.Finish();
}

// A month on one landscape line per employee: name and number at the left, 31 day cells, and four
// totals in two stacked pairs at the right.
TReportTemplate Report3()
{
    TBuilder b(BuiltinReport::DayReport, PageOrientation::Landscape);
    b.Title();
    // The widths fill the row exactly: 26 + 31 * 7 = 243 for employee and days, and two total
    // columns of 17 bring it to 277.
    const double first = 26, day = 7, total = 17;
    std::vector<O> header{O(0, 0, first, 5, Cell(101)).Cell().Bold().Frame(FrameLeft | FrameTop | FrameRight),
                          O(0, 5, first, 5, Cell(102)).Cell().Bold().Frame(FrameLeft | FrameBottom | FrameRight)};
    std::vector<O> data{
        O(0, 0, first, 5, QStringLiteral("[Ucode]")).Center().Frame(FrameLeft | FrameTop | FrameRight),
        O(0, 5, first, 5, QStringLiteral("[Uname]")).Center().Frame(FrameLeft | FrameRight | FrameBottom).Stretch()};
    for (int i = 1; i <= 31; ++i) {
        // The day headings carry no text, only the fixed names Day1 to Day31 in place of a Memo
        // number, so that they can be found by name.
        header.push_back(
            O(first + (i - 1) * day, 0, day, 10, QString()).Cell().Size(7).Wrap().Name(QStringLiteral("Day%1").arg(i)));
        data.push_back(O(first + (i - 1) * day, 0, day, 10, QStringLiteral("[Day%1]").arg(i)).Cell().Size(7).Stretch());
    }
    const double x = first + 31 * day;
    // Adds one total column: two captions to the header and two fields to the data, each half the
    // row's height. The upper half leaves out its bottom line and the lower half its top line, so
    // the two read as one box.
    const auto pair = [&](double at, int top, int bottom, const char *topField, const char *bottomField, const char *format) {
        header.push_back(O(at, 0, total, 5, Cell(top)).Cell().Size(7).Frame(FrameLeft | FrameTop | FrameRight));
        header.push_back(O(at, 5, total, 5, Cell(bottom)).Cell().Size(7).Frame(FrameLeft | FrameBottom | FrameRight));
        data.push_back(O(at, 0, total, 5, QString::fromLatin1(topField))
                           .Center()
                           .HideZero()
                           .Format(format)
                           .Frame(FrameLeft | FrameTop | FrameRight));
        data.push_back(O(at, 5, total, 5, QString::fromLatin1(bottomField))
                           .Center()
                           .HideZero()
                           .Format(format)
                           .Frame(FrameLeft | FrameRight | FrameBottom)
                           .Stretch());
    };
    // Days are shown with two decimals, the counts of the second pair as whole numbers; both
    // fields of a pair share one format.
    pair(x, 103, 104, "[ActualDays]", "[AbsentDays]", "%2.2f");
    pair(x + total, 105, 106, "[LateTimes]", "[EarlyTimes]", "%d");
    b.T.PageHeader = b.Band(10, std::move(header));
    b.DepartmentGroup();
    b.T.Data = b.Band(10, std::move(data));
    // The symbol legend stands above the usual footer line.
    b.PageFooter({O(0, 0, b.Width(), 9, Cell(107)).Size(8).Wrap().Top()}, 9);
    return b.Finish();
}

// One employee per page: a heading and a two-line column caption as the group header, a row per
// day, and a block of sums as the group footer.
TReportTemplate Report4()
{
    TBuilder b(BuiltinReport::DayReport2, PageOrientation::Portrait);
    const double w = b.Width();
    const auto grey = QColor(0xE8, 0xE8, 0xE8);
    // Columns: date, week, slot 1 in/out, slot 2 in/out, late, early, overtime, absent, work, leave class, leave time.
    const double cw[] = {20, 12, 12, 12, 12, 12, 14, 14, 14, 14, 16, 22, 16};
    // cx[i] is the left edge of column i, and the extra last entry is the right edge of the table.
    // The widths give cx[6] = 80 for the first column after the time slots and cx[13] = 190.
    double cx[14] = {0};
    for (int i = 0; i < 13; ++i)
        cx[i + 1] = cx[i] + cw[i];
    std::vector<O> head{
        O(0, 0, w, 10, Cell(100)).Center().Bold().Size(14), O(0, 11, 16, 6, Cell(101)),
        O(16, 11, 20, 6, QStringLiteral("[Ucode]")).Bold(), O(36, 11, 14, 6, Cell(102)),
        O(50, 11, 30, 6, QStringLiteral("[Uname]")).Bold(), O(80, 11, 14, 6, Cell(103)),
        O(94, 11, 40, 6, QStringLiteral("[Udept]")),        O(134, 11, w - 134, 6, QStringLiteral("[Cell2]")).Right()};
    // The table captions begin below the heading lines, which end at 17; with two caption lines of
    // 5 the group header becomes 28 high.
    const double y = 18;
    const auto caption = [&](double x, double top, double width, double height, const QString &text) {
        head.push_back(O(x, y + top, width, height, text).Cell().Size(7).Fill(grey));
    };
    caption(cx[0], 0, cw[0], 10, Cell(104));
    caption(cx[1], 0, cw[1], 10, Cell(105));
    // A slot's caption spans its two columns of 12, with the captions of the single columns in the
    // line beneath.
    caption(cx[2], 0, 24, 5, Cell(106));
    caption(cx[2], 5, 12, 5, Cell(116));
    caption(cx[3], 5, 12, 5, Cell(117));
    caption(cx[4], 0, 24, 5, Cell(107));
    caption(cx[4], 5, 12, 5, Cell(118));
    caption(cx[5], 5, 12, 5, Cell(119));
    for (int k = 0; k < 5; ++k) { // late, early, overtime, absent, work: caption over unit
        // The five columns run from cx[6] to cx[10]. For k = 0, Cell108 stands over Cell120; for k
        // = 4, Cell112 stands over Cell124.
        caption(cx[6 + k], 0, cw[6 + k], 5, Cell(108 + k));
        caption(cx[6 + k], 5, cw[6 + k], 5, Cell(120 + k));
    }
    caption(cx[11], 0, cw[11] + cw[12], 5, Cell(113));
    caption(cx[11], 5, cw[11], 5, Cell(114));
    caption(cx[12], 5, cw[12], 5, Cell(115));
    // The captions belong to the group and not to a page header because they hold the employee's
    // own data; Group has already set the header to repeat.
    TReportGroup &g = b.Group(QStringLiteral("Ucode"), b.Band(y + 10, std::move(head)));
    g.NewPage = true;

    const char *fields[] = {"[Udate]",      "[Uweek]",      "[checktime1]", "[checktime2]", "[checktime3]",
                            "[checktime4]", "[flatetime]",  "[fearlytime]", "[fovertime]",  "[fabsenttime]",
                            "[worktime]",   "[leaveclass]", "[leavetime]"};
    // Parallel to fields and cw, 13 entries each. A nullptr marks a text column, drawn as a
    // centred cell; the others become right-aligned numbers that stay blank at 0.
    const char *formats[] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "%2.1f",
                             "%2.1f", "%2.2f", "%2.2f", "%2.2f", nullptr, "%2.2f"};
    std::vector<O> data;
    for (int i = 0; i < 13; ++i) {
        O cell(cx[i], 0, cw[i], 5, QString::fromLatin1(fields[i]));
        if (formats[i])
            cell.Number(formats[i]);
        else
            cell.Cell();
        data.push_back(cell.Size(7));
    }
    b.T.Data = b.Band(5, std::move(data));

    // Three lines of caption and sum after the heading, four pairs to a line, all within the page's width.
    const auto sum = [](const char *field) { return QStringLiteral("[SUM(%1)]").arg(QLatin1String(field)); };
    // A pair of caption and value takes a quarter of what the heading leaves. With a page width of
    // 190 that is 168 / 4 = 42, so lw is 26 beside the value's 16 and the fourth pair ends at 190.
    const double lead = 22, vw = 16, lw = (w - lead) / 4 - vw;
    std::vector<O> foot{O(0, 1, lead, 5, Cell(125)).Bold()};
    const int captions[3][4] = {{0, 112, 113, 110}, {126, 128, 130, 132}, {127, 129, 131, 133}};
    const char *sums[3][4] = {{nullptr, "worktime", "leavetime", "fovertime"},
                              {"ActualDays", "LateTimes", "EarlyTimes", "GCTime"},
                              {"AbsentDays", "fLateTime", "fEarlyTime", "QJTime"}};
    const bool hours[3][4] = {{false, true, true, true}, {false, false, false, true}, {false, false, false, true}};
    for (int line = 0; line < 3; ++line)
        for (int k = 0; k < 4; ++k) {
            if (!sums[line][k])
                continue;
            const double x = lead + k * (lw + vw), top = 1 + line * 5;
            foot.push_back(O(x, top, lw, 5, Cell(captions[line][k])).Right().Size(8));
            O value(x + lw, top, vw, 5, sum(sums[line][k]));
            // Sums marked in hours get two decimals; %g prints the others without trailing zeros,
            // so 3 stays 3 and 2.5 stays 2.5.
            value.Right().Size(8).Format(hours[line][k] ? "%2.2f" : "%g").HideZero();
            foot.push_back(value);
        }
    // The lines start at 1, 6 and 11 and are 5 high, so the last one ends at 16 within the 17.
    g.Footer = b.Band(17, std::move(foot));
    b.PageFooter();
    return b.Finish();
}

// One row per employee with thirteen totals and an attendance rate, subtotals for each department
// and a grand total at the end.
TReportTemplate Report5()
{
    TBuilder b(BuiltinReport::StatReport, PageOrientation::Landscape);
    b.Title();
    const auto grey = QColor(0xE8, 0xE8, 0xE8);
    const double nameW = 24, codeW = 18;
    // The divisor is the number of entries in columns plus one for the rate, so it has to change
    // with that list. At a page width of 277, cw is 235 / 14, about 16.8.
    const double cw = (b.Width() - nameW - codeW) / 14; // thirteen sums and the rate fill the width
    // One summed column. The same list drives the captions, the data row and both total lines,
    // which keeps them aligned; a format of nullptr leaves the number without one.
    struct Column
    {
        int caption;
        QString unit;
        const char *field;
        const char *format;
    };
    const Column columns[] = {
        {103, Cell(10), "Normal", nullptr},       {104, Cell(11), "Actual", nullptr},    {105, Cell(12), "Absenttime", nullptr},
        {106, Cell(13), "Latetime", nullptr},     {107, Cell(14), "Earlytime", nullptr}, {108, Cell(15), "Overtime", nullptr},
        {109, Cell(16), "Freeovertime", nullptr}, {110, Cell(17), "Awaytime", nullptr},  {111, Cell(18), "Busyleave", nullptr},
        {112, Cell(19), "Leave", nullptr},        {113, Cell(117), "Noin", "%d"},        {114, Cell(118), "Noout", "%d"},
        {115, Cell(119), "Worktime", "%2.2f"}};
    std::vector<O> header{O(0, 0, nameW, 10, Cell(101)).Cell().Bold().Fill(grey),
                          O(nameW, 0, codeW, 10, Cell(102)).Cell().Bold().Fill(grey)};
    std::vector<O> data{O(0, 0, nameW, 6, QStringLiteral("[Uname]")).Cell(),
                        O(nameW, 0, codeW, 6, QStringLiteral("[Ucode]")).Cell()};
    // The subtotal and total lines: the caption and the row count, every column's sum, the rate.
    const auto totals = [&](int caption) {
        std::vector<O> line{O(0, 0, nameW, 6, Cell(caption)).Cell().Bold(),
                            O(nameW, 0, codeW, 6, QStringLiteral("[COUNT()]")).Cell().Bold()};
        double x = nameW + codeW;
        for (const Column &c : columns) {
            O sum(x, 0, cw, 6, QStringLiteral("[SUM(%1)]").arg(QLatin1String(c.field)));
            line.push_back(sum.Number(c.format).Bold());
            x += cw;
        }
        // Rates cannot be added up, so this cell averages them over the rows: 90 and 100 over two
        // rows give 95. The doubled percent sign in the format prints a single one after the
        // number.
        line.push_back(O(x, 0, cw, 6, QStringLiteral("[ROUND(SUM(Attrate) / COUNT())]")).Cell().Format("%s%%").HideZero().Bold());
        return line;
    };
    double x = nameW + codeW;
    for (const Column &c : columns) {
        header.push_back(O(x, 0, cw, 5, Cell(c.caption)).Cell().Size(8).Fill(grey));
        header.push_back(O(x, 5, cw, 5, c.unit).Cell().Size(7).Fill(grey));
        data.push_back(O(x, 0, cw, 6, QStringLiteral("[%1]").arg(QLatin1String(c.field))).Number(c.format));
        x += cw;
    }
    header.push_back(O(x, 0, cw, 5, Cell(116)).Cell().Size(8).Fill(grey));
    header.push_back(O(x, 5, cw, 5, QStringLiteral("%")).Cell().Size(7).Fill(grey));
    data.push_back(O(x, 0, cw, 6, QStringLiteral("[Attrate]")).Cell().Format("%s%%").HideZero());
    b.T.PageHeader = b.Band(10, std::move(header));
    b.DepartmentGroup();
    // Relies on the department group being the last one added, so it has to follow DepartmentGroup
    // directly.
    b.T.Groups.back().Footer = b.Band(6, totals(120));
    b.T.Data = b.Band(6, std::move(data));
    b.T.Summary = b.Band(8, [&] {
        std::vector<O> line = totals(121);
        // Moves the whole line down by 2, which sets the grand total apart from the last subtotal;
        // the 6 high cells then just fill the band of 8.
        for (O &o : line)
            o.o.Y = 2;
        return line;
    }());
    b.PageFooter();
    return b.Finish();
}

// A table of captions over fields, one row per record: reports 6, 7 and 8.
TReportTemplate ListReport(BuiltinReport report, const std::vector<std::tuple<int, double, QString>> &columns, bool byDepartment)
{
    // Each tuple holds a caption number, a width and the text of the data cell.
    TBuilder b(report, PageOrientation::Landscape);
    b.Title();
    std::vector<O> header, data;
    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const auto &[caption, width, text] = columns[i];
        // The last column ignores its own width and takes what remains, which is why the callers
        // pass 0 there. The first six columns of OtherReport add up to 206, so on a width of 277
        // its remark column gets 71.
        const double w = i + 1 == columns.size() ? b.Width() - x : width;
        // A caption number of 0 widens the heading before it. In the Leave report, heading 103 is
        // 46 wide and grows to 92 over the begin and end times, while the data row keeps two
        // separate cells.
        if (caption)
            header.push_back(O(x, 0, w, 7, Cell(caption)).Cell().Bold().Fill(QColor(0xE8, 0xE8, 0xE8)));
        else if (!header.empty()) // a column without a caption of its own shares the one before
            header.back().o.Width += w;
        data.push_back(O(x, 0, w, 6, text).Cell().Wrap().Stretch());
        x += w;
    }
    b.T.PageHeader = b.Band(7, std::move(header));
    if (byDepartment)
        b.DepartmentGroup();
    b.T.Data = b.Band(6, std::move(data));
    b.PageFooter();
    return b.Finish();
}

// Hours per day for a month, arranged as five blocks of seven days, each followed by its subtotal,
// with the month's total in the last column.
TReportTemplate Report9()
{
    TBuilder b(BuiltinReport::HourReport, PageOrientation::Landscape);
    // Narrower margins are needed because the row is 22 + 5 * (7 * 6.1 + 7.2) + 9 = 280.5 wide;
    // they are set before Title, which already reads Width.
    b.T.Page.MarginLeft = b.T.Page.MarginRight = 8;
    b.Title();
    const auto grey = QColor(0xE8, 0xE8, 0xE8);
    const double first = 22, day = 6.1, sub = 7.2, total = 9;
    std::vector<O> header{O(0, 0, first, 6, Cell(101)).Cell().Bold().Frame(FrameLeft | FrameTop | FrameRight),
                          O(0, 6, first, 6, Cell(102)).Cell().Bold().Frame(FrameLeft | FrameBottom | FrameRight)};
    std::vector<O> data{
        O(0, 0, first, 5, QStringLiteral("[Uname]")).Center().Frame(FrameLeft | FrameTop | FrameRight).Size(7),
        O(0, 5, first, 5, QStringLiteral("[Ucode]")).Center().Frame(FrameLeft | FrameBottom | FrameRight).Size(7)};
    double x = first;
    for (int week = 0; week < 5; ++week) {
        header.push_back(O(x, 0, 7 * day, 4, Cell(103 + week)).Cell().Size(7).Fill(grey));
        QStringList weekDays;
        for (int d = 1; d <= 7; ++d) {
            // Days are numbered through the blocks, so week 4 covers 29 to 35. The places 32 to 35
            // keep their named heading and an empty framed cell, which fills up the grid, but name
            // no field.
            const int n = week * 7 + d;
            header.push_back(O(x, 4, day, 8, QString()).Cell().Size(6).Wrap().Name(QStringLiteral("Day%1").arg(n)));
            data.push_back(O(x, 0, day, 10, n <= 31 ? QStringLiteral("[Day%1]").arg(n) : QString()).Number("%2.1f").Size(6));
            if (n <= 31)
                weekDays << QStringLiteral("Day%1").arg(n);
            x += day;
        }
        // weekDays holds only real days, so the last block's subtotal becomes [Day29+Day30+Day31]
        // and does not refer to fields past Day31.
        header.push_back(O(x, 0, sub, 12, Cell(108 + week)).Cell().Size(6).Wrap().Fill(grey));
        data.push_back(
            O(x, 0, sub, 10, QStringLiteral("[%1]").arg(weekDays.join(QLatin1Char('+')))).Number("%2.1f").Size(6).Bold());
        x += sub;
    }
    QStringList all;
    // The month's total adds the 31 day fields directly and does not depend on the subtotals.
    for (int n = 1; n <= 31; ++n)
        all << QStringLiteral("Day%1").arg(n);
    header.push_back(O(x, 0, total, 12, Cell(113)).Cell().Size(7).Wrap().Fill(grey));
    data.push_back(O(x, 0, total, 10, QStringLiteral("[%1]").arg(all.join(QLatin1Char('+')))).Number("%2.1f").Size(6).Bold());
    b.T.PageHeader = b.Band(12, std::move(header));
    b.DepartmentGroup();
    b.T.Data = b.Band(10, std::move(data));
    b.PageFooter();
    return b.Finish();
}

// The layout a custom report starts from before it is first designed.
TReportTemplate CustomStartLayout()
{
    // The report passed here only satisfies the constructor: the name and the data set taken from
    // it are replaced at once, and just the landscape orientation remains.
    TBuilder b(BuiltinReport::StatReport, PageOrientation::Landscape);
    b.T.Name = QStringLiteral("Report");
    b.T.DataSet.clear();
    // The title is set here and not by Title, since its first line is a plain text for the
    // designer to replace and not the Cell100 placeholder.
    b.T.Title = b.Band(19, {O(0, 0, b.Width(), 11, QStringLiteral("Report name")).Center().Bold().Size(16),
                            O(0, 11, b.Width(), 6, QStringLiteral("[Cell2]")).Center().Size(10)});
    b.T.PageHeader = b.Band(7, {O(0, 0, 60, 7, QStringLiteral("Name")).Cell().Bold().Fill(QColor(0xE8, 0xE8, 0xE8)),
                                O(60, 0, 40, 7, QStringLiteral("No.")).Cell().Bold().Fill(QColor(0xE8, 0xE8, 0xE8))});
    b.DepartmentGroup();
    b.T.Data = b.Band(6, {O(0, 0, 60, 6, QStringLiteral("[Uname]")).Cell(), O(60, 0, 40, 6, QStringLiteral("[Ucode]")).Cell()});
    b.PageFooter();
    return b.Finish();
}

} // namespace

TReportTemplate CustomStartTemplate()
{
    return CustomStartLayout();
}

TReportTemplate BuiltinTemplate(BuiltinReport report)
{
    switch (report) {
    case BuiltinReport::Record: return Report1();
    case BuiltinReport::DayRecord: return Report2();
    case BuiltinReport::DayReport: return Report3();
    case BuiltinReport::DayReport2: return Report4();
    case BuiltinReport::StatReport: return Report5();
    // The caption numbers follow the texts and not the positions, so 107 stands before 106 here;
    // the closing true asks for department lines.
    case BuiltinReport::OtherReport:
        return ListReport(report,
                          {{101, 26, QStringLiteral("[Uname]")},
                           {102, 20, QStringLiteral("[Ucode]")},
                           {103, 78, QStringLiteral("[begintime] - [endtime]")},
                           {104, 30, QStringLiteral("[Abnorshow]")},
                           {105, 26, QStringLiteral("[Timelong]")},
                           {107, 26, QStringLiteral("[Worklong]")},
                           {106, 0, QStringLiteral("[Remark]")}},
                          true);
    // The leave class is shown through a function call inside the expression, which turns the
    // row's LeaveClassid into the text to print. This list has no department lines.
    case BuiltinReport::Leave:
        return ListReport(report,
                          {{101, 30, QStringLiteral("[Name]")},
                           {102, 26, QStringLiteral("[Ucode]")},
                           {103, 46, QStringLiteral("[begintime]")},
                           {0, 46, QStringLiteral("[endtime]")},
                           {104, 34, QStringLiteral("[fr_GetLeaveClassName(LeaveClassid)]")},
                           {105, 0, QStringLiteral("[Whys]")}},
                          false);
    case BuiltinReport::OtherReport2:
        return ListReport(report,
                          {{101, 24, QStringLiteral("[Uname]")},
                           {102, 18, QStringLiteral("[Ucode]")},
                           {103, 22, QStringLiteral("[udate]")},
                           {104, 19, QStringLiteral("[Aontime2]")},
                           {105, 19, QStringLiteral("[Aofftime2]")},
                           {106, 19, QStringLiteral("[Tadd]")},
                           {107, 19, QStringLiteral("[Tlate]")},
                           {108, 19, QStringLiteral("[Tearly]")},
                           {109, 15, QStringLiteral("[isnoin]")},
                           {110, 15, QStringLiteral("[isnoout]")},
                           {111, 15, QStringLiteral("[isnowork]")},
                           {112, 0, QStringLiteral("[memo]")}},
                          true);
    case BuiltinReport::HourReport: return Report9();
    }
    // Reached only for a value that is none of the enumerators; the caller still gets a usable
    // template.
    return Report1();
}

// Turns a report name into the path of its .fr3 file in the Reports folder, and returns false for
// a name that is blank, too long or could lead elsewhere. Neither outcome says whether the file
// exists, path may be null, and on false it is left untouched.
bool ReportTemplatePath(const QString &appDir, const QString &name, QString *path)
{
    if (name.trimmed().isEmpty() || name.size() > 100 || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // Separators and the colon would make the name a path or a drive, so "a/b" and "C:x" are
    // refused, as are control characters.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.category() == QChar::Other_Control)
            return false;
    // Folder and file are looked up without regard to case, so a differently written "reports"
    // folder is also found on a case-sensitive file system.
    const QString folder = FindPathIgnoringCase(appDir, QStringLiteral("Reports"));
    const QString file = FindPathIgnoringCase(folder + QLatin1Char('/'), name + QStringLiteral(".fr3"));
    // The lookup only ever matches names inside the folder; checked again on the resolved path.
    const QString canonicalFolder = QDir(folder).absolutePath();
    if (QFileInfo(file).absolutePath() != canonicalFolder)
        return false;
    if (path)
        *path = file;
    return true;
}

// A template file takes precedence over the built-in layout. A missing file is the normal case and
// gives no notice; one that cannot be read sets notice, when the caller passed one, and the
// built-in layout is used. As notice is otherwise left alone, the caller should hand in an empty
// string.
TReportTemplate LoadBuiltinTemplate(BuiltinReport report, const QString &appDir, QString *notice)
{
    QString path;
    if (ReportTemplatePath(appDir, BuiltinReportName(report), &path) && QFileInfo::exists(path)) {
        // Read into a template of its own, so nothing from a file that fails halfway gets into the
        // result.
        TReportTemplate fromFile;
        QString error;
        if (ReadTemplateFile(path, fromFile, &error))
            return fromFile;
        if (notice)
            *notice = FormatText(TranslateText(QStringLiteral("ReportSource"), QStringLiteral("TemplateError"),
                                               QString::fromUtf8("报表模板“%s”无法使用（%s），已改用内置的报表格式。")),
                                 {QDir::toNativeSeparators(path), error});
    }
    return BuiltinTemplate(report);
}
