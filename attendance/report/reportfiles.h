#pragma once
// A prepared report kept or handed on from the preview: saved as a file of its own and opened again
// (the pages as they were laid out, with the template their styles come from), written as a workbook
// (the report's texts on a grid of rows and columns taken from their positions) or as an HTML page
// per report page. Every writer puts its file in place only when it is complete, and returns false
// with the reason otherwise; an existing file is then left as it was.
#include "attendance/report/reportlayout.h"

#include <QString>

// The file name extension of prepared reports.
inline const QString PreparedReportExtension = QStringLiteral(".fp3");
// A prepared report file larger than this is refused unread.
constexpr qint64 MaxPreparedReportBytes = qint64(256) << 20;

bool SavePreparedReport(const TPreparedReport &report, const QString &path, QString *error);
// Reads a file SavePreparedReport wrote. A file that is not one, or whose pages name styles the
// template lacks, is refused whole.
bool LoadPreparedReport(const QString &path, TPreparedReport &out, QString *error);

// One sheet: the pages one below the other; a text's row is its top, its column its left edge.
// Plain numbers (no leading zeros) become number cells, everything else text as shown.
bool ExportReportXlsx(const TPreparedReport &report, const QString &path, QString *error);
// One HTML file, UTF-8, each page a box of the paper's size with the texts placed, framed and
// filled as printed.
bool ExportReportHtml(const TPreparedReport &report, const QString &path, const QString &title, QString *error);
