/*
 * Shows a laid-out report page by page, and prints it, exports it or replaces it with one loaded
 * from a file. The window holds the report in Prepared, while the page view keeps the current
 * page, the zoom and the search mark. Page changes run through ShowPage, which lets the view limit
 * the number and then sets the controls by the result. Positions in the report are in millimetres
 * and become pixels only through PixelsPerMm. Printing and exporting ask MayPrint first, and a
 * newly loaded report goes through ShowReport just as the first one did.
 */
#include "attendance/ui/TFrmReportPreview.h"

#include "attendance/report/reportfiles.h"
#include "attendance/report/reportopening.h"
#include "attendance/report/reportpainter.h"
#include "core/language.h"
#include "core/ui/TFrmInfo.h"
#include "core/ui/filedialogs.h"
#include "core/ui/formtranslation.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString PreviewSection = QStringLiteral("FrmReportPreview");
// These belong to the first five entries of C_Zoom, in the same order; the two choices below are
// the entries after them. A zoom added to the list has to be added here, and the two numbers moved
// up.
constexpr double Zooms[] = {0.5, 0.75, 1.0, 1.5, 2.0};
constexpr int PageWidthChoice = 5, WholePageChoice = 6;

QString Text(const char *key, const char *defaultText)
{
    return TranslateText(PreviewSection, QString::fromLatin1(key), QString::fromUtf8(defaultText));
}

} // namespace

// ---- Page view ----

TReportPageView::TReportPageView(const TPreparedReport &report, QWidget *parent) : QWidget(parent), Report(report)
{
    // paintEvent covers the whole widget itself, so Qt need not fill the background first.
    setAutoFillBackground(false);
}

double TReportPageView::PixelsPerMm() const
{
    // At 96 dpi and 100 % this is 96 / 25.4 = 3.78 pixels per millimetre, and at 150 % it is 5.67.
    return logicalDpiX() / 25.4 * ZoomFactor;
}

QSize TReportPageView::sizeHint() const
{
    const double px = PixelsPerMm();
    // The 20 pixels are the border of 10 on each side that paintEvent leaves around the paper. A
    // page of 210 by 297 mm at 96 dpi and 100 % needs 813 by 1142.
    return QSize(int(Report.PageSize.width() * px) + 20, int(Report.PageSize.height() * px) + 20);
}

void TReportPageView::SetPage(int page)
{
    // Any number may be passed: it is brought into the range of the pages, and an empty report
    // gives 0. The page buttons and the outline can therefore hand over their number unchecked.
    CurrentPage = std::clamp(page, 0, std::max(0, int(Report.Pages.size()) - 1));
    // The mark belongs to the page that is being left. A caller who wants one has to set it after
    // the page.
    Mark = QRectF();
    update();
}

void TReportPageView::SetZoom(double zoom)
{
    ZoomFactor = std::clamp(zoom, 0.1, 8.0);
    // The scroll area does not size its widget, so the view must take its new size itself for the
    // scroll bars to follow.
    resize(sizeHint());
    update();
}

void TReportPageView::SetMark(const QRectF &mm)
{
    Mark = mm;
    update();
}

// Drawn from back to front: surroundings, shadow, paper, page, mark. The mark comes last and is
// translucent, so the text found stays readable beneath it.
void TReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    const double px = PixelsPerMm();
    const QRectF paper(10, 10, Report.PageSize.width() * px, Report.PageSize.height() * px);
    painter.fillRect(paper.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.fillRect(paper, Qt::white);
    PaintReportPage(painter, Report, CurrentPage, px, paper.topLeft());
    // An empty rectangle stands for no mark.
    if (!Mark.isEmpty()) {
        const QRectF r(paper.x() + Mark.x() * px, paper.y() + Mark.y() * px, Mark.width() * px, Mark.height() * px);
        painter.fillRect(r, QColor(255, 220, 0, 110));
        painter.setPen(QPen(QColor(230, 140, 0), 2));
        painter.drawRect(r);
    }
}

// ---- Preview window ----

