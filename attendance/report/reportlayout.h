#pragma once
#include "attendance/report/reportexpression.h"
#include "attendance/report/reporttemplate.h"

#include <QFont>
#include <QRectF>
#include <memory>
#include <vector>

// A report laid out: pages of positioned texts, ready to be painted on the screen, a printer or PDF.

struct TLayoutItem
{
    QRectF Rect; // mm from the page's top left corner
    QString Text;
    const TReportObject *Style; // font, alignment, frame and colours (owned by the prepared report)
};

struct TPreparedPage
{
    std::vector<TLayoutItem> Items;
};

// A group header in the outline: where each group starts.
struct TOutlineEntry
{
    QString Text;
    int Level = 0;
    int Page = 0; // 0-based
    double Y = 0; // mm
};

struct TPreparedReport
{
    std::shared_ptr<const TReportTemplate> Template;
    QSizeF PageSize; // mm, as printed
    std::vector<TPreparedPage> Pages;
    std::vector<TOutlineEntry> Outline;
};

// Lays the template out over the rows of `data` (null or empty: no data rows). Variables and
// functions come from the report's host. False with a message when a function the template calls is
// not known.
bool LayOutReport(std::shared_ptr<const TReportTemplate> report, const TReportData *data, const TReportVariables *variables,
                  const TReportFunctions *functions, TPreparedReport &out, QString *error);

// The font of an object, its size in points; an empty family takes the report's default.
QFont ReportFont(const TReportObject &object, const QString &defaultFamily);
// The inner distance between an object's frame and its text, mm.
constexpr double TextPadding = 0.6;
