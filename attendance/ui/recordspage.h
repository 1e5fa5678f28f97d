#pragma once
// The work areas of the record files: the records tab (the record query, its grid, the export of the
// listed records and the deletion of invalid ones) and the data page "导出考勤记录" (the exchange
// file) with the "导入记录" command of the data tab. The commands themselves are the headless
// RecordsTab, RunExchangeExport and RunRecordImport; these pages only read their controls and show
// what came back.
//
// The records tab's filter and export options are editors of the ribbon (E_From ... E_ULength) with
// S_Search, S_Export and S_ClearInvalid beside them. The page takes them from its window by name when
// it is first shown; a page without them there (on its own, or in a window that has not built them)
// builds a bar of the same editors above its grid.
#include "attendance/records/recordexchange.h"
#include "attendance/records/recordstab.h"
#include "core/db/gridmodel.h"
#include "core/ui/tabpage.h"

#include <memory>
#include <vector>

class QAbstractButton;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTreeWidget;
class TGridView;

// The records tab's ribbon editors and commands, by their item names.
struct TRecordsEditors
{
    QDateEdit *from = nullptr;               // E_From
    QDateEdit *to = nullptr;                 // E_To
    QTreeWidget *dept = nullptr;             // E_Dept
    QComboBox *user = nullptr;               // E_User
    QComboBox *recordFlag = nullptr;         // E_RecordFlag
    QLineEdit *deviceNumbers = nullptr;      // E_deviceno
    QComboBox *fields = nullptr;             // E_Field, one checkable item per export field
    QComboBox *format = nullptr;             // E_Format
    QComboBox *dateTimeFormat = nullptr;     // E_DTFormat
    QComboBox *separator = nullptr;          // E_Space
    QLineEdit *separatorLength = nullptr;    // E_SLength
    QLineEdit *userIdLength = nullptr;       // E_ULength
    QAbstractButton *search = nullptr;       // S_Search
    QAbstractButton *exportButton = nullptr; // S_Export
    QAbstractButton *clearInvalid = nullptr; // S_ClearInvalid

    // The editors under root by name; false when one is missing.
    bool find(QWidget *root);
};

class TRecordsPage : public TTabPage
{
public:
    explicit TRecordsPage(const TPageContext &context, QWidget *parent = nullptr);

    QHash<QString, std::function<void()>> ribbonHandlers() override;
    void pageShown() override;
    void retranslate() override;
    void rightsChanged() override;

    // The commands of the ribbon items.
    RecordCommandResult search();
    RecordCommandResult exportRecords();
    RecordCommandResult clearInvalid();

    // The editors the page works with (its window's, or its own bar's).
    const TRecordsEditors &editors();
    TGridView *grid() const { return m_grid; }
    // The status line under the grid (hidden while it has nothing to say).
    QLabel *status() const { return m_status; }
    TGridModel &model() { return m_model; }
    RecordsTab &tab() { return m_tab; }

private:
    void bindEditors();
    QWidget *buildEditorBar();
    void prepareEditors();
    void fillEmployees();
    void readEditors();
    void showExportOptions();
    void applyColumnVisibility();
    void updateCommands();
    void showStatus();

    TGridModel m_model;
    TGridView *m_grid = nullptr;
    QLabel *m_status = nullptr;
    RecordsTab m_tab;
    TRecordsEditors m_ed;
    bool m_bound = false;
    std::shared_ptr<RecordTexts> m_texts;
    // The captions of the page's own editor bar, when it has one.
    struct BarLabel
    {
        QLabel *label;
        QString editor;
        const char *builtIn;
    };
    std::vector<BarLabel> m_barLabels;
};

// The data page "导出考勤记录": which records the exchange file takes (those never exported, or all
// after a date), its export command and gauge; and the data tab's "导入记录".
class TRecordExchangePage : public TTabPage
{
public:
    explicit TRecordExchangePage(const TPageContext &context, QWidget *parent = nullptr);

    QHash<QString, std::function<void()>> ribbonHandlers() override;

    ExchangeExportResult exportExchangeFile(); // Button10
    RecordImportResult importRecords();        // S_ImportRecord

    QRadioButton *notExported = nullptr;     // RB5
    QRadioButton *afterDate = nullptr;       // RB6
    QDateEdit *date = nullptr;               // E_Date
    QProgressBar *gauge = nullptr;           // Gauge1
    QLabel *written = nullptr;               // Label118
    QAbstractButton *exportButton = nullptr; // Button10
};
