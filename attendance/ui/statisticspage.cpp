/*
 * Runs the attendance analysis through TStatisticsTab and shows its four result tables on four
 * sheets, with commands that correct, filter, print and export them. The constructor creates the
 * models first, because the sheets attach their grids to them; the ribbon editors are bound later,
 * on first use. Check and Select both pass through compute and afterCompute, which rebuild the
 * totals columns, filter, refresh and update the buttons. Corrections go to m_tab by row key,
 * after which the filters are applied again and the affected models refreshed. The sheet index,
 * the model index and the AnalysisView value are one and the same number.
 */
#include "attendance/ui/statisticspage.h"

#include "attendance/engine.h"
#include "attendance/records/recordquery.h"
#include "attendance/statistics/analysisoutput.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "attendance/ui/reportmenu.h"
#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/operatorrights.h"
#include "core/settings.h"
#include "core/languagechange.h"
#include "core/ui/TFrmSelColumns.h"
#include "core/ui/gridview.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "platform/inifile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Captions are looked up by object name, so CheckBox8 reads the key CheckBox8.Caption in the main
// window's section. The built-in text is UTF-8 and goes along as the default.
QString StatisticsCaption(const QString &name, const char *builtIn)
{
    return TranslateText(MainSection, name + QStringLiteral(".Caption"), QString::fromUtf8(builtIn));
}

QString StatisticsText(const char *key, const char *text)
{
    return TranslateText(QStringLiteral("Resource"), QString::fromLatin1(key), QString::fromUtf8(text));
}

// The captions of the check boxes and buttons the page builds, by object name.
struct NamedCaption
{
    const char *name;
    const char *caption;
};

const NamedCaption RecordBoxes[] = {{"CheckBox8", "上班记录"},
                                    {"CheckBox9", "下班记录"},
                                    {"CheckBox10", "其他状态记录"},
                                    {"CheckBox11", "正常记录"},
                                    {"CheckBox12", "异常记录"}};
const NamedCaption SlotBoxes[] = {{"CheckBox13", "正常记录"},   {"CheckBox14", "迟到记录"},  {"CheckBox15", "早退记录"},
                                  {"CheckBox16", "加班记录"},   {"CheckBox17", "旷工记录"},  {"CheckBox18", "请假记录"},
                                  {"CheckBox19", "未签到记录"}, {"CheckBox20", "未签退记录"}};
const NamedCaption SheetCaptions[] = {
    {"TabSheet1", "考勤记录分析"}, {"TabSheet2", "排班记录分析"}, {"TabSheet3", "外出/请假分析"}, {"TabSheet4", "考勤统计结果"}};
// The buttons every page has: the column chooser, all columns, the export and the print preview.
struct ViewButtons
{
    const char *chooser, *showAll, *exportButton, *print;
};
// Indexed by the AnalysisView value, so the rows must stay in the order of the sheets.
// updateCommands finds the export and print buttons again through these same names.
const ViewButtons SheetButtons[AnalysisViewCount] = {{"Button17", "Button18", "Button19", "Button20"},
                                                     {"Button23", "Button24", "Button29", "Button41"},
                                                     {"Button42", "Button43", "Button44", "Button45"},
                                                     {"Button46", "Button47", "Button48", "Button49"}};

// Lets the short lambdas below deduce std::optional<TColor> as their return type, the same type as
// the ones that can also return nullopt.
std::optional<TColor> Colour(TColor c)
{
    return c;
}

} // namespace

