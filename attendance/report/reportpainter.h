#pragma once
#include "attendance/report/reportlayout.h"

#include <QPageLayout>
#include <QPointF>

class QPainter;
class QPagedPaintDevice;

// One painter path for every output: the preview, the printer and PDF all draw pages through
// PaintReportPage.

// The page layout of the report's paper: size, orientation, no margins (the template holds them).
QPageLayout ReportPageLayout(const TPreparedReport &report);

// Paints page `page` (0-based) with its top left corner at `origin`, at pxPerMm device pixels per mm.
void PaintReportPage(QPainter &painter, const TPreparedReport &report, int page, double pxPerMm, QPointF origin = {});

// Paints pages from..to (0-based, inclusive) onto a printer or PDF writer whose painter is active,
// one device page each. False when the device refuses a new page.
bool PaintReportPages(QPainter &painter, QPagedPaintDevice &device, const TPreparedReport &report, int from, int to);

// The document author written into every exported PDF.
inline const QString ReportPdfAuthor = QStringLiteral("Stellanox");

// Writes the report as a PDF file (author "Stellanox", the given title). The file appears only when
// it is complete; false with the reason otherwise, and an existing file is left as it was.
bool ExportReportPdf(const TPreparedReport &report, const QString &path, const QString &title, QString *error);
