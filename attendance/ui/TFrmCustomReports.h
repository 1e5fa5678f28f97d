#pragma once
// The operator's own report templates: the list of the table customreport with its name and data
// source editors, and the commands add, modify, delete, design and preview. The work is
// TCustomReports'; the dialog wires the controls to it and shows what it answers.
#include "attendance/report/customreports.h"
#include "core/ui/TCaptionDialog.h"

#include <QDate>
#include <memory>

class OperatorInterface;
class QComboBox;
class QLineEdit;
class QPushButton;
class TGridModel;
class TGridView;
class TFrmReportDesigner;

class TFrmCustomReports : public TCaptionDialog
{
    Q_OBJECT
public:
    // from and to: the period of the last statistics run, for the reports' period line.
    TFrmCustomReports(TDM &dm, OperatorInterface &op, const QDate &from, const QDate &to, QWidget *parent = nullptr);
    ~TFrmCustomReports() override;

    TGridView *cxGrid1DBTableView1 = nullptr;
    QLineEdit *E_name = nullptr;
    QComboBox *CB_datasc = nullptr;
    QPushButton *B_add = nullptr, *B_del = nullptr, *B_edit = nullptr, *B_design = nullptr, *B_preview = nullptr;

    TGridModel &Model() { return *m_model; }
    TCustomReports &Reports() { return m_reports; }

    void B_addClick();
    void B_delClick();
    void B_editClick();
    void B_designClick();
    void B_previewClick();
    void SelectionChanged();

    // Runs the designer; a test replaces it to drive the designer's window itself. The function
    // returns true with the designed template when the operator saved.
    std::function<bool(TFrmReportDesigner &designer)> RunDesigner;

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void Refresh();
    int CurrentId() const;
    void Show(const TCustomReportResult &result);

    TDM &m_dm;
    OperatorInterface &m_op;
    QDate m_from, m_to;
    TCustomReports m_reports;
    std::unique_ptr<TGridModel> m_model;
};

// R_CustomreportsClick: the dialog over the main window, modal.
void ShowCustomReports(TDM &dm, OperatorInterface &op, const QDate &from, const QDate &to, QWidget *parent = nullptr);

// Design mode of a built-in report: its template (written to Reports/ first when missing) in the
// designer; saving writes the file.
void DesignBuiltinReport(BuiltinReport report, OperatorInterface &op, QWidget *parent = nullptr);