TStatisticsPage::TStatisticsPage(const TPageContext &context, QWidget *parent)
    : TTabPage(context, parent), m_tab(*context.dm, *context.op)
{
    setObjectName(QStringLiteral("StatisticsPage"));
    TDM &dm = *context.dm;
    // The order fixes which table each view shows: index 0 is the records, 1 the slots, 2 the
    // absences and 3 the totals. The models keep pointers to tables owned by the data module.
    TDataSet *tables[] = {&dm.MemRecord2, &dm.MemUClass, &dm.MemAbnor, &dm.MemStat};
    for (int v = 0; v < AnalysisViewCount; ++v) {
        m_models[size_t(v)] = std::make_unique<TGridModel>(tables[v]);
        // The selected keys of a grid are Lsh values, and the correcting commands hand these to
        // m_tab to name the rows.
        m_models[size_t(v)]->setKeyField(QStringLiteral("Lsh"));
        m_models[size_t(v)]->setLayoutKey(AnalysisLayoutKey(AnalysisView(v)));
    }
    const TAttendanceTexts texts = TAttendanceTexts::FromLanguage();
    // Entry 0 is left empty on purpose of the loops: the colour lookup for Errorshow also starts
    // at 1, so an index here is an index into its colour table.
    for (size_t i = 1; i < m_errorTexts.size(); ++i)
        m_errorTexts[i] = texts.RecordErrorType[i];
    // The totals grid gets no columns yet, because part of them depends on the fields a run
    // produces; afterCompute builds them. The other three must have theirs before loadGridViews(0)
    // applies the saved layouts.
    for (AnalysisView view : {AnalysisView::Records, AnalysisView::Slots, AnalysisView::Absences})
        addColumns(view);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    m_pages->setDocumentMode(true);
    // The sheets are added in AnalysisView order, since currentView turns the tab index straight
    // into a view. Changing the order here would make print and export act on another table than
    // the one on screen.
    m_pages->addTab(buildRecordSheet(), QString());
    m_pages->addTab(buildSlotSheet(), QString());
    m_pages->addTab(buildPlainSheet(AnalysisView::Absences), QString());
    m_pages->addTab(buildPlainSheet(AnalysisView::Totals), QString());
    for (int i = 0; i < 4; ++i) {
        m_pages->widget(i)->setObjectName(QString::fromLatin1(SheetCaptions[i].name));
        m_pages->setTabText(i, StatisticsCaption(QString::fromLatin1(SheetCaptions[i].name), SheetCaptions[i].caption));
    }
    layout->addWidget(m_pages);

    // The monthly reports' commands; the report menu shows them.
    const char *monthly[] = {"R_DayReport", "R_DayReport2", "R_HourReport"};
    // These actions carry only a name. TReportMenu finds them by it, connects them and gives them
    // their captions, so they must exist and be named before the menu is constructed.
    for (size_t i = 0; i < m_monthlyReports.size(); ++i) {
        m_monthlyReports[i] = new QAction(this);
        m_monthlyReports[i]->setObjectName(QString::fromLatin1(monthly[i]));
    }
    // R_CurrentReport: the list of the page shown; the report menu shows it.
    m_currentReport = new QAction(this);
    m_currentReport->setObjectName(QStringLiteral("R_CurrentReport"));
    m_currentReport->setText(StatisticsCaption(m_currentReport->objectName(), "当前数据报表"));
    connect(m_currentReport, &QAction::triggered, this, [this] { printCurrent(); });
    m_reportMenu = new TReportMenu(
        *context.dm, *context.op,
        [this] {
            // The menu can ask for the period before the page was ever shown, and the date editors
            // are null until they are bound.
            bindEditors();
            return std::pair{m_ed.from->date(), m_ed.to->date()};
        },
        m_monthlyReports, this);
    m_reportMenu->insertAction(m_reportMenu->R_Customreports, m_currentReport);
    // Zero stands for the three grids with fixed columns; the totals layout waits for the first
    // run.
    loadGridViews(0);
    for (auto &model : m_models)
        model->translateCaptions(MainSection);
    // The editors are not bound at this point, so their null pointers are passed over and only the
    // page's own buttons and report actions are set. bindEditors calls this again for the ribbon
    // items.
    updateCommands();
}

void TStatisticsPage::addColumns(AnalysisView view)
{
    std::vector<TGridColumn> columns;
    for (const TAnalysisColumn &def : AnalysisColumns(view)) {
        TGridColumn column(QString::fromLatin1(def.name), QString::fromUtf8(def.caption), QString::fromLatin1(def.field));
        // A copy for the lambdas, which outlive this loop pass; the column itself is moved into
        // the vector at the end.
        const QString field = column.field;
        const auto yellow = [](const TGridRow &) { return Colour(clYellow); };
        const auto aqua = [](const TGridRow &) { return Colour(clAqua); };
        // The leave classes' colours were read once for the run, not for each painted cell.
        const auto leaveColour = [this, field](const TGridRow &row) {
            // The cell's own text is the key, so a text that names no leave class comes out white.
            return Colour(m_tab.LeaveColours().value(row.text(field), clWhite));
        };
        if (view == AnalysisView::Records && field == QLatin1String("Disposeplan")) {
            column.colour = [field](const TGridRow &row) -> std::optional<TColor> {
                if (row.text(field).isEmpty())
                    return std::nullopt;
                return clSilver;
            };
        } else if (view == AnalysisView::Records && field == QLatin1String("Errorshow")) {
            // The cell's text is compared with the error texts and the matching index picks the
            // colour: a cell equal to m_errorTexts[2] becomes clRed. Empty cells and unmatched
            // texts return no colour. The colour table needs an entry for every index of
            // m_errorTexts, and its first one is never reached.
            column.colour = [this, field](const TGridRow &row) -> std::optional<TColor> {
                static const TColor colours[] = {clWhite, clAqua, clRed, clLime, clInfoBk, clYellow};
                const QString text = row.text(field);
                if (text.isEmpty())
                    return std::nullopt;
                for (size_t i = 1; i < m_errorTexts.size(); ++i)
                    if (text == m_errorTexts[i])
                        return colours[i];
                return std::nullopt;
            };
        } else if (view == AnalysisView::Slots) {
            if (field == QLatin1String("Timename") || field == QLatin1String("Ontime2") || field == QLatin1String("Offtime2")
                || field == QLatin1String("ShiftTime"))
                column.colour = yellow;
            else if (field == QLatin1String("Aontime2") || field == QLatin1String("AOfftime2"))
                column.colour = aqua;
            else if (field == QLatin1String("Memo"))
                column.colour = leaveColour;
        } else if (view == AnalysisView::Absences && field == QLatin1String("Abnorshow")) {
            column.colour = leaveColour;
        }
        column.width =
            field == QLatin1String("Checktime") || field == QLatin1String("Begintime") || field == QLatin1String("Endtime") ? 140
                                                                                                                            : 90;
        columns.push_back(std::move(column));
    }
    m_models[size_t(view)]->setColumns(std::move(columns));
}

