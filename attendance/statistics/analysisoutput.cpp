/*
 * Turns an analysis page's grid into a list report or a workbook. The export command checks the
 * right, asks for a path, reads the absent texts from the ini file and hands all of it to the
 * workbook writer, which maps visible columns to data fields and then feeds rows one by one
 * through a callback. The writer can edit rows of the data set before it reads them, so the grid
 * is refreshed afterwards.
 */
#include "attendance/statistics/analysisoutput.h"

#include "attendance/records/filechoice.h"
#include "attendance/records/recordtexts.h"
#include "attendance/report/listreport.h"
#include "core/db/dbvalues.h"
#include "core/db/gridmodel.h"
#include "core/settings.h"
#include "platform/inifile.h"

#include <QDir>

namespace {

const QString CustomizationSection = QStringLiteral("Customization");

// The report and export commands are items of the statistics area.
constexpr int StatisticsRightsWord = 8;

// The field's declared type decides the kind of cell, not the type the variant happens to hold. A
// null value becomes an empty cell, so it can't be mistaken for 0 or false.
WorkbookCell TypedCell(const FieldDef &field, const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (field.type) {
    case FieldType::Auto:
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::LargeInt:
    case FieldType::Float: return WorkbookCell::Number(value.toDouble());
    case FieldType::Boolean: return WorkbookCell::Boolean(value.toBool());
    default: return WorkbookCell::Text(DbText(value));
    }
}

} // namespace

bool MayExportAnalysis(const TLoginUser &user)
{
    return HasPower(StatisticsRightsWord, AnalysisExportRightsItem, user);
}

QString AnalysisPageTitle(AnalysisView view)
{
    static const char *const defaults[] = {"考勤记录分析", "排班记录分析", "外出/请假分析", "考勤统计结果"};
    // The view's number is both the index into the defaults and, plus one, the number in the key:
    // view 0 reads TabSheet1.Caption. The enum order and the defaults must therefore stay in step.
    const int i = int(view);
    return TranslateText(QStringLiteral("FrmMain"), QStringLiteral("TabSheet%1.Caption").arg(i + 1),
                         QString::fromUtf8(defaults[i]));
}

TReportOpening OpenAnalysisList(AnalysisView view, const TGridModel &grid, const TLoginUser &user)
{
    return OpenGridListReport(grid, AnalysisPageTitle(view), user);
}

TAbsentTexts TAbsentTexts::FromIni(const IniFile &ini)
{
    TAbsentTexts texts;
    // The present value of each text is passed as the fallback, which keeps the defaults of the
    // struct in one place.
    texts.absent = ini.readString(CustomizationSection, QStringLiteral("AbbsentTrue"), texts.absent);
    texts.present = ini.readString(CustomizationSection, QStringLiteral("AbbsentFalse"), texts.present);
    return texts;
}

bool TAbsentTexts::Customised() const
{
    const TAbsentTexts defaults;
    return absent != defaults.absent || present != defaults.present;
}

