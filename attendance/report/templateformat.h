#pragma once
#include "attendance/report/reporttemplate.h"

#include <QByteArray>
#include <QString>

// The file format of report templates: a JSON document
//   { "format": "stellanox-report", "version": 1, "name": ..., "dataset": ..., "defaultFont": ...,
//     "page": { "size": "A4", "orientation": "landscape", "width", "height" (mm, size "Custom"),
//               "margins": [left, top, right, bottom], "columns": 3, "columnGap": 5 },
//     "title", "pageHeader", "data", "summary", "pageFooter": band,
//     "groups": [ { "condition": "Udept", "newPage": false, "repeatHeader": true,
//                   "header": band, "footer": band } ] }
// where a band is { "height": mm, "objects": [ object ] } and an object is
//   { "name", "x", "y", "width", "height", "text", "font": { "family", "size", "bold", "italic",
//     "underline" }, "align": "left|center|right", "valign": "top|center|bottom",
//     "frame": "all" | ["left", "top", "right", "bottom"], "frameWidth", "fill": "#rrggbb",
//     "color": "#rrggbb", "format": "%2.2f", "hideZero", "wordWrap", "stretch" }.
// Every name is checked: an unknown one, a value of the wrong kind or out of range, a file too large
// or nested too deeply is an error with the place it was found, never a partial template.

constexpr qint64 MaxTemplateBytes = 4 * 1024 * 1024;

// Reads a template and compiles its expressions. False with a message when anything is wrong.
bool ReadTemplate(const QByteArray &bytes, TReportTemplate &out, QString *error);
bool ReadTemplateFile(const QString &path, TReportTemplate &out, QString *error);

QByteArray WriteTemplate(const TReportTemplate &report);