// The totals grid's columns follow the fields of the run: the fixed ones with their units, then one per
// leave class, time slot, work code and named state.
void TStatisticsPage::buildTotalsColumns()
{
    // An item number selects the rule whose unit is shown behind the caption. Actual shares the
    // rule of Normal, and the three overtime levels share that of Overtime.
    const auto unit = [](int item) { return StatItemUnitText(StatRules[size_t(item)]); };
    const QString times = StatisticsText("Times", "次");
    const QString hours = StatisticsText("Hour", "小时");
    const QString levels[] = {StatisticsText("OTLevel1", "Overtime1"), StatisticsText("OTLevel2", "Overtime2"),
                              StatisticsText("OTLevel3", "Overtime3")};
    struct Fixed
    {
        const char *field;
        QString suffix;
        int level = 0; // 1 to 3: an overtime level, named by its own text
    };
    const std::vector<Fixed> fixed = {{"Udept", {}},
                                      {"Ucode", {}},
                                      {"Uid", {}},
                                      {"Uname", {}},
                                      {"Normal", unit(ItemNormal)},
                                      {"Actual", unit(ItemNormal)},
                                      {"Latetime", unit(ItemLate)},
                                      {"Earlytime", unit(ItemEarly)},
                                      {"Absenttime", unit(ItemAbsent)},
                                      {"Overtime", unit(ItemOvertime)},
                                      {"Overtime1", unit(ItemOvertime), 1},
                                      {"Overtime2", unit(ItemOvertime), 2},
                                      {"Overtime3", unit(ItemOvertime), 3},
                                      {"Freeovertime", unit(ItemFreeOT)},
                                      {"Noin", times},
                                      {"Noout", times},
                                      {"Awaytime", unit(ItemOut)},
                                      {"Busyleave", unit(ItemBLeave)},
                                      {"Leave", unit(ItemLeave)},
                                      {"Worktime", hours},
                                      {"UWorktime", hours},
                                      {"Attrate", {}}};
    std::vector<TGridColumn> columns;
    // Columns are numbered from 1 in the order they are added, and the number is part of the key
    // in the language file. Udept is Column1, Normal is Column5, and the first run-dependent
    // column is Column23 after the 22 fixed ones. Inserting or moving a fixed field therefore
    // shifts the captions of all that follow.
    int k = 1;
    // levelCaption: the overtime levels are named by their own texts, not by the column's key.
    const auto add = [&](const QString &field, const QString &builtIn, const QString &suffix, const QString &levelCaption = {}) {
        // The number is taken even when the caption comes from levelCaption: Overtime1 to
        // Overtime3 use up 11 to 13, so Freeovertime is Column14.
        const QString name = QStringLiteral("cxGridDBTableView4Column%1").arg(k++);
        QString caption =
            levelCaption.isEmpty() ? TranslateText(MainSection, name + QStringLiteral(".Caption"), builtIn) : levelCaption;
        // The unit is added after translation, so language entries hold the bare caption. A unit
        // "h" would turn "Late" into "Late [h]".
        if (!suffix.isEmpty())
            caption += QStringLiteral(" [%1]").arg(suffix);
        TGridColumn column(name, caption, field);
        column.width = 120;
        columns.push_back(std::move(column));
    };
    for (const Fixed &f : fixed) {
        const QString field = QString::fromLatin1(f.field);
        add(field, field, f.suffix, f.level > 0 ? levels[f.level - 1] : QString());
    }
    // These come from the last run's table and follow the fixed fields in its order. The name
    // found in the run serves as the built-in caption, and no unit is added.
    for (const TStatColumn &c : m_tab.Tables().MemStat.Columns)
        add(c.FieldName, c.Name, {});
    // Only the four leading columns, which identify the employee, differ from the general width of
    // 120.
    const int widths[] = {100, 80, 70, 100};
    for (size_t i = 0; i < 4 && i < columns.size(); ++i)
        columns[i].width = widths[i];
    model(AnalysisView::Totals).setColumns(std::move(columns));
}

TGridView *TStatisticsPage::addGrid(AnalysisView view, QWidget *sheet)
{
    // The sheet owns the grid, while the page owns the model, so the model is handed over as a
    // plain pointer.
    auto *grid = new TGridView(sheet);
    grid->setObjectName(AnalysisViewName(view));
    grid->setGridModel(m_models[size_t(view)].get());
    m_grids[size_t(view)] = grid;
    return grid;
}

