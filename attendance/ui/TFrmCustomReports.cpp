/*
 * Shows the stored custom reports in a grid and lets the operator add, modify, delete, design and
 * preview them for the period given by the caller. The button handlers take the report id from the
 * grid, leave the work to m_reports and show the message of its result. After a change Refresh
 * reloads the query first, then the grid model, then the buttons and edit fields. Two free
 * functions at the end run this dialog modally and open the designer for a built-in report, which
 * needs no grid.
 */
#include "attendance/ui/TFrmCustomReports.h"

#include "attendance/report/templateformat.h"
#include "attendance/ui/TFrmReportDesigner.h"
#include "attendance/ui/TFrmReportPreview.h"
#include "core/db/datamodule.h"
#include "core/db/gridmodel.h"
#include "core/language.h"
#include "core/operatorinterface.h"
#include "core/ui/gridview.h"
#include "core/ui/dialogparts.h"
#include "platform/appdir.h"

#include <QCloseEvent>

using namespace dialogparts;

namespace {

const QString CustomReportsSection = QStringLiteral("FrmCustomReports");

} // namespace

TFrmCustomReports::TFrmCustomReports(TDM &dm, OperatorInterface &op, const QDate &from, const QDate &to, QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmCustomReports"), QStringLiteral("Custom Reports"), QSize(700, 460), true, parent),
      m_dm(dm), m_op(op), m_from(from), m_to(to), m_reports(dm, AppDir())
{
    QGridLayout *grid = Body(this);
    QWidget *body = grid->parentWidget();

    m_model = std::make_unique<TGridModel>(&m_dm.QryReport);
    // The grid's keys are report ids; the handlers turn them into the int that m_reports expects.
    m_model->setKeyField(QStringLiteral("reportid"));
    TGridColumn name(QStringLiteral("cxGrid1DBTableView1Column1"), QStringLiteral("Report Name"), QStringLiteral("reportname"));
    name.width = 260;
    m_model->addColumn(name);
    // The template column says whether the row holds a designed template, not its bytes.
    TGridColumn style(QStringLiteral("cxGrid1DBTableView1Column2"), QStringLiteral("Template"), QStringLiteral("reportstyle"));
    style.width = 90;
    style.text = [](const TGridRow &row) {
        return row.value(QStringLiteral("reportstyle")).toByteArray().isEmpty() ? QString::fromUtf8("□") : QString::fromUtf8("■");
    };
    m_model->addColumn(style);
    TGridColumn source(QStringLiteral("cxGrid1DBTableView1Column4"), QStringLiteral("Data Source"), QStringLiteral("reporttype"));
    source.width = 160;
    source.text = [](const TGridRow &row) {
        bool ok = false;
        const int type = row.value(QStringLiteral("reporttype")).toInt(&ok);
        // A type that is no number is shown as the text it holds.
        return ok ? CustomReportSourceName(type) : row.text(QStringLiteral("reporttype"));
    };
    m_model->addColumn(source);

    cxGrid1DBTableView1 = new TGridView(body);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setGridModel(m_model.get());
    grid->addWidget(cxGrid1DBTableView1, 0, 0, 1, 4);
    grid->setRowStretch(0, 1);

    E_name = Edit(body, "E_name", 100);
    CB_datasc = Combo(body, "CB_datasc");
    // Items are added in type order, so the index of CB_datasc is itself the report type that Add
    // and Modify receive.
    for (int type = 0; type < CustomReportSourceCount; ++type)
        CB_datasc->addItem(CustomReportSourceName(type));
    CB_datasc->setCurrentIndex(3); // MemStat
    grid->addWidget(Label(body, "Label1", QStringLiteral("Report Name:")), 1, 0);
    grid->addWidget(E_name, 1, 1);
    grid->addWidget(Label(body, "Label2", QStringLiteral("Data Source:")), 1, 2);
    grid->addWidget(CB_datasc, 1, 3);
    B_add = Button(body, "B_add", QStringLiteral("Add"));
    B_del = Button(body, "B_del", QStringLiteral("Delete"));
    B_edit = Button(body, "B_edit", QStringLiteral("Modify"));
    B_design = Button(body, "B_design", QStringLiteral("Design"));
    B_preview = Button(body, "B_preview", QStringLiteral("Preview"));
    grid->addLayout(ButtonRow({B_add, B_edit, B_del, B_design, B_preview}), 2, 0, 1, 4);

    connect(B_add, &QPushButton::clicked, this, &TFrmCustomReports::B_addClick);
    connect(B_del, &QPushButton::clicked, this, &TFrmCustomReports::B_delClick);
    connect(B_edit, &QPushButton::clicked, this, &TFrmCustomReports::B_editClick);
    connect(B_design, &QPushButton::clicked, this, &TFrmCustomReports::B_designClick);
    connect(B_preview, &QPushButton::clicked, this, &TFrmCustomReports::B_previewClick);
    connect(m_model->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmCustomReports::SelectionChanged);

    // B_designClick runs the designer through this callable. A replacement has to keep the meaning
    // of the result: true saves the design, false drops it.
    RunDesigner = [](TFrmReportDesigner &designer) { return designer.exec() == QDialog::Accepted; };
    // Has to follow the creation of the buttons and edit fields, since Refresh ends in
    // SelectionChanged, which uses them.
    Refresh();
    SelectionChanged();
}

TFrmCustomReports::~TFrmCustomReports()
{
    // The query belongs to the data module and would otherwise stay open after the dialog is gone.
    m_dm.QryReport.close();
}

void TFrmCustomReports::FormShow()
{
    TCaptionDialog::FormShow();
    Refresh();
}

void TFrmCustomReports::closeEvent(QCloseEvent *event)
{
    // Releases the query as soon as the window closes, without waiting for the destructor. Refresh
    // opens it again if it finds it closed.
    m_dm.QryReport.close();
    TCaptionDialog::closeEvent(event);
}

void TFrmCustomReports::Refresh()
{
    if (m_dm.QryReport.isOpen())
        m_dm.QryReport.refresh();
    else
        m_dm.QryReport.open();
    // The model follows the query, so that it is rebuilt from the reloaded rows.
    m_model->refresh();
    // Called directly, so the buttons are right even if the reload raises no selection signal.
    // With one row selected, this also replaces unsaved text in the edit fields by the stored
    // values.
    SelectionChanged();
}

int TFrmCustomReports::CurrentId() const
{
    const QVariantList keys = m_model->selectedKeys();
    // A single selected row wins; with none or several selected the grid's current row counts, and
    // -1 means there is no row at all.
    return keys.size() == 1 ? keys.front().toInt() : (m_model->currentKey().isValid() ? m_model->currentKey().toInt() : -1);
}

void TFrmCustomReports::SelectionChanged()
{
    const bool one = m_model->selectedCount() == 1;
    for (QPushButton *b : {B_del, B_edit, B_design, B_preview})
        b->setEnabled(one);
    // With none or several rows selected the edit fields keep their contents, so a name typed for
    // a new report stays.
    if (!one)
        return;
    TCustomReportRow row;
    if (m_reports.Row(m_model->selectedKeys().front().toInt(), row, nullptr)) {
        E_name->setText(row.Name);
        // A stored type outside the known sources leaves the box without a choice. Index -1 is
        // then what Modify receives unless the operator picks a source.
        CB_datasc->setCurrentIndex(row.Type >= 0 && row.Type < CustomReportSourceCount ? row.Type : -1);
    }
}

void TFrmCustomReports::Show(const TCustomReportResult &result)
{
    // An empty message shows nothing, so an action can succeed silently. Every outcome other than
    // Done gets the failure picture.
    if (!result.Message.isEmpty())
        m_op.Inform(MsgBoxCaption, result.Message,
                    result.Outcome == CustomReportOutcome::Done ? InfoPicture::Information : InfoPicture::Failure);
}

void TFrmCustomReports::B_addClick()
{
    const TCustomReportResult result = m_reports.Add(E_name->text(), CB_datasc->currentIndex());
    Show(result);
    // After a refusal the grid is not reloaded, so the typed name and source remain for another
    // try.
    if (result.Ok())
        Refresh();
}

void TFrmCustomReports::B_editClick()
{
    const int id = CurrentId();
    if (id < 0)
        return;
    // Writes both fields together: changing only the name also stores the source currently chosen
    // in CB_datasc.
    const TCustomReportResult result = m_reports.Modify(id, E_name->text(), CB_datasc->currentIndex());
    Show(result);
    if (result.Ok())
        Refresh();
}

void TFrmCustomReports::B_delClick()
{
    // The ids are collected before the question is asked, so the deletion covers the rows selected
    // at the click.
    QList<int> ids;
    for (const QVariant &key : m_model->selectedKeys())
        ids << key.toInt();
    if (ids.isEmpty())
        return;
    if (!m_op.Confirm(SureBoxCaption, TranslateText(QStringLiteral("Resource"), QStringLiteral("DeleteSelectedRecord"),
                                                    QString::fromUtf8("确定要删除选中的记录吗？"))))
        return;
    Show(m_reports.Delete(ids));
    // Reloads whatever the outcome, unlike Add and Modify, so the grid shows what the table holds
    // after a failed deletion too.
    Refresh();
}

void TFrmCustomReports::B_designClick()
{
    const int id = CurrentId();
    TCustomReportRow row;
    // The stored row is needed for its type; if it cannot be read, the click does nothing.
    if (id < 0 || !m_reports.Row(id, row, nullptr))
        return;
    TReportTemplate report;
    const TCustomReportResult opened = m_reports.OpenForDesign(id, report);
    if (!opened.Ok()) {
        Show(opened);
        return;
    }
    // The designer works with the stored source, not with an unsaved choice in CB_datasc. The
    // lambda keeps its own copy of the type for each layout the designer asks for.
    const int type = row.Type;
    // The template is moved into the designer, so from here on the design is read from
    // designer.Designed(), not from report.
    TFrmReportDesigner designer(
        std::move(report), m_reports.Fields(type),
        [this, type](const TReportTemplate &t, TPreparedReport &out, QString *error) {
            return m_reports.LayOut(t, type, m_from, m_to, out, error);
        },
        m_op, this);
    // Leaving the designer without accepting returns before SaveDesign, and the stored template
    // stays as it was.
    if (!RunDesigner(designer))
        return;
    // Uses the id taken at the start, so the design goes back to the report it was opened from.
    Show(m_reports.SaveDesign(id, designer.Designed()));
    Refresh();
}

void TFrmCustomReports::B_previewClick()
{
    const int id = CurrentId();
    TCustomReportRow row;
    // Here the row supplies only the name for the preview window; Preview is given the id and the
    // period.
    if (id < 0 || !m_reports.Row(id, row, nullptr))
        return;
    TPreparedReport prepared;
    const TCustomReportResult result = m_reports.Preview(id, m_from, m_to, prepared);
    // A failed preparation shows its message and opens no preview window.
    if (!result.Ok()) {
        Show(result);
        return;
    }
    TFrmReportPreview preview(std::move(prepared), row.Name, {}, this);
    preview.exec();
}

void ShowCustomReports(TDM &dm, OperatorInterface &op, const QDate &from, const QDate &to, QWidget *parent)
{
    TFrmCustomReports dialog(dm, op, from, to, parent);
    // Returns only when the dialog is closed; its destructor then closes the report query.
    dialog.exec();
}

void DesignBuiltinReport(BuiltinReport report, OperatorInterface &op, QWidget *parent)
{
    TReportTemplate definition;
    // Opening and saving receive the same report, directory and user, so that both address the
    // same template.
    TCustomReportResult opened = OpenBuiltinForDesign(report, AppDir(), LoginUser, definition);
    if (!opened.Ok()) {
        op.Inform(MsgBoxCaption, opened.Message, InfoPicture::Failure);
        return;
    }
    // A built-in is designed without data bound, as it always was.
    TFrmReportDesigner designer(std::move(definition), {}, {}, op, parent);
    if (designer.exec() != QDialog::Accepted)
        return;
    const TCustomReportResult saved = SaveBuiltinDesign(report, AppDir(), LoginUser, designer.Designed());
    // Only a failure is reported; a successful save ends without a message.
    if (!saved.Ok())
        op.Inform(MsgBoxCaption, saved.Message, InfoPicture::Failure);
}
