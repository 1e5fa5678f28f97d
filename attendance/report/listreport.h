#pragma once
// The list report of a grid as the operator sees it: its visible columns in their order, each as
// wide on paper as on the screen (narrowed together when the row does not fit the page across), the
// rows in the grid's order with the texts the grid shows. The title heads every page.
//
//   TReportOpening opening = OpenGridListReport(model, title);
//   if (opening.Result == TReportOpening::Outcome::Ready) ... show opening.Prepared in the preview
#include "attendance/report/reportopening.h"

#include <vector>

class TGridModel;

// One column of the list: its caption, its width on the screen in pixels and the grid column it shows.
struct TListColumn
{
    QString Caption;
    int WidthPx = 80;
    int GridColumn = 0;
};

// The grid's visible columns, in order.
std::vector<TListColumn> VisibleListColumns(const TGridModel &grid);

// Paper of the list: A4 with 12.7 mm margins, header and footer 6.35 mm; portrait, or landscape when
// the columns need the room.
constexpr double ListMarginMm = 12.7;
constexpr double ListHeaderFooterMm = 6.35;
constexpr double ListTitlePoints = 14;
// Screen pixels to paper millimetres, at the 96 dpi the grid's widths are kept in.
constexpr double ListMmPerPixel = 25.4 / 96.0;

// The definition of the list: page header with the title (centred, 14 pt, the interface font) and the
// column captions, a data band with one framed cell per column, a page footer with the page number.
TReportTemplate ListReportTemplate(const QString &title, const std::vector<TListColumn> &columns, const QString &fontFamily);

// The list of the grid's rows laid out, after the right to print (rights word 8, item 3).
TReportOpening OpenGridListReport(const TGridModel &grid, const QString &title, const TLoginUser &user = LoginUser);