QWidget *TStatisticsPage::buildRecordSheet()
{
    auto *sheet = new QWidget;
    auto *panel = new QHBoxLayout;
    // The index of a box is also its RecordBox value, so RecordBoxes must stay in that order. The
    // signal is clicked and not toggled because recordBoxClicked calls setChecked on these boxes;
    // toggled would call it again from within itself.
    for (size_t i = 0; i < m_recordBoxes.size(); ++i) {
        m_recordBoxes[i] = addFilterBox(sheet, panel, RecordBoxes[i].name, RecordBoxes[i].caption);
        connect(m_recordBoxes[i], &QCheckBox::clicked, this, [this, i] { recordBoxClicked(RecordBox(i)); });
        if (i == 2)
            panel->addSpacing(12);
    }
    panel->addSpacing(12);
    connect(addPanelButton(sheet, panel, "Button13", "修改考勤状态为"), &QPushButton::clicked, this, [this] { openStateMenu(); });
    connect(addPanelButton(sheet, panel, "Button14", "删除选择的记录"), &QPushButton::clicked, this,
            [this] { markSelected(DisposalDelete); });
    connect(addPanelButton(sheet, panel, "Button15", "取消本记录的处理"), &QPushButton::clicked, this,
            [this] { markSelected(DisposalClear); });
    connect(addPanelButton(sheet, panel, "Button16", "执行处理方法"), &QPushButton::clicked, this, [this] { applySelected(); });
    finishSheet(AnalysisView::Records, sheet, panel);

    m_stateMenu = new QMenu(this);
    m_stateMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // An item's index is the action number that markSelected passes on: N1 sends 0 and N2 sends 1.
    // The texts stay empty here, as openStateMenu sets them each time it opens the menu.
    for (size_t n = 0; n < m_stateItems.size(); ++n) {
        m_stateItems[n] = m_stateMenu->addAction(QString());
        m_stateItems[n]->setObjectName(QStringLiteral("N%1").arg(n + 1));
        connect(m_stateItems[n], &QAction::triggered, this, [this, n] { markSelected(int(n)); });
    }
    return sheet;
}

QWidget *TStatisticsPage::buildSlotSheet()
{
    auto *sheet = new QWidget;
    auto *panel = new QHBoxLayout;
    for (size_t i = 0; i < m_slotBoxes.size(); ++i) {
        m_slotBoxes[i] = addFilterBox(sheet, panel, SlotBoxes[i].name, SlotBoxes[i].caption);
        // These boxes do not influence each other, so a click only filters again and redraws.
        connect(m_slotBoxes[i], &QCheckBox::clicked, this, [this] {
            applyFilters();
            refreshGrids();
        });
    }
    panel->addSpacing(12);
    connect(addPanelButton(sheet, panel, "Button21", "修改为正常考勤"), &QPushButton::clicked, this, [this] { setSlotNormal(); });
    finishSheet(AnalysisView::Slots, sheet, panel);
    // Button21 follows the selection. The model reset is watched as well, because a selection
    // model that is reset drops its selection without emitting selectionChanged, and the button
    // would keep its old state.
    TGridModel &slotRows = model(AnalysisView::Slots);
    connect(slotRows.selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateSetNormal(); });
    connect(&slotRows, &QAbstractItemModel::modelReset, this, [this] { updateSetNormal(); });
    return sheet;
}

QWidget *TStatisticsPage::buildPlainSheet(AnalysisView view)
{
    auto *sheet = new QWidget;
    // This sheet has no filters or commands of its own, so the row stays empty and finishSheet
    // deletes it.
    auto *panel = new QHBoxLayout;
    finishSheet(view, sheet, panel);
    return sheet;
}

QCheckBox *TStatisticsPage::addFilterBox(QWidget *sheet, QHBoxLayout *panel, const char *name, const char *caption)
{
    // Every filter starts ticked: the pages show all results until a box is cleared.
    auto *box = new QCheckBox(StatisticsCaption(QString::fromLatin1(name), caption), sheet);
    box->setObjectName(QString::fromLatin1(name));
    box->setChecked(true);
    panel->addWidget(box);
    return box;
}

QPushButton *TStatisticsPage::addPanelButton(QWidget *sheet, QHBoxLayout *panel, const char *name, const char *caption)
{
    auto *b = new QPushButton(StatisticsCaption(QString::fromLatin1(name), caption), sheet);
    b->setObjectName(QString::fromLatin1(name));
    // Registered by name so that updateCommands and updateSetNormal can find the button later;
    // names must therefore be unique over all four sheets, or the later button replaces the
    // earlier one.
    m_buttons.insert(b->objectName(), b);
    panel->addWidget(b);
    return b;
}