ExportOutcome WriteAnalysisWorkbook(AnalysisView view, TGridModel &grid, const TAbsentTexts &texts, const QString &path,
                                    OperatorInterface &op)
{
    TDataSet &rows = *grid.dataSet();
    // Kept for the whole function, because the loop below moves the data set's cursor from row to
    // row.
    const KeptCursor kept(rows);
    // The field each column writes: its own, the id's text form in place of the number, and on the
    // slot page the absent texts in place of the flag.
    const int uidColumn = grid.columnOfField(QStringLiteral("Uid"));
    // With -1 no column index matches later on, so the flag is written as a plain boolean cell.
    // That is also the result when the texts are the defaults or the page is not the slot page.
    const int noworkColumn =
        view == AnalysisView::Slots && texts.Customised() ? grid.columnOfField(QStringLiteral("IsNowork")) : -1;
    if (noworkColumn >= 0) {
        const int flag = rows.fieldIndex(QStringLiteral("IsNowork"));
        const int report = rows.fieldIndex(QStringLiteral("NoworkReport"));
        // Both fields are tested in the loop condition, so a data set that lacks either one is
        // left unedited.
        for (int r = 0; r < grid.rowCount() && flag >= 0 && report >= 0; ++r) {
            // moveTo counts rows from 1, while rowAt further down counts from 0.
            rows.moveTo(r + 1);
            rows.edit();
            rows.setValue(report, rows.value(flag).toBool() ? texts.absent : texts.present);
            rows.post();
        }
    }
    struct Written
    {
        int gridColumn;
        int field;
        bool asShown; // the column's own text function
    };
    std::vector<Written> columns;
    QList<WorkbookCell> header;
    QList<double> widths;
    for (int c = 0; c < int(grid.columns().size()); ++c) {
        const TGridColumn &column = grid.column(c);
        if (!column.visible)
            continue;
        // The grid column still gives the caption, width and position; just the field that
        // supplies the value is exchanged.
        QString field = column.field;
        if (c == uidColumn)
            field = QStringLiteral("UidS");
        else if (c == noworkColumn)
            field = QStringLiteral("NoworkReport");
        // A column's text function belongs to its own field, so it is dropped once another field
        // takes its place and the value is written by type.
        const bool rebound = field != column.field;
        columns.push_back({c, rows.fieldIndex(field), column.text && !rebound});
        header << WorkbookCell::Text(column.caption);
        // The screen width is divided by 7 with a floor of 4: 70 gives 10, and 20 gives 4 instead
        // of about 2.9.
        widths << std::max(4.0, column.width / 7.0);
    }
    auto writer = MakeWorkbookRowWriter(widths);
    // The callback holds this counter by reference and advances it by one row per call; returning
    // false tells the writer that the rows are finished.
    int next = 0;
    return WriteExportRows(
        *writer, path, header,
        [&](QList<WorkbookCell> &cells) {
            if (next >= grid.rowCount())
                return false;
            const DataRow *row = rows.rowAt(next);
            cells.clear();
            for (const Written &w : columns) {
                if (w.asShown)
                    cells << WorkbookCell::Text(grid.data(grid.index(next, w.gridColumn)).toString());
                else if (w.field >= 0 && row)
                    cells << TypedCell(rows.fieldDef(w.field), (*row)[size_t(w.field)]);
                else
                    cells << WorkbookCell();
            }
            ++next;
            return true;
        },
        op, RowProgress::Uninterrupted);
}

StatisticsResult ExportAnalysisPage(AnalysisView view, TGridModel &grid, OperatorInterface &op, const TLoginUser &user)
{
    // The right is tested before the file dialog, so a refused operator is not asked for a path.
    if (!MayExportAnalysis(user)) {
        op.Inform(MsgBoxCaption, NoRightText(), InfoPicture::Failure);
        return StatisticsResult::Refused;
    }
    const QString path = ChooseExportFile(op, AnalysisPageTitle(view), SaveKind::Workbook);
    if (path.isEmpty())
        return StatisticsResult::Cancelled;
    op.SetBusy(true);
    const ExportOutcome outcome = WriteAnalysisWorkbook(view, grid, TAbsentTexts::FromIni(AttIni()), path, op);
    op.SetBusy(false);
    // Runs before the outcome is examined, so a failed export refreshes the grid as well;
    // NoworkReport may have been rewritten by then.
    grid.refresh();
    if (outcome.result == ExportOutcome::Result::Failed) {
        // A failed export says so; it never shows the success text.
        op.Inform(MsgBoxCaption,
                  FormatText(RecordResourceText("ExportFileError", "写入文件“ %s ”失败：%s"),
                             {QDir::toNativeSeparators(path), outcome.error}),
                  InfoPicture::Failure);
        return StatisticsResult::Failed;
    }
    op.Inform(MsgBoxCaption,
              FormatText(RecordResourceText("OutFile", "记录已成功导出到“ %s ”"), {QDir::toNativeSeparators(path)}),
              InfoPicture::Information);
    return StatisticsResult::Done;
}