TFrmReportPreview::TFrmReportPreview(TPreparedReport report, const QString &caption, const QString &notice, QWidget *parent)
    : QDialog(parent), Prepared(std::move(report)), Caption(caption)
{
    setObjectName(QStringLiteral("FrmReportPreview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    const auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        // Otherwise Enter in the search field would also press one of the dialog's buttons,
        // besides starting the search.
        b->setAutoDefault(false);
        return b;
    };
    B_First = button("B_First", "首页");
    B_Prior = button("B_Prior", "上一页");
    E_Page = new QSpinBox(this);
    E_Page->setObjectName(QStringLiteral("E_Page"));
    L_PageCount = new QLabel(this);
    L_PageCount->setObjectName(QStringLiteral("L_PageCount"));
    // The page count is data and not a caption, as is the notice below, which carries the same
    // tag.
    L_PageCount->setProperty("tag", 1);
    B_Next = button("B_Next", "下一页");
    B_Last = button("B_Last", "末页");
    L_Zoom = new QLabel(QString::fromUtf8("缩放:"), this);
    L_Zoom->setObjectName(QStringLiteral("L_Zoom"));
    C_Zoom = new QComboBox(this);
    C_Zoom->setObjectName(QStringLiteral("C_Zoom"));
    // The order is fixed by Zooms, PageWidthChoice and WholePageChoice, since SetZoomChoice goes
    // by the index.
    C_Zoom->addItems({QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"), QStringLiteral("150%"),
                      QStringLiteral("200%"), QString::fromUtf8("页宽"), QString::fromUtf8("整页")});
    L_Search = new QLabel(QString::fromUtf8("查找:"), this);
    L_Search->setObjectName(QStringLiteral("L_Search"));
    E_Search = new QLineEdit(this);
    E_Search->setObjectName(QStringLiteral("E_Search"));
    B_Find = button("B_Find", "查找下一个");
    B_Outline = button("B_Outline", "目录");
    B_Outline->setCheckable(true);
    B_Print = button("B_Print", "打印...");
    B_ExportPdf = button("B_ExportPdf", "导出 PDF...");
    B_ExportXlsx = button("B_ExportXlsx", "导出 Excel...");
    B_ExportHtml = button("B_ExportHtml", "导出 HTML...");
    B_Save = button("B_Save", "保存...");
    B_Open = button("B_Open", "打开...");
    B_Close = button("B_Close", "关闭");

    // Two rows, moving about the report and putting it out: in one row the English captions made the
    // window wider than a screen of 1366 pixels.
    auto *bar = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{B_First, B_Prior, E_Page, L_PageCount, B_Next, B_Last, L_Zoom, C_Zoom,
                                                       L_Search, E_Search, B_Find, B_Outline})
        bar->addWidget(w);
    bar->addStretch();
    auto *output = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{B_Print, B_ExportPdf, B_ExportXlsx, B_ExportHtml, B_Save, B_Open})
        output->addWidget(w);
    output->addStretch();
    output->addWidget(B_Close);

    L_Notice = new QLabel(notice, this);
    L_Notice->setObjectName(QStringLiteral("L_Notice"));
    L_Notice->setProperty("tag", 1);
    L_Notice->setWordWrap(true);
    L_Notice->setStyleSheet(QStringLiteral("background: #fff4c2; color: #6b4c00; padding: 4px;"));
    L_Notice->setVisible(!notice.isEmpty());

    T_Outline = new QTreeWidget(this);
    T_Outline->setObjectName(QStringLiteral("T_Outline"));
    T_Outline->setHeaderHidden(true);
    // Hidden to begin with, in step with B_Outline, which starts unchecked and shows the tree when
    // toggled.
    T_Outline->setVisible(false);
    PageView = new TReportPageView(Prepared, this);
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setWidget(PageView);
    ScrollBox->setAlignment(Qt::AlignHCenter);
    ScrollBox->setBackgroundRole(QPalette::Dark);
    auto *split = new QSplitter(this);
    split->addWidget(T_Outline);
    split->addWidget(ScrollBox);
    // When the window grows, the page gets the extra width and the outline keeps its own.
    split->setStretchFactor(1, 1);
    split->setSizes({200, 900});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addLayout(output);
    layout->addWidget(L_Notice);
    layout->addWidget(split, 1);

    TranslateForm(this);
    // Set after the translation, so that the title is the report's caption and not the form's.
    setWindowTitle(Caption);
    // Its frame included, the window fits the smallest screen the program supports.
    resize(QSize(1100, 700).boundedTo(screen()->availableGeometry().size()));

    connect(B_First, &QPushButton::clicked, this, [this] { ShowPage(0); });
    connect(B_Prior, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() - 1); });
    connect(B_Next, &QPushButton::clicked, this, [this] { ShowPage(CurrentPage() + 1); });
    connect(B_Last, &QPushButton::clicked, this, [this] { ShowPage(int(Prepared.Pages.size()) - 1); });
    // The spin box counts from 1, the pages from 0. Showing the current page again would wipe the
    // search mark, hence the comparison.
    connect(E_Page, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != CurrentPage())
            ShowPage(v - 1);
    });
    connect(C_Zoom, &QComboBox::currentIndexChanged, this, &TFrmReportPreview::SetZoomChoice);
    connect(B_Find, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(E_Search, &QLineEdit::returnPressed, this, [this] { FindNext(); });
    // A changed search text starts afresh from the current page instead of continuing behind the
    // last match.
    connect(E_Search, &QLineEdit::textChanged, this, [this] { MatchItem = -1; });
    connect(B_Outline, &QPushButton::toggled, T_Outline, &QWidget::setVisible);
    // FillOutline stored the page and the height on it in millimetres. The page is shown first,
    // then the height is converted at the present zoom to scroll there.
    connect(T_Outline, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        ShowPage(item->data(0, Qt::UserRole).toInt());
        ScrollBox->verticalScrollBar()->setValue(int(item->data(0, Qt::UserRole + 1).toDouble() * PageView->PixelsPerMm()));
    });
    connect(B_Print, &QPushButton::clicked, this, &TFrmReportPreview::Print);
    connect(B_ExportPdf, &QPushButton::clicked, this, [this] { ChooseAndExport(Output::Pdf); });
    connect(B_ExportXlsx, &QPushButton::clicked, this, [this] { ChooseAndExport(Output::Xlsx); });
    connect(B_ExportHtml, &QPushButton::clicked, this, [this] { ChooseAndExport(Output::Html); });
    connect(B_Save, &QPushButton::clicked, this, [this] { ChooseAndExport(Output::Prepared); });
    connect(B_Open, &QPushButton::clicked, this, &TFrmReportPreview::ChooseAndOpen);
    connect(B_Close, &QPushButton::clicked, this, &QDialog::accept);

    // The list stands on its first entry until now, so this is a change, and the handler connected
    // above applies the zoom.
    C_Zoom->setCurrentIndex(2); // the preview opens at 100 %
    ShowReport();
}

