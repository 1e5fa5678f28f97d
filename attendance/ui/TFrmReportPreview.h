#pragma once
#include "attendance/report/builtinreports.h"
#include "attendance/report/reportlayout.h"

#include <QDate>

#include <QDialog>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;
class TDM;

// One page of a prepared report on the screen, through the same painter as the printer and PDF.
class TReportPageView : public QWidget
{
    Q_OBJECT
public:
    explicit TReportPageView(const TPreparedReport &report, QWidget *parent = nullptr);
    void SetPage(int page);
    int Page() const { return CurrentPage; }
    void SetZoom(double zoom); // 1.0: 100 %
    double Zoom() const { return ZoomFactor; }
    // A rectangle (mm) of the page to mark, as the search does; empty: none.
    void SetMark(const QRectF &mm);
    double PixelsPerMm() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const TPreparedReport &Report;
    int CurrentPage = 0;
    double ZoomFactor = 1.0;
    QRectF Mark;
};

// The report preview: pages, zoom, search, outline of the groups, printing through the print dialog,
// export to PDF, XLSX and HTML, and saving and opening prepared reports. Printing, exports and saving
// check the operator's report right where they run.
class TFrmReportPreview : public QDialog
{
    Q_OBJECT
public:
    // notice: shown above the pages when the report's template file could not be used.
    TFrmReportPreview(TPreparedReport report, const QString &caption, const QString &notice = {}, QWidget *parent = nullptr);

    QPushButton *B_First = nullptr, *B_Prior = nullptr, *B_Next = nullptr, *B_Last = nullptr;
    QSpinBox *E_Page = nullptr;
    QLabel *L_PageCount = nullptr;
    QLabel *L_Zoom = nullptr;
    QComboBox *C_Zoom = nullptr;
    QLabel *L_Search = nullptr;
    QLineEdit *E_Search = nullptr;
    QPushButton *B_Find = nullptr;
    QPushButton *B_Outline = nullptr;
    QPushButton *B_Print = nullptr;
    QPushButton *B_ExportPdf = nullptr;
    QPushButton *B_ExportXlsx = nullptr;
    QPushButton *B_ExportHtml = nullptr;
    QPushButton *B_Save = nullptr;
    QPushButton *B_Open = nullptr;
    QPushButton *B_Close = nullptr;
    QLabel *L_Notice = nullptr;
    QTreeWidget *T_Outline = nullptr;
    QScrollArea *ScrollBox = nullptr;
    TReportPageView *PageView = nullptr;

    const TPreparedReport &Report() const { return Prepared; }
    void ShowPage(int page);
    int CurrentPage() const { return PageView->Page(); }
    // Zoom choices in the order of C_Zoom: 50, 75, 100, 150, 200 %, the page's width, the whole page.
    void SetZoomChoice(int index);
    // Finds the next item holding the search text (without regard to case) after the current match,
    // going round at the end; shows its page and marks it. False when no item holds it.
    bool FindNext();
    // Each writes the report to that file and tells the operator how it went.
    enum class Output { Pdf, Xlsx, Html, Prepared };
    bool ExportTo(Output kind, const QString &path);
    bool ExportPdfTo(const QString &path) { return ExportTo(Output::Pdf, path); }
    // Shows the prepared report of that file in place of the current one; a file that does not read is
    // told and the current report stays.
    bool OpenPrepared(const QString &path);

private:
    void Print();
    void ChooseAndExport(Output kind);
    void ChooseAndOpen();
    void ShowReport();
    void UpdatePageControls();
    void FillOutline();
    bool MayPrint();

    TPreparedReport Prepared;
    QString Caption;
    int MatchPage = 0, MatchItem = -1;
};

// What every report command does: opens the built-in report over the data module's tables for the
// period and shows it in the preview; a missing right or a failure is told to the operator instead.
void ShowBuiltinReport(BuiltinReport report, TDM &dm, const QDate &from, const QDate &to, QWidget *parent = nullptr);