void TStatisticsPage::finishSheet(AnalysisView view, QWidget *sheet, QHBoxLayout *panel)
{
    // The grid's own buttons have a row of their own below the sheet's filters and commands: in one
    // row the English captions need more than a screen of 1366 pixels and were cut short.
    auto *layout = new QVBoxLayout(sheet);
    // Once added, the row belongs to the sheet's layout. An empty row is never added, so it has no
    // owner and must be deleted here; callers must not use the panel after this call.
    if (panel->count() > 0) {
        panel->addStretch(1);
        layout->addLayout(panel);
    } else {
        delete panel;
    }
    auto *gridButtons = new QHBoxLayout;
    const ViewButtons &names = SheetButtons[size_t(view)];
    // Export and print ask for the current view instead of capturing this one, which comes to the
    // same, since a button can only be clicked on the sheet that is showing. The chooser covers
    // all four grids.
    connect(addPanelButton(sheet, gridButtons, names.chooser, "数据列"), &QPushButton::clicked, this,
            [this] { chooseColumns(); });
    connect(addPanelButton(sheet, gridButtons, names.showAll, "显示全部数据列"), &QPushButton::clicked, this,
            [this, view] { showAllColumns(view); });
    connect(addPanelButton(sheet, gridButtons, names.exportButton, "导出记录"), &QPushButton::clicked, this,
            [this] { exportCurrent(); });
    connect(addPanelButton(sheet, gridButtons, names.print, "打印预览"), &QPushButton::clicked, this, [this] { printCurrent(); });
    gridButtons->addStretch(1);
    layout->addLayout(gridButtons);
    layout->addWidget(addGrid(view, sheet));
}

QPushButton *TStatisticsPage::commandButton(const QString &name) const
{
    // An unknown name gives a null pointer, which the callers test for.
    return m_buttons.value(name);
}

QHash<QString, std::function<void()>> TStatisticsPage::ribbonHandlers()
{
    return {
        {QStringLiteral("S_Check"), [this] { check(); }},
        {QStringLiteral("S_Select"), [this] { select(); }},
        {QStringLiteral("S_SaveResult"), [this] { saveResult(); }},
        {QStringLiteral("S_ExportData"), [this] { exportCurrent(); }},
        {QStringLiteral("S_Report"),
         [this] {
             // Binding comes first because it finds the report button. With no such button, as
             // with the page's own bar, the menu opens at the page's lower left corner.
             bindEditors();
             QWidget *button = m_ed.report ? static_cast<QWidget *>(m_ed.report) : this;
             m_reportMenu->popup(button->mapToGlobal(QPoint(0, button->height())));
         }},
    };
}

void TStatisticsPage::pageShown()
{
    bindEditors();
}

void TStatisticsPage::retranslate()
{
    const TAttendanceTexts texts = TAttendanceTexts::FromLanguage();
    m_reportMenu->Retranslate();
    m_currentReport->setText(StatisticsCaption(m_currentReport->objectName(), "当前数据报表"));
    // The colour lambdas read these texts through the page at each call, so the columns need not
    // be built again for them.
    for (size_t i = 1; i < m_errorTexts.size(); ++i)
        m_errorTexts[i] = texts.RecordErrorType[i];
    // The totals grid is left out because its captions also hold units and names from the run,
    // which translateCaptions is not given; it is rebuilt below instead.
    for (int v = 0; v < 3; ++v)
        m_models[size_t(v)]->translateCaptions(MainSection);
    // Before the first run there is neither a run-dependent nor a fixed totals column, and a
    // language change should not make the grid appear filled.
    if (!m_tab.Tables().MemStat.Columns.empty() || model(AnalysisView::Totals).columnCount() > 0)
        buildTotalsColumns();
    // Only entry 0 is a translated text; the others are employees. Changing it in place keeps the
    // list and the chosen employee.
    if (m_bound && m_ed.user->count() > 0)
        m_ed.user->setItemText(0, SelAllText);
}

const TStatisticsEditors &TStatisticsPage::editors()
{
    bindEditors();
    return m_ed;
}