// Brings the whole window in line with Prepared; it has to run whenever Prepared is replaced. The
// old outline and search position point into the former report and are dropped. The zoom is worked
// out again because page width and whole page depend on the paper size, which may differ.
void TFrmReportPreview::ShowReport()
{
    T_Outline->clear();
    FillOutline();
    MatchItem = -1;
    E_Page->setRange(Prepared.Pages.empty() ? 0 : 1, std::max(1, int(Prepared.Pages.size())));
    SetZoomChoice(C_Zoom->currentIndex());
    ShowPage(0);
}

void TFrmReportPreview::ShowPage(int page)
{
    PageView->SetPage(page);
    // The controls read the page back from the view, so they show the number after it was limited
    // and not the one asked for.
    UpdatePageControls();
}

void TFrmReportPreview::UpdatePageControls()
{
    const int count = int(Prepared.Pages.size());
    const int page = CurrentPage();
    // Without the block, setting the number would fire valueChanged, as if the operator had typed
    // it.
    const QSignalBlocker block(E_Page);
    E_Page->setValue(page + 1);
    L_PageCount->setText(FormatText(Text("PageCount", "/ %d"), {QString::number(count)}));
    // With three pages, the first page enables only the two forward buttons and the third only the
    // two backward ones. An empty report disables all four.
    B_First->setEnabled(page > 0);
    B_Prior->setEnabled(page > 0);
    B_Next->setEnabled(page + 1 < count);
    B_Last->setEnabled(page + 1 < count);
}

void TFrmReportPreview::SetZoomChoice(int index)
{
    double zoom = 1.0;
    // Millimetres per pixel at 100 %, without the present zoom: the fitting zoom must not depend
    // on the one it replaces.
    const double mmPerPx = 25.4 / PageView->logicalDpiX();
    // The 24 pixels cover the view's border of 20 and leave a little spare, so that a fitted page
    // does not bring up a scroll bar.
    const QSize room = ScrollBox->viewport()->size() - QSize(24, 24);
    // For the page width at 96 dpi, a viewport of 824 pixels leaves 800, or 211.7 mm, and a page
    // 210 mm wide gets a zoom of 1.008. The whole page takes the smaller of the two ratios, so
    // both sides fit. An index outside the list leaves 100 %.
    if (index >= 0 && index < PageWidthChoice)
        zoom = Zooms[index];
    else if (index == PageWidthChoice)
        zoom = room.width() * mmPerPx / Prepared.PageSize.width();
    else if (index == WholePageChoice)
        zoom = std::min(room.width() * mmPerPx / Prepared.PageSize.width(), room.height() * mmPerPx / Prepared.PageSize.height());
    PageView->SetZoom(zoom);
}

