#pragma once
// The statistics tab's work area: the four analysis pages of PageControl1 (records, slots, out/leave,
// totals), each a grid over the data module's result table with its panel of filters and commands, and
// the tab's ribbon commands "统计分析", "查询结果" and "保存结果" around the headless TStatisticsTab. The
// period and employee pickers are the ribbon's (E_From2, E_To2, E_Dept2, E_User2); a page without them in
// its window builds a bar of the same editors above the pages.
#include "attendance/statistics/analysisviews.h"
#include "attendance/statistics/statisticstab.h"
#include "core/db/gridmodel.h"
#include "core/ui/tabpage.h"

#include <array>
#include <memory>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class TGridView;
class TReportMenu;

// The statistics tab's ribbon editors and commands, by item name.
struct TStatisticsEditors
{
    QDateEdit *from = nullptr;             // E_From2
    QDateEdit *to = nullptr;               // E_To2
    QTreeWidget *dept = nullptr;           // E_Dept2
    QComboBox *user = nullptr;             // E_User2
    QAbstractButton *check = nullptr;      // S_Check
    QAbstractButton *select = nullptr;     // S_Select
    QAbstractButton *save = nullptr;       // S_SaveResult
    QAbstractButton *report = nullptr;     // S_Report (its commands are the reports')
    QAbstractButton *exportData = nullptr; // S_ExportData
};

class TStatisticsPage : public TTabPage
{
public:
    explicit TStatisticsPage(const TPageContext &context, QWidget *parent = nullptr);

    QHash<QString, std::function<void()>> ribbonHandlers() override;
    void pageShown() override;
    void retranslate() override;

    // The ribbon commands.
    StatisticsResult check();
    StatisticsResult select();
    StatisticsResult saveResult();
    // E_Dept2Change: the employee list of the chosen departments.
    void fillEmployees();

    // The page commands.
    void markSelected(int action); // the state menu's items (0 to 7), Button14 (50), Button15 (51)
    void applySelected();          // Button16
    void setSlotNormal();          // Button21
    void showAllColumns(AnalysisView view);
    void chooseColumns(); // Button17, Button23, Button42, Button46
    void openStateMenu(); // Button13
    // The page shown: its list in the preview (R_CurrentReport, Button20, Button41, Button45, Button49)
    // and its workbook (S_ExportData, Button19, Button29, Button44, Button48).
    AnalysisView currentView() const;
    void printCurrent();
    StatisticsResult exportCurrent();
    // LoadGridViews: 0 the three fixed grids, 1 the totals grid.
    void loadGridViews(int which);

    const TStatisticsEditors &editors();
    TStatisticsTab &tab() { return m_tab; }
    TGridModel &model(AnalysisView view) { return *m_models[size_t(view)]; }
    TGridView *grid(AnalysisView view) const { return m_grids[size_t(view)]; }
    QTabWidget *pages() const { return m_pages; }
    QCheckBox *recordBox(RecordBox box) const { return m_recordBoxes[size_t(box)]; }
    QCheckBox *slotBox(int i) const { return m_slotBoxes[size_t(i)]; }
    QPushButton *commandButton(const QString &name) const;
    QMenu *stateMenu() const { return m_stateMenu; }
    // The three monthly report commands, enabled after a run of at most 31 days.
    const std::array<QAction *, 3> &monthlyReports() const { return m_monthlyReports; }
    QAction *currentReport() const { return m_currentReport; }
    // S_Report's menu: design mode, the built-in reports and the custom reports.
    TReportMenu *reportMenu() const { return m_reportMenu; }

private:
    void bindEditors();
    QWidget *buildEditorBar();
    QWidget *buildRecordSheet();
    QWidget *buildSlotSheet();
    QWidget *buildPlainSheet(AnalysisView view);
    QCheckBox *addFilterBox(QWidget *sheet, QHBoxLayout *panel, const char *name, const char *caption);
    QPushButton *addPanelButton(QWidget *sheet, QHBoxLayout *panel, const char *name, const char *caption);
    // The page's own buttons end its panel; its grid goes below.
    void finishSheet(AnalysisView view, QWidget *sheet, QHBoxLayout *panel);
    TGridView *addGrid(AnalysisView view, QWidget *sheet);
    void addColumns(AnalysisView view);
    void buildTotalsColumns();
    void recordBoxClicked(RecordBox box);
    void applyFilters();
    void refreshGrids();
    using ComputeCommand = StatisticsResult (TStatisticsTab::*)(const QDate &, const QDate &, const TEmployeeSelection &,
                                                                const TLoginUser &);
    StatisticsResult compute(ComputeCommand command);
    void afterCompute(StatisticsResult result);
    void updateCommands();
    void updateSetNormal();
    TEmployeeSelection selection();
    QList<int> selectedLsh(AnalysisView view) const;

    TStatisticsTab m_tab;
    std::array<std::unique_ptr<TGridModel>, AnalysisViewCount> m_models;
    std::array<TGridView *, AnalysisViewCount> m_grids{};
    TStatisticsEditors m_ed;
    bool m_bound = false;
    QTabWidget *m_pages = nullptr;
    std::array<QCheckBox *, 5> m_recordBoxes{};
    std::array<QCheckBox *, 8> m_slotBoxes{};
    QHash<QString, QPushButton *> m_buttons;
    QMenu *m_stateMenu = nullptr;
    std::array<QAction *, 8> m_stateItems{};
    std::array<QAction *, 3> m_monthlyReports{};
    QAction *m_currentReport = nullptr;
    TReportMenu *m_reportMenu = nullptr;
    std::array<QString, 6> m_errorTexts; // the verdict texts RecordErrorType1 to 5, at index 1 to 5
    bool m_running = false;
};