void TStatisticsPage::bindEditors()
{
    if (m_bound)
        return;
    // Set before the work is done, because fillEmployees returns at once on an unbound page and is
    // called further down.
    m_bound = true;
    // Without a parent widget the name is looked up in the window's ribbon, otherwise below that
    // widget. An item of another type than expected fails the cast and counts as missing.
    const auto item = [this]<typename T>(T **to, const char *name, QWidget *in) {
        QWidget *w = in ? in->findChild<QWidget *>(QString::fromLatin1(name)) : frame().ribbonItem(QString::fromLatin1(name));
        *to = qobject_cast<T *>(w);
        return *to != nullptr;
    };
    // The operator &= does not stop at the first failure, so every editor is looked up. S_Report
    // and S_ExportData are optional: they are stored when found but do not affect the result.
    const auto find = [&](QWidget *in) {
        bool all = item(&m_ed.from, "E_From2", in);
        all &= item(&m_ed.to, "E_To2", in);
        all &= item(&m_ed.dept, "E_Dept2", in);
        all &= item(&m_ed.user, "E_User2", in);
        all &= item(&m_ed.check, "S_Check", in);
        all &= item(&m_ed.select, "S_Select", in);
        all &= item(&m_ed.save, "S_SaveResult", in);
        item(&m_ed.report, "S_Report", in);
        item(&m_ed.exportData, "S_ExportData", in);
        return all;
    };
    // One missing editor is enough to fall back to the page's own bar. m_ed is emptied first so
    // that ribbon items already found do not mix with the bar's editors; the two optional buttons
    // end up null. The bar's three buttons are connected here, whereas the ribbon's arrive through
    // ribbonHandlers.
    if (!find(nullptr)) {
        QWidget *bar = buildEditorBar();
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, bar);
        m_ed = {};
        find(bar);
        connect(m_ed.check, &QAbstractButton::clicked, this, [this] { check(); });
        connect(m_ed.select, &QAbstractButton::clicked, this, [this] { select(); });
        connect(m_ed.save, &QAbstractButton::clicked, this, [this] { saveResult(); });
    }
    // E_Dept2Change.
    connect(m_ed.dept, &QTreeWidget::currentItemChanged, this, [this] { fillEmployees(); });
    // Both signals are needed: one reports a move to another department, the other a change in an
    // item itself, such as its tick.
    connect(m_ed.dept, &QTreeWidget::itemChanged, this, [this] { fillEmployees(); });
    // A list that already has entries is kept, along with its selection.
    if (m_ed.user->count() == 0)
        fillEmployees();
    updateCommands();
}

QWidget *TStatisticsPage::buildEditorBar()
{
    // The object names given here are the ones bindEditors searches for, and it uses the results
    // without testing them again. A renamed editor would leave a null pointer behind.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("StatisticsEditorBar"));
    auto *grid = new QHBoxLayout(bar);
    grid->setContentsMargins(6, 4, 6, 4);
    const auto label = [&](const char *editor, const char *caption) {
        // The label carries no name of its own: it shows its editor's caption.
        grid->addWidget(new QLabel(StatisticsCaption(QString::fromLatin1(editor), caption), bar));
    };
    auto *from = new QDateEdit(QDate::currentDate(), bar);
    auto *to = new QDateEdit(QDate::currentDate(), bar);
    from->setObjectName(QStringLiteral("E_From2"));
    to->setObjectName(QStringLiteral("E_To2"));
    for (QDateEdit *date : {from, to}) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
    }
    // The period starts at the first of the current month and ends today: opened on 17 May, it
    // runs from 1 May to 17 May.
    from->setDate(QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
    label("E_From2", "从");
    grid->addWidget(from);
    label("E_To2", "到");
    grid->addWidget(to);
    const TDeptPicker picker = MakeDeptPicker(bar, QStringLiteral("E_Dept2"), LoginUser.Name);
    picker.button->setMinimumWidth(140);
    label("E_Dept2", "部门");
    grid->addWidget(picker.button);
    auto *user = new QComboBox(bar);
    user->setObjectName(QStringLiteral("E_User2"));
    user->setMinimumWidth(160);
    label("E_User2", "人员");
    grid->addWidget(user);
    for (const NamedCaption &b :
         {NamedCaption{"S_Check", "考勤计算"}, NamedCaption{"S_Select", "查询结果"}, NamedCaption{"S_SaveResult", "保存结果"}}) {
        auto *button = new QPushButton(StatisticsCaption(QString::fromLatin1(b.name), b.caption), bar);
        button->setObjectName(QString::fromLatin1(b.name));
        grid->addWidget(button);
    }
    grid->addStretch(1);
    return bar;
}

void TStatisticsPage::fillEmployees()
{
    if (!m_bound)
        return;
    // Override cursors are stacked, so each set needs exactly one restore; an early return added
    // in between would leave the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList items = RecordEmployeeItems(*context().dm, DeptPickerIds(m_ed.dept, LoginUser.DeptS));
    m_ed.user->clear();
    // Entry 0 stands for everyone in the chosen departments, and selection() depends on that
    // position. Every refill returns to it, so an employee picked before a department change is no
    // longer selected.
    m_ed.user->addItem(SelAllText);
    m_ed.user->addItems(items);
    m_ed.user->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
}

TEmployeeSelection TStatisticsPage::selection()
{
    TEmployeeSelection chosen;
    // An index above 0 is a single employee, whose id is taken out of the entry's text. Index 0,
    // and -1 for an empty list, take the departments instead, so the two kinds of selection are
    // never combined.
    if (m_ed.user->currentIndex() > 0)
        chosen.userid = UserIdOfEmployeeItem(m_ed.user->currentText());
    else
        chosen = TEmployeeSelection::FromDeptText(DeptPickerIds(m_ed.dept, LoginUser.DeptS));
    return chosen;
}

StatisticsResult TStatisticsPage::check()
{
    return compute(&TStatisticsTab::Check);
}

StatisticsResult TStatisticsPage::select()
{
    return compute(&TStatisticsTab::Select);
}