// Finds the next item that contains the text, ignoring case, and shows, marks and scrolls to it.
// MatchPage and MatchItem remember the match for the next call. Returns false without a message
// when there is nothing to search for or in.
bool TFrmReportPreview::FindNext()
{
    const QString needle = E_Search->text().trimmed();
    if (needle.isEmpty() || Prepared.Pages.empty())
        return false;
    const int pages = int(Prepared.Pages.size());
    // After a match the search goes on from there, even if the operator has turned to another page
    // since.
    int page = MatchItem < 0 ? CurrentPage() : MatchPage;
    int item = MatchItem < 0 ? 0 : MatchItem + 1;
    // One full round over the pages, starting after the last match.
    for (int step = 0; step <= pages; ++step) {
        // The starting page is visited twice. With three pages and the last match at item 4 of
        // page 1, the search runs over page 1 from item 5, then pages 2 and 0, then page 1 from
        // item 0. A text that occurs once is thus found again.
        const std::vector<TLayoutItem> &items = Prepared.Pages[size_t(page)].Items;
        for (; item < int(items.size()); ++item)
            if (items[size_t(item)].Text.contains(needle, Qt::CaseInsensitive)) {
                MatchPage = page;
                MatchItem = item;
                // The page must be shown before the mark is set, because SetPage clears it.
                ShowPage(page);
                PageView->SetMark(items[size_t(item)].Rect);
                ScrollBox->ensureVisible(int(items[size_t(item)].Rect.center().x() * PageView->PixelsPerMm()),
                                         int(items[size_t(item)].Rect.center().y() * PageView->PixelsPerMm()));
                return true;
            }
        page = (page + 1) % pages;
        item = 0;
    }
    // The next search begins at the current page again.
    MatchItem = -1;
    ShowInfo(MsgBoxCaption, FormatText(Text("NotFound", "未找到“%s”。"), {needle}), 1);
    return false;
}

// Turns the flat list of entries with levels into a tree. parents holds the chain of nodes leading
// to the latest entry, indexed by level.
void TFrmReportPreview::FillOutline()
{
    std::vector<QTreeWidgetItem *> parents;
    for (const TOutlineEntry &e : Prepared.Outline) {
        auto *node = new QTreeWidgetItem(QStringList{e.Text});
        node->setData(0, Qt::UserRole, e.Page);
        node->setData(0, Qt::UserRole + 1, e.Y);
        // Cuts the chain back to the ancestors of this entry, or pads it with nulls when a level
        // was skipped. After levels 0 and 1, another entry of level 1 leaves only the first node
        // and hangs below it. Level 2 straight after level 0 finds a null parent and goes to the
        // top.
        parents.resize(size_t(e.Level));
        if (e.Level == 0 || parents.empty() || !parents.back())
            T_Outline->addTopLevelItem(node);
        else
            parents.back()->addChild(node);
        parents.push_back(node);
    }
    B_Outline->setEnabled(!Prepared.Outline.empty());
}

// One right covers printing and every kind of export; the refusal is shown here, so callers simply
// return.
bool TFrmReportPreview::MayPrint()
{
    if (MayPrintReports())
        return true;
    ShowInfo(MsgBoxCaption, NoRightText(), 2);
    return false;
}

void TFrmReportPreview::Print()
{
    if (!MayPrint() || Prepared.Pages.empty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(ReportPageLayout(Prepared));
    // Positions are then counted from the corner of the sheet and not from the printable area, as
    // in the report's own page coordinates.
    printer.setFullPage(true);
    printer.setDocName(Caption);
    printer.setFromTo(1, int(Prepared.Pages.size()));
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, int(Prepared.Pages.size()));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The printer counts pages from 1 and gives 0 when no range was set, which means the whole
    // report here. A choice of 2 to 4 becomes 1 to 3.
    const int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    const int to = printer.toPage() > 0 ? printer.toPage() - 1 : int(Prepared.Pages.size()) - 1;
    QPainter painter;
    // A printer that cannot be started gets no pages and ends in the same message as a failure
    // while painting.
    bool ok = painter.begin(&printer);
    if (ok) {
        ok = PaintReportPages(painter, printer, Prepared, from, to);
        painter.end();
    }
    if (!ok)
        ShowInfo(MsgBoxCaption, FormatText(Text("PrintError", "打印失败：%s"), {printer.printerName()}), 2);
}

