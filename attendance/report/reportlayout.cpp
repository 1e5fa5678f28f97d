/*
 * Turns a report template and its rows into pages of placed texts, in millimetres from the paper's
 * corner. LayOutReport binds the expressions to the data first, because measuring and placing both
 * evaluate them, and then runs one TLayouter. That finds the group limits in a first pass over the
 * rows, then walks the rows again, moving a cursor down the columns and going on to the next
 * column or page where a band does not fit. TTextMeasure supplies the heights of stretching texts.
 * The page count is filled in last, when no more pages can follow.
 */
#include "attendance/report/reportlayout.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <algorithm>

QFont ReportFont(const TReportObject &object, const QString &defaultFamily)
{
    QFont font;
    const QString family = object.Font.Family.isEmpty() ? defaultFamily : object.Font.Family;
    // Families the machine lacks fall back to one that has the characters (a CJK font for Chinese).
    font.setFamilies({family, QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
    font.setPointSizeF(object.Font.Size);
    font.setBold(object.Font.Bold);
    font.setItalic(object.Font.Italic);
    font.setUnderline(object.Font.Underline);
    return font;
}

namespace {

// Slack in millimetres for summed heights. In doubles 0.1 + 0.2 is a little more than 0.3, and
// without the slack a band that fits exactly could move to the next page.
constexpr double Epsilon = 1e-6;

// Measures texts for bands that grow with them, at a fixed resolution so that the result does not
// depend on the screen.
class TTextMeasure
{
public:
    TTextMeasure() : Device(1, 1, QImage::Format_RGB32)
    {
        // Dots per metre, multiplied before dividing: 300 * 10000 / 254 gives 11811, while 10000 /
        // 254 first would be cut to 39 and give 11700.
        Device.setDotsPerMeterX(Dpi * 10000 / 254);
        Device.setDotsPerMeterY(Dpi * 10000 / 254);
    }

    double HeightMm(const TReportObject &o, const QString &defaultFamily, const QString &text)
    {
        // Metrics are kept by object address to avoid building them for each row. An entry keeps
        // the default family of its first use, so calls on one instance must pass the same family.
        auto it = Metrics.find(&o);
        if (it == Metrics.end())
            it = Metrics.insert(&o, std::make_shared<QFontMetricsF>(ReportFont(o, defaultFamily), &Device));
        const double widthPx = std::max(1.0, (o.Width - 2 * TextPadding) * Dpi / 25.4);
        const int flags = o.WordWrap || o.Stretch ? Qt::TextWordWrap : 0;
        const QRectF r = (*it)->boundingRect(QRectF(0, 0, widthPx, 1e6), flags, text);
        return r.height() * 25.4 / Dpi + 2 * TextPadding;
    }

private:
    static constexpr int Dpi = 300;
    QImage Device;
    QHash<const TReportObject *, std::shared_ptr<QFontMetricsF>> Metrics;
};

class TLayouter
{
public:
    TLayouter(const TReportTemplate &t, const TReportData *data, TPreparedReport &out) : T(t), Data(data), Out(out)
    {
        const QSizeF size = t.Page.PrintedSize();
        Out.PageSize = size;
        Left = t.Page.MarginLeft;
        Top = t.Page.MarginTop;
        PrintableWidth = size.width() - t.Page.MarginLeft - t.Page.MarginRight;
        const int columns = std::max(1, t.Page.Columns);
        // A printable width of 190 mm in two columns with a gap of 10 gives (190 - 10) / 2 = 90 mm
        // each.
        ColumnWidth = (PrintableWidth - (columns - 1) * t.Page.ColumnGap) / columns;
        // The limit that bands are tested against: a page 297 mm high with a bottom margin of 10
        // and a footer of 15 gives 272. The footer counts with its design height, the one
        // FinishPage prints it with.
        FooterTop = size.height() - t.Page.MarginBottom - (t.PageFooter ? t.PageFooter->Height : 0);
        Rows = data ? data->RowCount() : 0;
    }

    // Runs once, on an empty result. NewPage comes before the first band because Emit writes to
    // the last page in the list. Group conditions are evaluated even earlier, so their context has
    // page number 0.
    void Run()
    {
        const int levels = int(T.Groups.size());
        ComputeGroups(levels);
        NewPage();
        std::vector<int> start(size_t(levels), 0);
        for (int r = 0; r < Rows; ++r) {
            const int change = r == 0 || levels == 0 ? 0 : ChangeLevel[size_t(r)];
            // Groups close from the inside out and open from the outside in. With three levels and
            // a change at level 1, footers 2 and 1 are printed, then headers 1 and 2, while group
            // 0 runs on. Active still holds the old ranges during the footers, so headers repeated
            // by a page break there belong to the group being closed.
            if (r > 0)
                for (int l = levels - 1; l >= change; --l)
                    PlaceGroupFooter(l, start[size_t(l)], r);
            for (int l = change; l < levels; ++l) {
                start[size_t(l)] = r;
                Active[size_t(l)] = {r, GroupEnd(l, r)};
                PlaceGroupHeader(l, r > 0);
            }
            if (T.Data) {
                TEvalContext ctx = Context(r);
                const int inner = levels > 0 ? start[size_t(levels - 1)] : 0;
                ctx.RangeBegin = inner;
                ctx.RangeEnd = levels > 0 ? Active[size_t(levels - 1)].second : Rows;
                ctx.LineInGroup = r - inner + 1;
                Place(*T.Data, ctx, true, levels);
            }
        }
        // The last groups have no following row to close them. Without rows no group was opened.
        if (Rows > 0)
            for (int l = levels - 1; l >= 0; --l)
                PlaceGroupFooter(l, start[size_t(l)], Rows);
        if (T.Summary) {
            TEvalContext ctx = Context(-1);
            const double h = BandHeight(*T.Summary, ctx);
            // The summary spans the page, so it starts below the longest column and not where the
            // current one ends.
            Y = std::max(Y, LowestOnPage);
            if (Y + h > FooterTop + Epsilon && Y > ColumnTop + Epsilon)
                NewPage();
            Emit(*T.Summary, ctx, Left, Y, h);
            Y += h;
        }
        // NewPage finishes only the page before it, so the last page gets its footer here.
        FinishPage();
        ResolveTotalPages();
    }

private:
    TEvalContext Context(int row) const
    {
        TEvalContext ctx;
        ctx.Data = Data;
        ctx.Row = row;
        ctx.RangeBegin = 0;
        ctx.RangeEnd = Rows;
        ctx.Page = int(Out.Pages.size());
        return ctx;
    }

    // The level at which each row starts new groups (levels: none), and where each group ends.
    void ComputeGroups(int levels)
    {
        Active.assign(size_t(levels), {0, Rows});
        if (levels == 0 || Rows == 0)
            return;
        std::vector<QString> previous(static_cast<size_t>(levels)), current(static_cast<size_t>(levels));
        ChangeLevel.assign(size_t(Rows), levels);
        for (int r = 0; r < Rows; ++r) {
            TEvalContext ctx = Context(r);
            for (int l = 0; l < levels; ++l)
                current[size_t(l)] = T.Groups[size_t(l)].CompiledCondition->Evaluate(ctx).ToText();
            if (r == 0) {
                ChangeLevel[0] = 0;
            } else {
                // The outermost difference decides, as it starts new inner groups even where their
                // own value is unchanged. Rows (A,x), (A,y), (B,y) get the levels 0, 1 and 0.
                for (int l = 0; l < levels; ++l)
                    if (current[size_t(l)] != previous[size_t(l)]) {
                        ChangeLevel[size_t(r)] = l;
                        break;
                    }
            }
            std::swap(previous, current);
        }
        // EndAt[l][r]: the first row after r that starts a group at level l or above.
        EndAt.assign(size_t(levels), std::vector<int>(size_t(Rows)));
        // Going backwards finds the ends in one pass per level. For change levels 0, 1, 0 the ends
        // are 2, 2, 3 at level 0 and 1, 2, 3 at level 1.
        for (int l = 0; l < levels; ++l) {
            int next = Rows;
            for (int r = Rows - 1; r >= 0; --r) {
                EndAt[size_t(l)][size_t(r)] = next;
                if (ChangeLevel[size_t(r)] <= l)
                    next = r;
            }
        }
    }

    int GroupEnd(int level, int row) const { return EndAt.empty() ? Rows : EndAt[size_t(level)][size_t(row)]; }

    void PlaceGroupHeader(int level, bool notFirst)
    {
        const TReportGroup &g = T.Groups[size_t(level)];
        // No break for the report's first group or on a page that is still empty, as that would
        // leave a blank page behind.
        if (g.NewPage && notFirst && !AtPageStart()) {
            NewPage();
            RepeatHeaders(level);
        }
        if (!g.Header)
            return;
        // Fields come from the group's first row and aggregates cover the whole group, so a header
        // can show a sum over rows not yet printed.
        TEvalContext ctx = Context(Active[size_t(level)].first);
        ctx.RangeBegin = Active[size_t(level)].first;
        ctx.RangeEnd = Active[size_t(level)].second;
        // A header is kept with the first row of its group.
        const double h = BandHeight(*g.Header, ctx);
        // The data band counts with its design height. With Y at 262, a header of 8 and a row of 5
        // reach 275, past a limit of 272, so the header moves on.
        const double withRow = h + (T.Data ? T.Data->Height : 0);
        if (Y + withRow > FooterTop + Epsilon && Y > ColumnTop + Epsilon)
            NextColumn(level);
        // Recorded after a possible move, so that page and height are where the header really
        // stands. The page is an index from 0, unlike the context's page number.
        Out.Outline.push_back({OutlineText(*g.Header, ctx, level), level, int(Out.Pages.size()) - 1, Y});
        Emit(*g.Header, ctx, ColumnX(), Y, h);
        Y += h;
        LowestOnPage = std::max(LowestOnPage, Y);
    }

    void PlaceGroupFooter(int level, int begin, int end)
    {
        const TReportGroup &g = T.Groups[size_t(level)];
        if (!g.Footer)
            return;
        // Fields in a footer show the group's last row.
        TEvalContext ctx = Context(end - 1);
        ctx.RangeBegin = begin;
        ctx.RangeEnd = end;
        Place(*g.Footer, ctx, true, level + 1);
    }

    QString OutlineText(const TReportBand &band, const TEvalContext &ctx, int level) const
    {
        // Texts without an expression are left out, so plain labels do not reach the outline. If
        // nothing remains, the value of the group's condition serves as the entry.
        QStringList parts;
        for (const TReportObject &o : band.Objects)
            if (o.Compiled && !o.Compiled->IsConstant()) {
                const QString text = o.Compiled->Evaluate(ctx, o.Format, o.HideZero).simplified();
                if (!text.isEmpty())
                    parts << text;
            }
        if (parts.isEmpty())
            return T.Groups[size_t(level)].CompiledCondition->Evaluate(ctx).ToText();
        return parts.join(QLatin1Char(' '));
    }

    bool AtPageStart() const { return Column == 0 && Y <= ColumnTop + Epsilon; }
    double ColumnX() const { return Left + Column * (ColumnWidth + T.Page.ColumnGap); }

    // Places a band in the current column (or across the page), moving on when it does not fit; after a
    // move the headers of the first `repeatLevels` groups that ask for it are printed again.
    void Place(const TReportBand &band, const TEvalContext &ctx, bool columned, int repeatLevels)
    {
        const double h = BandHeight(band, ctx);
        // A band at the top of a column stays there even when it is too high, since moving on
        // would only leave that column empty.
        if (Y + h > FooterTop + Epsilon && Y > ColumnTop + Epsilon)
            NextColumn(repeatLevels);
        // The band may have moved to a new page since its context was made, so the page number is
        // taken again.
        TEvalContext at = ctx;
        at.Page = int(Out.Pages.size());
        Emit(band, at, columned ? ColumnX() : Left, Y, h);
        Y += h;
        LowestOnPage = std::max(LowestOnPage, Y);
    }

    void NextColumn(int repeatLevels)
    {
        if (Column + 1 < std::max(1, T.Page.Columns)) {
            ++Column;
            Y = ColumnTop;
        } else {
            NewPage();
        }
        RepeatHeaders(repeatLevels);
    }

    void RepeatHeaders(int repeatLevels)
    {
        for (int l = 0; l < repeatLevels && l < int(T.Groups.size()); ++l) {
            const TReportGroup &g = T.Groups[size_t(l)];
            if (!g.RepeatHeader || !g.Header)
                continue;
            // Uses the rows of the running group, as the first printing did. No outline entry is
            // added, which keeps one per header.
            TEvalContext ctx = Context(Active[size_t(l)].first);
            ctx.RangeBegin = Active[size_t(l)].first;
            ctx.RangeEnd = Active[size_t(l)].second;
            const double h = BandHeight(*g.Header, ctx);
            Emit(*g.Header, ctx, ColumnX(), Y, h);
            Y += h;
        }
        LowestOnPage = std::max(LowestOnPage, Y);
    }

    void NewPage()
    {
        // The footer has to go on the old page before the new one is added, since Emit writes to
        // the last page.
        if (!Out.Pages.empty())
            FinishPage();
        Out.Pages.emplace_back();
        Y = Top;
        Column = 0;
        TEvalContext ctx = Context(-1);
        if (Out.Pages.size() == 1 && T.Title) {
            const double h = BandHeight(*T.Title, ctx);
            Emit(*T.Title, ctx, Left, Y, h);
            Y += h;
        }
        if (T.PageHeader) {
            const double h = BandHeight(*T.PageHeader, ctx);
            Emit(*T.PageHeader, ctx, Left, Y, h);
            Y += h;
        }
        // Taken after title and page header, so a page holding just these still counts as empty
        // and further columns start below them.
        ColumnTop = Y;
        LowestOnPage = Y;
    }

    void FinishPage()
    {
        if (!T.PageFooter)
            return;
        TEvalContext ctx = Context(-1);
        Emit(*T.PageFooter, ctx, Left, FooterTop, T.PageFooter->Height);
    }

    bool Stretches(const TReportBand &band) const
    {
        return std::any_of(band.Objects.begin(), band.Objects.end(), [](const TReportObject &o) { return o.Stretch; });
    }

    // The band's height: its own, or more where an object that stretches needs it.
    double BandHeight(const TReportBand &band, const TEvalContext &ctx)
    {
        double h = band.Height;
        if (!Stretches(band))
            return h;
        for (const TReportObject &o : band.Objects)
            if (o.Stretch) {
                // An object 2 mm down with a text 12 mm high asks for a band of 14 mm.
                const QString text = o.Compiled->Evaluate(ctx, o.Format, o.HideZero);
                if (!text.isEmpty())
                    h = std::max(h, o.Y + Measure.HeightMm(o, T.DefaultFont, text));
            }
        // A band never grows past a page: the rest of its text is cut.
        return std::min(h, std::max(band.Height, FooterTop - ColumnTop));
    }

    void Emit(const TReportBand &band, const TEvalContext &ctx, double x, double y, double bandHeight)
    {
        std::vector<TLayoutItem> &items = Out.Pages.back().Items;
        const bool grown = bandHeight > band.Height + Epsilon;
        for (const TReportObject &o : band.Objects) {
            QString text = o.Compiled->Evaluate(ctx, o.Format, o.HideZero);
            // An empty text still gets an item when a frame or a fill has to be drawn.
            if (text.isEmpty() && o.Frame == FrameNone && !o.Fill)
                continue;
            // In a band grown to 20 mm, a stretching object at 2 mm gets 18 mm and reaches the
            // bottom; the others keep their height.
            const double h = grown && o.Stretch ? bandHeight - o.Y : o.Height;
            items.push_back({QRectF(x + o.X, y + o.Y, o.Width, h), std::move(text), &o});
        }
    }

    void ResolveTotalPages()
    {
        const QString total = QString::number(Out.Pages.size());
        for (TPreparedPage &p : Out.Pages)
            for (TLayoutItem &item : p.Items)
                if (item.Text.contains(TotalPagesMark))
                    item.Text.replace(TotalPagesMark, total);
    }

    const TReportTemplate &T;
    const TReportData *Data;
    TPreparedReport &Out;
    TTextMeasure Measure;
    int Rows = 0;
    double Left = 0, Top = 0, PrintableWidth = 0, ColumnWidth = 0, FooterTop = 0;
    // Y is the next free height in the current column, LowestOnPage the lowest point reached in
    // any column of the page.
    double Y = 0, ColumnTop = 0, LowestOnPage = 0;
    int Column = 0;
    std::vector<int> ChangeLevel;
    std::vector<std::vector<int>> EndAt;
    std::vector<std::pair<int, int>> Active; // per level: the rows of the current group
};

} // namespace

bool LayOutReport(std::shared_ptr<const TReportTemplate> report, const TReportData *data, const TReportVariables *variables,
                  const TReportFunctions *functions, TPreparedReport &out, QString *error)
{
    // Cleared first and filled only after the expressions are bound, so a failed call leaves an
    // empty report.
    out = TPreparedReport();
    if (!report)
        return false;
    for (const TReportBand *band : report->AllBands())
        for (const TReportObject &o : band->Objects) {
            QString message;
            // BandHeight and Emit use Compiled without testing it, so an object that lacks it has
            // to be stopped here.
            if (!o.Compiled) {
                if (error)
                    *error = QStringLiteral("object \"%1\" is not compiled").arg(o.Name);
                return false;
            }
            if (!o.Compiled->Bind(variables, functions, data, &message)) {
                if (error)
                    *error = QStringLiteral("object \"%1\": %2").arg(o.Name, message);
                return false;
            }
        }
    for (const TReportGroup &g : report->Groups) {
        QString message;
        if (!g.CompiledCondition || !g.CompiledCondition->Bind(variables, functions, data, &message)) {
            if (error)
                *error = QStringLiteral("group \"%1\": %2").arg(g.Condition, message);
            return false;
        }
    }
    // The items point at objects inside the template; holding it here keeps those pointers valid
    // as long as the result lives.
    out.Template = report;
    TLayouter(*report, data, out).Run();
    return true;
}