StatisticsResult TStatisticsPage::compute(ComputeCommand command)
{
    bindEditors();
    // The flag is shared with saveResult, so a click handled while either is at work starts
    // nothing and returns NothingToDo.
    if (m_running)
        return StatisticsResult::NothingToDo;
    m_running = true;
    m_pages->setCurrentIndex(0);
    // The command is a pointer to Check or Select, which take the same arguments; all that differs
    // between the two buttons is this one call.
    const StatisticsResult result = (m_tab.*command)(m_ed.from->date(), m_ed.to->date(), selection(), LoginUser);
    m_running = false;
    afterCompute(result);
    return result;
}

void TStatisticsPage::afterCompute(StatisticsResult result)
{
    // A stopped or failed run is treated like a finished one, since the tables may hold new rows
    // by then. With other results the columns, layout and filters stay as they were.
    const bool computed =
        result == StatisticsResult::Done || result == StatisticsResult::Stopped || result == StatisticsResult::Failed;
    if (computed) {
        // The order matters: the saved totals layout can only be applied to columns that exist,
        // and the filters must be set before the grids are refreshed below.
        buildTotalsColumns();
        loadGridViews(1);
        applyFilters();
    }
    refreshGrids();
    updateCommands();
}

StatisticsResult TStatisticsPage::saveResult()
{
    bindEditors();
    if (m_running)
        return StatisticsResult::NothingToDo;
    m_running = true;
    const StatisticsResult result = m_tab.SaveResult(LoginUser);
    m_running = false;
    // Saving brings no new fields, so the columns and filters are left alone and only the rows and
    // buttons are brought up to date.
    refreshGrids();
    updateCommands();
    return result;
}

void TStatisticsPage::recordBoxClicked(RecordBox box)
{
    // The five ticks are listed in the order of the members of TRecordViewBoxes.
    // KeepRecordBoxesTicked may change the set in view of the box just clicked, and the outcome is
    // written back to the boxes before filtering.
    TRecordViewBoxes boxes{m_recordBoxes[0]->isChecked(), m_recordBoxes[1]->isChecked(), m_recordBoxes[2]->isChecked(),
                           m_recordBoxes[3]->isChecked(), m_recordBoxes[4]->isChecked()};
    KeepRecordBoxesTicked(boxes, box);
    const bool ticks[] = {boxes.inRecords, boxes.outRecords, boxes.otherStates, boxes.normal, boxes.abnormal};
    for (size_t i = 0; i < m_recordBoxes.size(); ++i)
        m_recordBoxes[i]->setChecked(ticks[i]);
    applyFilters();
    refreshGrids();
}

void TStatisticsPage::applyFilters()
{
    // The filters act on the tables and not on the models, so callers refresh the models
    // afterwards. Tables that are not open are skipped, which lets this run before any results
    // exist. The absences and totals have no filter.
    TDM &dm = *context().dm;
    const TRecordViewBoxes boxes{m_recordBoxes[0]->isChecked(), m_recordBoxes[1]->isChecked(), m_recordBoxes[2]->isChecked(),
                                 m_recordBoxes[3]->isChecked(), m_recordBoxes[4]->isChecked()};
    if (dm.MemRecord2.isOpen())
        FilterRecordView(dm.MemRecord2, boxes, m_tab.NormalText());
    // A box's index is its place in the filter: CheckBox13 is entry 0 and CheckBox19 is entry 6.
    TSlotViewBoxes slotRows{};
    for (size_t i = 0; i < slotRows.size(); ++i)
        slotRows[i] = m_slotBoxes[i]->isChecked();
    if (dm.MemUClass.isOpen())
        FilterSlotView(dm.MemUClass, slotRows);
}

void TStatisticsPage::refreshGrids()
{
    for (auto &model : m_models)
        model->refresh();
}

void TStatisticsPage::updateCommands()
{
    const bool results = m_tab.HasResults();
    // The export and print buttons wait for the first run.
    for (const ViewButtons &names : SheetButtons)
        for (const char *name : {names.exportButton, names.print})
            if (QPushButton *b = commandButton(QString::fromLatin1(name)))
                b->setEnabled(results);
    // Null before binding, and the last two also when the page uses its own bar.
    for (QAbstractButton *b : {m_ed.save, m_ed.report, m_ed.exportData})
        if (b)
            b->setEnabled(results);
    // The monthly reports also need a run that m_tab does not count as a long period; the other
    // reports do not depend on this.
    for (QAction *report : m_monthlyReports)
        report->setEnabled(results && !m_tab.IsLongPeriod());
    m_currentReport->setEnabled(results);
    updateSetNormal();
}

void TStatisticsPage::updateSetNormal()
{
    TGridModel &slotRows = model(AnalysisView::Slots);
    const QVariantList keys = slotRows.selectedKeys();
    // The slot is looked up only for a single selected row. Testing the count first also keeps
    // first() from being called on an empty list.
    const TUClassRow *slot = keys.size() == 1 ? m_tab.Slot(keys.first().toInt()) : nullptr;
    if (QPushButton *b = commandButton(QStringLiteral("Button21")))
        b->setEnabled(CanSetSlotNormal(int(keys.size()), slot));
}