namespace {

// The file kinds the preview writes: extension, dialog filter.
struct OutputKind
{
    const char *extension;
    const char *filterKey;
    const char *filter;
};
// ChooseAndExport and ChooseAndOpen index this table with the value of Output, so its rows must
// keep the order of that enumeration.
const OutputKind OutputKinds[] = {{"pdf", "PdfFilter", "PDF 文件 (*.pdf)"},
                                  {"xlsx", "XlsxFilter", "Excel 文件 (*.xlsx)"},
                                  {"html", "HtmlFilter", "HTML 文件 (*.html)"},
                                  {"fp3", "PreparedFilter", "报表文件 (*.fp3)"}};

// Adds the extension unless the name has it already, in either case of letters. "a" becomes
// "a.pdf", "a.PDF" stays, and "a.v2" becomes "a.v2.pdf", since only the last suffix is compared.
QString WithSuffix(QString path, const char *extension)
{
    if (QFileInfo(path).suffix().compare(QLatin1String(extension), Qt::CaseInsensitive) != 0)
        path += QLatin1Char('.') + QLatin1String(extension);
    return path;
}

} // namespace

void TFrmReportPreview::ChooseAndExport(Output kind)
{
    // Asked before the file dialog, so nobody chooses a name only to be refused. ExportTo asks
    // again because it can also be called directly.
    if (!MayPrint())
        return;
    const OutputKind &k = OutputKinds[int(kind)];
    const QString path = ChooseFile(this, FileChoice::Save, windowTitle(),
                                    Caption + QLatin1Char('.') + QLatin1String(k.extension), Text(k.filterKey, k.filter));
    if (!path.isEmpty())
        ExportTo(kind, WithSuffix(path, k.extension));
}

bool TFrmReportPreview::ExportTo(Output kind, const QString &path)
{
    if (!MayPrint())
        return false;
    QString error;
    // Starts as failed, so success is reported only when one of the writers returned true.
    bool written = false;
    switch (kind) {
    case Output::Pdf: written = ExportReportPdf(Prepared, path, Caption, &error); break;
    case Output::Xlsx: written = ExportReportXlsx(Prepared, path, &error); break;
    case Output::Html: written = ExportReportHtml(Prepared, path, Caption, &error); break;
    case Output::Prepared: written = SavePreparedReport(Prepared, path, &error); break;
    }
    if (!written) {
        // A failed export says so; it never shows the success text.
        ShowInfo(MsgBoxCaption, FormatText(Text("PdfError", "报表导出失败：%s"), {error}), 2);
        return false;
    }
    ShowInfo(MsgBoxCaption, FormatText(Text("PdfExported", "报表已成功导出到“ %s ”"), {QDir::toNativeSeparators(path)}), 1);
    return true;
}

void TFrmReportPreview::ChooseAndOpen()
{
    const OutputKind &k = OutputKinds[int(Output::Prepared)];
    const QString path = ChooseFile(this, FileChoice::Open, windowTitle(), QString(), Text(k.filterKey, k.filter));
    if (!path.isEmpty())
        OpenPrepared(path);
}

bool TFrmReportPreview::OpenPrepared(const QString &path)
{
    // Loaded into a local first: a file that cannot be read leaves the report on display as it
    // was.
    TPreparedReport loaded;
    QString error;
    if (!LoadPreparedReport(path, loaded, &error)) {
        ShowInfo(MsgBoxCaption,
                 FormatText(Text("OpenError", "报表文件“ %s ”无法打开：%s"), {QDir::toNativeSeparators(path), error}), 2);
        return false;
    }
    Prepared = std::move(loaded);
    // The notice was about the report the window was opened with, not about this one.
    L_Notice->setVisible(false);
    ShowReport();
    return true;
}

// Nothing but the message appears when the report cannot be opened. Otherwise the window takes
// over the prepared pages and the call returns once it is closed.
void ShowBuiltinReport(BuiltinReport report, TDM &dm, const QDate &from, const QDate &to, QWidget *parent)
{
    TReportOpening opening = OpenBuiltinReport(report, dm, from, to);
    if (opening.Result != TReportOpening::Outcome::Ready) {
        ShowInfo(MsgBoxCaption, opening.Error, 2);
        return;
    }
    TFrmReportPreview preview(std::move(opening.Prepared), opening.Caption, opening.Notice, parent);
    preview.exec();
}
