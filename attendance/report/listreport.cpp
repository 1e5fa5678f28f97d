/*
 * Prints a grid as a framed list. OpenGridListReport checks the print right, collects the visible
 * columns, builds a template from them and lays it out over an adapter that reads the grid cell by
 * cell. Template and adapter meet in the field names: the cells are written as "[c0]", "[c1]" and
 * so on by position in the column list, and the adapter resolves those names against a list in the
 * same order, so both must be given the same columns.
 */
#include "attendance/report/listreport.h"

#include "core/db/gridmodel.h"
#include "core/language.h"

#include <algorithm>
#include <numeric>

namespace {

// The grid's rows as the report reads them: field "c<i>" is list column i, with the text the grid
// shows (a ticked box as "√").
class TGridListRows : public TReportData
{
public:
    // Keeps references to the grid and the column list, so both must outlive this object.
    TGridListRows(const TGridModel &grid, const std::vector<TListColumn> &columns) : Grid(grid), Columns(columns) {}
    int RowCount() const override { return Grid.rowCount(); }
    int FieldIndex(const QString &name) const override
    {
        if (!name.startsWith(QLatin1Char('c'), Qt::CaseInsensitive))
            return -1;
        bool ok = false;
        const int i = name.mid(1).toInt(&ok);
        // With three columns "c2" gives 2, while "c9" is out of range and "caption" has no number
        // after the c, so both give -1. Value indexes Columns without a check and relies on this
        // bound.
        return ok && i >= 0 && i < int(Columns.size()) ? i : -1;
    }
    TReportValue Value(int row, int field) const override
    {
        const QModelIndex cell = Grid.index(row, Columns[size_t(field)].GridColumn);
        const QVariant check = Grid.data(cell, Qt::CheckStateRole);
        // The check state is asked for before the text, so a checkable cell never prints its text.
        // A partly ticked box prints empty, like an unticked one.
        if (check.isValid())
            return TReportValue::FromText(check.toInt() == Qt::Checked ? QString::fromUtf8("√") : QString());
        return TReportValue::FromText(Grid.data(cell, Qt::DisplayRole).toString());
    }

private:
    const TGridModel &Grid;
    const std::vector<TListColumn> &Columns;
};

// A literal text in a report object: its brackets must not read as expressions.
QString Literal(const QString &text)
{
    // "Hours [net]" becomes "Hours [[net]"; only the opening bracket is doubled.
    QString out = text;
    return out.replace(QLatin1Char('['), QStringLiteral("[["));
}

} // namespace

std::vector<TListColumn> VisibleListColumns(const TGridModel &grid)
{
    std::vector<TListColumn> columns;
    for (int i = 0; i < int(grid.columns().size()); ++i) {
        const TGridColumn &c = grid.column(i);
        // The grid index is stored because hidden columns shift the numbering: with grid column 1
        // of 0 to 2 hidden, "c1" reads grid column 2. A width below 1 counts as 1 pixel.
        if (c.visible)
            columns.push_back({c.caption, std::max(1, c.width), i});
    }
    return columns;
}

TReportTemplate ListReportTemplate(const QString &title, const std::vector<TListColumn> &columns, const QString &fontFamily)
{
    TReportTemplate t;
    t.Name = title;
    if (!fontFamily.isEmpty())
        t.DefaultFont = fontFamily;
    t.Page.SizeName = QStringLiteral("A4");
    t.Page.MarginLeft = t.Page.MarginTop = t.Page.MarginRight = t.Page.MarginBottom = ListMarginMm;

    const double screenWidth =
        std::accumulate(columns.begin(), columns.end(), 0.0, [](double sum, const TListColumn &c) { return sum + c.WidthPx; })
        * ListMmPerPixel;
    // Measured before the orientation is chosen, then measured again below for the paper actually
    // used. A4 leaves 184.6 mm upright and 271.6 mm across: 1200 pixels are 317.5 mm, so the page
    // turns and the columns shrink by about 0.855.
    const double portrait = t.Page.PrintedSize().width() - 2 * ListMarginMm;
    t.Page.Orientation = screenWidth > portrait ? PageOrientation::Landscape : PageOrientation::Portrait;
    const double across = t.Page.PrintedSize().width() - 2 * ListMarginMm;
    // Wider than the paper: every column narrowed by the same factor, so their proportions stay.
    const double scale = screenWidth > across ? across / screenWidth : 1.0;

    TReportObject titleText;
    titleText.Name = QStringLiteral("Title");
    titleText.Width = across;
    titleText.Height = 8;
    titleText.Text = Literal(title);
    titleText.Font.Size = ListTitlePoints;
    titleText.Align = HAlign::Center;
    // The title takes 8 mm and a gap 2, so the captions start at 10 mm and the header band is 16
    // mm high.
    const double captionTop = titleText.Height + 2;
    const double rowHeight = 6;
    TReportBand header{captionTop + rowHeight, {titleText}};
    TReportBand data{rowHeight, {}};
    double x = 0;
    for (size_t i = 0; i < columns.size(); ++i) {
        const double width = columns[i].WidthPx * ListMmPerPixel * scale;
        TReportObject caption;
        caption.Name = QStringLiteral("Caption%1").arg(i);
        caption.X = x;
        caption.Y = captionTop;
        caption.Width = width;
        caption.Height = rowHeight;
        caption.Text = Literal(columns[i].Caption);
        caption.Font.Bold = true;
        caption.Frame = FrameAll;
        caption.Fill = QColor(0xE8, 0xE8, 0xE8);
        header.Objects.push_back(caption);
        TReportObject cell;
        cell.Name = QStringLiteral("Cell%1").arg(i);
        cell.X = x;
        cell.Width = width;
        cell.Height = rowHeight;
        cell.Text = QStringLiteral("[c%1]").arg(i);
        cell.Frame = FrameAll;
        data.Objects.push_back(cell);
        x += width;
    }
    t.PageHeader = header;
    t.Data = data;
    TReportObject pageNumber;
    pageNumber.Name = QStringLiteral("PageNumber");
    pageNumber.Y = 1;
    pageNumber.Width = across;
    // One millimetre less than the band, as the object starts at Y 1 and must end at the band's
    // lower edge.
    pageNumber.Height = ListHeaderFooterMm - 1;
    pageNumber.Text = QStringLiteral("[Page] / [TotalPages]");
    pageNumber.Font.Size = 8;
    pageNumber.Align = HAlign::Right;
    t.PageFooter = TReportBand{ListHeaderFooterMm, {pageNumber}};
    t.Compile(nullptr);
    return t;
}

TReportOpening OpenGridListReport(const TGridModel &grid, const QString &title, const TLoginUser &user)
{
    TReportOpening opening;
    // Checked before anything is read from the grid, so a refused operator gets only the outcome
    // and its text.
    if (!MayPrintReports(user)) {
        opening.Result = TReportOpening::Outcome::NoRight;
        opening.Error = NoRightText();
        return opening;
    }
    const std::vector<TListColumn> columns = VisibleListColumns(grid);
    auto definition = std::make_shared<TReportTemplate>(ListReportTemplate(title, columns, FontSet.Name));
    const TGridListRows rows(grid, columns);
    opening.Caption = title;
    const bool laidOut = LayOutReport(definition, &rows, nullptr, nullptr, opening.Prepared, &opening.Error);
    opening.Result = laidOut ? TReportOpening::Outcome::Ready : TReportOpening::Outcome::Failed;
    return opening;
}