QList<int> TStatisticsPage::selectedLsh(AnalysisView view) const
{
    QList<int> keys;
    for (const QVariant &key : m_models[size_t(view)]->selectedKeys())
        keys << key.toInt();
    return keys;
}

void TStatisticsPage::openStateMenu()
{
    if (selectedLsh(AnalysisView::Records).isEmpty())
        return;
    // The texts are fetched at each opening, so changed state names show up. A state without a
    // text is hidden, not removed, which keeps every remaining item on its action number: with the
    // third text empty, N4 still sends 3.
    const std::array<QString, 8> texts = StateMenuTexts(StatusTexts);
    for (size_t n = 0; n < texts.size(); ++n) {
        m_stateItems[n]->setText(texts[n]);
        m_stateItems[n]->setVisible(!texts[n].isEmpty());
    }
    m_stateMenu->popup(QCursor::pos());
}

void TStatisticsPage::markSelected(int action)
{
    // The action is a state number from the menu or one of DisposalDelete and DisposalClear. An
    // empty selection is passed on as well, and only Done leads to a redraw. Filtering comes
    // before the refresh because a mark may alter what the filter tests.
    if (m_tab.MarkRecords(selectedLsh(AnalysisView::Records), action, LoginUser) != StatisticsResult::Done)
        return;
    applyFilters();
    model(AnalysisView::Records).refresh();
}

void TStatisticsPage::applySelected()
{
    const StatisticsResult result = m_tab.ApplyDisposals(selectedLsh(AnalysisView::Records), LoginUser);
    // A failure still redraws, as some of the rows may have been dealt with by then.
    if (result != StatisticsResult::Done && result != StatisticsResult::Failed)
        return;
    // The selection is dropped before the refresh, so that no keys of rows that may be gone stay
    // selected.
    model(AnalysisView::Records).clearSelection();
    applyFilters();
    model(AnalysisView::Records).refresh();
}

void TStatisticsPage::setSlotNormal()
{
    const QList<int> keys = selectedLsh(AnalysisView::Slots);
    // The button is enabled for one row only, but the selection is checked again so that first()
    // has an entry to return.
    if (keys.size() != 1)
        return;
    if (m_tab.SetSlotNormal(keys.first(), LoginUser) != StatisticsResult::Done)
        return;
    applyFilters();
    // The totals are redrawn too, since a slot set to normal can count differently in them. The
    // absences and records are not touched.
    model(AnalysisView::Slots).refresh();
    model(AnalysisView::Totals).refresh();
    // The same row may still be selected, in which case no selection signal comes, although the
    // slot's changed state can decide whether the button stays enabled.
    updateSetNormal();
}

AnalysisView TStatisticsPage::currentView() const
{
    // A tab widget without a current page reports -1, which becomes 0, so the result can always be
    // used as an index.
    return AnalysisView(std::clamp(m_pages->currentIndex(), 0, AnalysisViewCount - 1));
}

void TStatisticsPage::printCurrent()
{
    const AnalysisView view = currentView();
    TReportOpening list = OpenAnalysisList(view, model(view));
    // Any outcome but Ready ends in a message with the error text, and Prepared is then left
    // unused. Otherwise it is moved into the preview, so the list must not be opened a second time
    // from this object.
    if (list.Result != TReportOpening::Outcome::Ready) {
        context().op->Inform(MsgBoxCaption, list.Error, InfoPicture::Failure);
        return;
    }
    TFrmReportPreview preview(std::move(list.Prepared), list.Caption, {}, this);
    preview.exec();
}

StatisticsResult TStatisticsPage::exportCurrent()
{
    const AnalysisView view = currentView();
    return ExportAnalysisPage(view, model(view), *context().op);
}

void TStatisticsPage::showAllColumns(AnalysisView view)
{
    model(view).showAllColumns();
}

void TStatisticsPage::chooseColumns()
{
    // The grids are passed in the order of the tabs in m_pages. The callback writes the layouts of
    // all four models, each under the key set in the constructor, and opens the settings file only
    // when it is called.
    TFrmSelColumns chooser(
        m_pages, {m_grids[0], m_grids[1], m_grids[2], m_grids[3]},
        [this] {
            IniFile ini = AttIni();
            SaveGridViews({m_models[0].get(), m_models[1].get(), m_models[2].get(), m_models[3].get()}, ini);
        },
        this);
    chooser.exec();
}

void TStatisticsPage::loadGridViews(int which)
{
    const IniFile ini = AttIni();
    // The two groups are separate because their columns appear at different times: 0 is used once
    // in the constructor, 1 after each run that rebuilds the totals. Other values load nothing.
    if (which == 0) {
        for (int v = 0; v < 3; ++v)
            m_models[size_t(v)]->loadLayout(ini);
    } else if (which == 1) {
        model(AnalysisView::Totals).loadLayout(ini);
    }
}

TTabPage *CreateStatisticsPage(const TPageContext &context)
{
    return new TStatisticsPage(context);
}
