#pragma once
// The print and export commands of the four analysis pages without their window: the list report of
// a page's grid as it is shown, and the grid written to a workbook ("导出记录" and "导出当前数据"). Each
// checks the operator's right where it runs (rights word 8: item 3 printing, item 4 exports).
//
//   TReportOpening list = OpenAnalysisList(view, model);       // the preview shows list.Prepared
//   ExportAnalysisPage(view, model, dm.MemUClass, op);         // file choice, workbook, message
#include "attendance/records/exportwriter.h"
#include "attendance/report/reportopening.h"
#include "attendance/statistics/analysisviews.h"
#include "attendance/statistics/statisticstab.h"

class IniFile;
class TGridModel;

constexpr int AnalysisExportRightsItem = 4;
bool MayExportAnalysis(const TLoginUser &user = LoginUser);

// The page's caption, the title of its list: TabSheet1.Caption "考勤记录分析" ... TabSheet4.Caption.
QString AnalysisPageTitle(AnalysisView view);

// The list report of the page's grid: visible columns in their order and widths, the rows the view
// shows, the page's caption as title.
TReportOpening OpenAnalysisList(AnalysisView view, const TGridModel &grid, const TLoginUser &user = LoginUser);

// [Customization] AbbsentTrue and AbbsentFalse of Att.ini: how the slot export writes "旷工".
struct TAbsentTexts
{
    QString absent = QStringLiteral("True");
    QString present = QStringLiteral("False");
    static TAbsentTexts FromIni(const IniFile &ini);
    // Either text differs from its default: the export writes the texts instead of the flag.
    bool Customised() const;
};

// Writes the grid's visible columns (captions as headers, widths from the screen) and the rows the
// view shows to a workbook, numbers and flags as such and everything else as text. The employee id
// column writes the text form UidS. On the slot page with customised absent texts, every shown
// slot's NoworkReport is set from IsNowork first and the "旷工" column writes it.
ExportOutcome WriteAnalysisWorkbook(AnalysisView view, TGridModel &grid, const TAbsentTexts &texts, const QString &path,
                                    OperatorInterface &op);

// The export command: the right, the file (".xlsx", replacing asks first), the workbook, and the
// operator told where it went, or why it failed.
StatisticsResult ExportAnalysisPage(AnalysisView view, TGridModel &grid, OperatorInterface &op,
                                    const TLoginUser &user = LoginUser);
