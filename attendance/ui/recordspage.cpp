/*
 * Shows attendance records in a grid with search, export and deletion of invalid records, and
 * offers a second page that exports and imports exchange files. The records page binds its editors
 * on first use, either from the surrounding window or from a bar it builds itself, and fills them
 * once. A command then copies the editors into m_tab, lets m_tab do the work and refreshes the
 * grid model, which reads the same Qryrecord query that m_tab was given. The exchange page hands
 * its choice to RunExchangeExport through a wrapper that mirrors the progress on the page.
 */
#include "attendance/ui/recordspage.h"

#include "attendance/records/recorddisplay.h"
#include "attendance/records/recordexchange.h"
#include "attendance/records/recordquery.h"
#include "attendance/records/recordtexts.h"
#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/operatorrights.h"
#include "core/settings.h"
#include "core/languagechange.h"
#include "core/ui/gridview.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "platform/codepage.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Looks up the key made of the name and ".Caption", so "E_Dept" is read as "E_Dept.Caption". The
// built-in text must be UTF-8 and is handed over as the fallback.
QString Caption(const QString &name, const char *builtIn)
{
    return TranslateText(MainSection, name + QStringLiteral(".Caption"), QString::fromUtf8(builtIn));
}

// Number editors take the digits 0 to 9 and backspace from the keyboard; a list of terminal numbers
// still arrives by pasting.
class DigitKeysOnly : public QObject
{
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key press. Keys without text, such as the arrows, pass, as do
    // control characters below 0x20 (backspace is 0x08) and combinations with Ctrl or Alt, which
    // keeps the paste shortcut working.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const QString text = key->text();
            const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
            if (!command && !text.isEmpty() && text.at(0).unicode() >= 0x20 && !text.at(0).isDigit())
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Bit n stands for row n of the list: with the first and third rows ticked the result is 1 | 4 =
// 5. A list whose model is not a QStandardItemModel gives 0, which means no fields.
int CheckedFieldMask(const QComboBox *fields)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(fields->model());
    int mask = 0;
    for (int bit = 0; model && bit < model->rowCount() && bit < RecordExportFieldCount; ++bit)
        if (model->item(bit)->checkState() == Qt::Checked)
            mask |= 1 << bit;
    return mask;
}

// The editors of the bar are never narrower than this; a list whose text needs more grows up to the
// widest below, so that both rows of the bar still fit the smallest screen.
constexpr int NarrowestField = 110;
constexpr int WidestTextField = 300;

// An editable list's line shows its text from the start: as wide as the text needs (within the bar's
// bounds) and scrolled to the start, so that a text longer than the box loses its end, not its start
// (a line edit given a text scrolls to its end).
void ShowTextFromStart(QComboBox *box)
{
    // A list that is not editable has no line edit, and its width is then left alone.
    QLineEdit *line = box->lineEdit();
    if (!line)
        return;
    // The style turns the text's size into the size of the whole box, adding the frame and the
    // arrow, so the option has to describe this box as editable and with its own frame setting.
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = true;
    option.frame = box->hasFrame();
    // The line edit's own margins on both sides and its cursor.
    constexpr int LineMargins = 2 * 2 + 2;
    const QSize content(line->fontMetrics().horizontalAdvance(line->text()) + LineMargins, line->sizeHint().height());
    const int needed = box->style()->sizeFromContents(QStyle::CT_ComboBox, &option, content, box).width();
    // A needed width of 80 becomes 110, 200 stays 200 and 450 becomes 300. It is set as a minimum,
    // so the layout may still make the box wider.
    box->setMinimumWidth(std::clamp(needed, NarrowestField, WidestTextField));
    line->setCursorPosition(0);
}

// The field list shows the ticked headers on its line.
void ShowCheckedFields(QComboBox *fields)
{
    // Joins the ticked headers in row order with commas; with nothing ticked the line is empty.
    // The text is set before the width is worked out, because ShowTextFromStart measures what the
    // line holds at that moment.
    const auto *model = qobject_cast<const QStandardItemModel *>(fields->model());
    QStringList ticked;
    for (int row = 0; model && row < model->rowCount(); ++row)
        if (model->item(row)->checkState() == Qt::Checked)
            ticked << model->item(row)->text();
    if (fields->lineEdit())
        fields->lineEdit()->setText(ticked.join(QLatin1Char(',')));
    ShowTextFromStart(fields);
}

// Rebuilds the check list in the current language and ticks the rows whose bit is set in the mask:
// 5 ticks the first and third. The old model goes away here, so a caller that wants to keep the
// ticks must read the mask before the call.
void SetFieldItems(QComboBox *fields, int mask)
{
    // The list is made the parent of the new model, which is what lets the next setModel delete
    // it.
    auto *model = new QStandardItemModel(fields);
    const QStringList headers = RecordExportHeaders();
    for (int bit = 0; bit < headers.size(); ++bit) {
        auto *item = new QStandardItem(headers.at(bit));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(mask & (1 << bit) ? Qt::Checked : Qt::Unchecked);
        model->appendRow(item);
    }
    fields->setModel(model); // the list's own model before is deleted by it
    // Setting a model also changes the current item and with it the text of an editable list, so
    // the line is written after that.
    ShowCheckedFields(fields);
}

// Language files may separate the entries with CRLF or LF, so both are brought to LF before the
// split, and blank lines are dropped. The export options keep the format by its position, so the
// order of the entries matters.
QStringList FormatItems()
{
    return TranslateText(MainSection, QStringLiteral("E_Format.Items.Text"),
                         QStringLiteral("文本文件(*.txt)\r\nCSV 文件(*.csv)\r\nExcel 文件(*.xlsx)"))
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Looks below root for the editors by object name and type; a widget of the right name but another
// type counts as missing. The search goes on after a miss, so on false some pointers may be set
// and others null, and the caller must not use the set as it stands.
bool TRecordsEditors::find(QWidget *root)
{
    const auto named = [root]<typename T>(T **to, const char *name) {
        *to = root->findChild<T *>(QString::fromLatin1(name));
        return *to != nullptr;
    };
    // The &= does not short-circuit, so the later lookups still run once one has failed.
    bool all = true;
    all &= named(&from, "E_From");
    all &= named(&to, "E_To");
    all &= named(&dept, "E_Dept");
    all &= named(&user, "E_User");
    all &= named(&recordFlag, "E_RecordFlag");
    all &= named(&deviceNumbers, "E_deviceno");
    all &= named(&fields, "E_Field");
    all &= named(&format, "E_Format");
    all &= named(&dateTimeFormat, "E_DTFormat");
    all &= named(&separator, "E_Space");
    all &= named(&separatorLength, "E_SLength");
    all &= named(&userIdLength, "E_ULength");
    all &= named(&search, "S_Search");
    all &= named(&exportButton, "S_Export");
    all &= named(&clearInvalid, "S_ClearInvalid");
    return all;
}

// The grid model and m_tab are given the same Qryrecord, so whatever m_tab does to the query
// becomes visible through m_model once that is refreshed. No editors exist yet at this point;
// bindEditors supplies them later.
TRecordsPage::TRecordsPage(const TPageContext &context, QWidget *parent)
    : TTabPage(context, parent), m_model(&context.dm->Qryrecord),
      m_tab(*context.dm, context.dm->Qryrecord, *context.op, AttIni()),
      m_texts(std::make_shared<RecordTexts>(RecordTexts::Load()))
{
    setObjectName(QStringLiteral("RecordsPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_model.setKeyField(QStringLiteral("Logid"));
    std::vector<TGridColumn> columns;
    for (int c = 0; c < RecordGridColumnCount; ++c) {
        const RecordGridColumnDef &def = RecordGridColumns()[static_cast<size_t>(c)];
        TGridColumn column(QString::fromLatin1(def.objectName), RecordGridCaption(c), QString::fromLatin1(def.field));
        // The verification mode column takes its value from AttFlag instead of its own field,
        // which is why the lambda captures the field name separately.
        const QString field = c == ColVerifyMode ? QStringLiteral("AttFlag") : column.field;
        // The lambda shares ownership of the texts, so it sees the new language when retranslate
        // assigns into the same object. The Fahrenheit setting is read at the time a cell is drawn
        // up, not when the column is made.
        column.text = [c, field, texts = m_texts](const TGridRow &row) {
            return RecordCellText(c, row.value(field), BaseSet.IsFahrenheit, *texts);
        };
        column.width = c == ColCheckTime ? 140 : c == ColVerifyMode || c == ColWhyNoOpen ? 120 : 80;
        column.visible = c != ColAttFlag; // the flags are shown through the verification mode
        column.sortable = def.sortable;
        columns.push_back(std::move(column));
    }
    m_model.setColumns(std::move(columns));

    m_grid = new TGridView(this);
    m_grid->setObjectName(QStringLiteral("cxGrid3DBTableView1"));
    m_grid->setGridModel(&m_model);
    layout->addWidget(m_grid);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("RecordsStatus"));
    m_status->setWordWrap(true);
    m_status->hide();
    layout->addWidget(m_status);
    applyColumnVisibility();
}

// These run the same methods as the buttons of the page's own bar; the command results are dropped
// here.
QHash<QString, std::function<void()>> TRecordsPage::ribbonHandlers()
{
    return {
        {QStringLiteral("S_Search"), [this] { search(); }},
        {QStringLiteral("S_Export"), [this] { exportRecords(); }},
        {QStringLiteral("S_ClearInvalid"), [this] { clearInvalid(); }},
    };
}

// Binding waits until the page is shown, when window() can return the main window that may hold
// the editors. Column visibility is worked out again at each show, so changed settings take effect
// then.
void TRecordsPage::pageShown()
{
    bindEditors();
    applyColumnVisibility();
}

// Replaces the contents of the shared texts object, not the pointer, because the column lambdas
// hold that pointer. The editors are left out while unbound; bindEditors later fills them in the
// language then in force.
void TRecordsPage::retranslate()
{
    *m_texts = RecordTexts::Load();
    m_model.translateCaptions(MainSection);
    if (!m_bound)
        return;
    for (const BarLabel &label : m_barLabels)
        label.label->setText(Caption(label.editor, label.builtIn));
    // Clearing a list resets its index to -1, so the choice is remembered first and restored by
    // position. If nothing was chosen, max(-1, 0) selects the first entry.
    const int kind = m_ed.recordFlag->currentIndex();
    m_ed.recordFlag->clear();
    m_ed.recordFlag->addItems(RecordKindItems());
    m_ed.recordFlag->setCurrentIndex(std::max(kind, 0));
    const int format = m_ed.format->currentIndex();
    m_ed.format->clear();
    m_ed.format->addItems(FormatItems());
    m_ed.format->setCurrentIndex(std::max(format, 0));
    // The mask is an argument and so is read from the old model before SetFieldItems replaces it;
    // the operator's ticks survive the change of language.
    SetFieldItems(m_ed.fields, CheckedFieldMask(m_ed.fields));
    // The first entry stands for all employees and is the one that needs translating here; the
    // names after it and the current choice stay.
    if (m_ed.user->count() > 0)
        m_ed.user->setItemText(0, SelAllText);
    // Makes the grid fetch its cell texts again, now from the replaced texts.
    m_model.refresh();
}

// Before binding, the button pointers that updateCommands uses are null.
void TRecordsPage::rightsChanged()
{
    if (m_bound)
        updateCommands();
}

// Binds on demand, so a caller gets usable editors even if the page has never been shown.
const TRecordsEditors &TRecordsPage::editors()
{
    bindEditors();
    return m_ed;
}

// Runs its work once: a second pass would connect the signals twice and reset what the operator
// has entered.
void TRecordsPage::bindEditors()
{
    if (m_bound)
        return;
    QWidget *root = window();
    // A page that is its own window has nothing around it to search. Otherwise the window's
    // editors are used if the set is complete, and a single missing one makes the page build its
    // own bar.
    if (root == this || !m_ed.find(root)) {
        QWidget *bar = buildEditorBar();
        // The cast relies on the QVBoxLayout made in the constructor; position 0 puts the bar
        // above the grid.
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, bar);
        // Drops the pointers left by an incomplete find, so the set never mixes the window's
        // editors with those of the bar.
        m_ed = {};
        m_ed.find(bar);
        // Clicks are connected for the page's own buttons. With editors taken from the window, the
        // commands come in through ribbonHandlers.
        connect(m_ed.search, &QAbstractButton::clicked, this, [this] { search(); });
        connect(m_ed.exportButton, &QAbstractButton::clicked, this, [this] { exportRecords(); });
        connect(m_ed.clearInvalid, &QAbstractButton::clicked, this, [this] { clearInvalid(); });
    }
    m_bound = true;
    prepareEditors();
}

// Lays the editors out in two rows and gives them the object names that TRecordsEditors::find asks
// for; a renamed editor would no longer be found.
QWidget *TRecordsPage::buildEditorBar()
{
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("RecordsEditorBar"));
    auto *grid = new QGridLayout(bar);
    grid->setContentsMargins(6, 4, 6, 4);
    int row = 0, column = 0;
    // Places a field in the next free cell, after a label if it has a caption, and moves the
    // shared column counter on. The caption pointer is kept in m_barLabels for retranslate, so it
    // must outlive the page, as string literals do.
    const auto add = [&](QWidget *field, const char *name, const char *caption) {
        field->setObjectName(QString::fromLatin1(name));
        if (*caption) {
            // The label carries no name of its own: it shows its editor's caption.
            auto *label = new QLabel(Caption(field->objectName(), caption), bar);
            m_barLabels.push_back({label, field->objectName(), caption});
            grid->addWidget(label, row, column++);
        }
        grid->addWidget(field, row, column++);
        field->setMinimumWidth(NarrowestField);
    };
    const auto button = [&](const char *name, const char *caption) {
        auto *b = new QPushButton(Caption(QString::fromLatin1(name), caption), bar);
        // The empty caption keeps add from placing a label, since the button shows its own text.
        add(b, name, "");
        return b;
    };
    auto *from = new QDateEdit(QDate::currentDate(), bar);
    auto *to = new QDateEdit(QDate::currentDate(), bar);
    for (QDateEdit *date : {from, to}) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
    }
    add(from, "E_From", "开始日期");
    add(to, "E_To", "结束日期");
    // The picker is placed by hand because add would rename its button to E_Dept, the name under
    // which find looks for a QTreeWidget.
    const TDeptPicker picker = MakeDeptPicker(bar, QStringLiteral("E_Dept"), LoginUser.Name);
    auto *deptLabel = new QLabel(Caption(QStringLiteral("E_Dept"), "部门"), bar);
    m_barLabels.push_back({deptLabel, QStringLiteral("E_Dept"), "部门"});
    grid->addWidget(deptLabel, row, column++);
    grid->addWidget(picker.button, row, column++);
    add(new QComboBox(bar), "E_User", "人员");
    add(new QComboBox(bar), "E_RecordFlag", "记录标识");
    add(new QLineEdit(bar), "E_deviceno", "终端编号");
    button("S_Search", "查询记录");
    // Six captioned editors fill columns 0 to 11 and the search button column 12, so this gives
    // the spare width to column 13, where the second row later puts S_ClearInvalid.
    grid->setColumnStretch(column, 1);
    ++row;
    column = 0;
    auto *fields = new QComboBox(bar);
    add(fields, "E_Field", "导出字段");
    add(new QComboBox(bar), "E_Format", "导出格式");
    add(new QComboBox(bar), "E_DTFormat", "日期格式");
    add(new QComboBox(bar), "E_Space", "间隔符号");
    add(new QLineEdit(bar), "E_SLength", "间隔符号位数");
    add(new QLineEdit(bar), "E_ULength", "考勤号位数");
    button("S_Export", "导出记录");
    button("S_ClearInvalid", "Delete Invalid Records");
    return bar;
}

// Fills the lists, sets the starting values and connects the signals. It must run once per set of
// editors, after their pointers are in place.
void TRecordsPage::prepareEditors()
{
    if (m_ed.recordFlag->count() == 0)
        m_ed.recordFlag->addItems(RecordKindItems());
    m_ed.recordFlag->setCurrentIndex(0);
    m_ed.format->clear();
    m_ed.format->addItems(FormatItems());
    m_ed.dateTimeFormat->clear();
    // ShowTextFromStart works on the line edit, which exists once the list is editable.
    m_ed.dateTimeFormat->setEditable(true);
    m_ed.dateTimeFormat->addItems(DateTimeFormatItems());
    connect(m_ed.dateTimeFormat, &QComboBox::activated, this, [this] { ShowTextFromStart(m_ed.dateTimeFormat); });
    m_ed.separator->clear();
    m_ed.separator->addItems(SeparatorItems());
    // The field list: a check list whose line shows the ticked fields; choosing an item ticks or unticks it.
    m_ed.fields->setEditable(true);
    // The line mirrors the ticks, so typing into it is blocked.
    m_ed.fields->lineEdit()->setReadOnly(true);
    // Choosing an item puts that item's text into the line; ShowCheckedFields replaces it with the
    // full list of ticked headers.
    connect(m_ed.fields, &QComboBox::activated, this, [this](int index) {
        auto *model = qobject_cast<QStandardItemModel *>(m_ed.fields->model());
        if (!model || index < 0 || index >= model->rowCount())
            return;
        QStandardItem *item = model->item(index);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        ShowCheckedFields(m_ed.fields);
    });
    // One filter object serves the three number editors and is owned by the page.
    auto *digits = new DigitKeysOnly(this);
    for (QLineEdit *edit : {m_ed.deviceNumbers, m_ed.separatorLength, m_ed.userIdLength})
        edit->installEventFilter(digits);
    m_ed.separatorLength->setMaxLength(1);
    m_ed.userIdLength->setMaxLength(2);
    // Has to follow the filling of the lists, because an index or text cannot be selected in an
    // empty list.
    showExportOptions();

    // The period starts as the month so far: on 17 March it runs from 1 to 17 March. It is set
    // before dateChanged is connected, so these first values do not reach PeriodChanged.
    const QDate today = QDate::currentDate();
    m_ed.from->setDate(QDate(today.year(), today.month(), 1));
    m_ed.to->setDate(today);
    // A deletion covers exactly the listed period.
    for (QDateEdit *date : {m_ed.from, m_ed.to})
        connect(date, &QDateEdit::dateChanged, this, [this] {
            m_tab.PeriodChanged();
            updateCommands();
        });
    // Both signals are needed: one reports a move to another department, the other a change to an
    // item itself, such as its check mark.
    connect(m_ed.dept, &QTreeWidget::currentItemChanged, this, [this] { fillEmployees(); });
    connect(m_ed.dept, &QTreeWidget::itemChanged, this, [this] { fillEmployees(); });
    updateCommands();
}

// The counterpart of readEditors for the export options: it takes them from m_tab into the
// editors.
void TRecordsPage::showExportOptions()
{
    const RecordExportOptions &o = m_tab.exportOptions;
    SetFieldItems(m_ed.fields, o.fields);
    m_ed.format->setCurrentIndex(o.formatIndex);
    m_ed.dateTimeFormat->setCurrentText(o.dateTimeFormat);
    ShowTextFromStart(m_ed.dateTimeFormat);
    m_ed.separator->setCurrentIndex(o.separatorIndex);
    m_ed.separatorLength->setText(o.separatorLength);
    m_ed.userIdLength->setText(o.userIdLength);
}

// Reloads the employees of the picked departments and goes back to the entry for all, so an
// employee chosen earlier is lost. The override cursor is a stack, so a return added between the
// two cursor calls would leave the wait cursor on.
void TRecordsPage::fillEmployees()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QStringList items = RecordEmployeeItems(*context().dm, DeptPickerIds(m_ed.dept, LoginUser.DeptS));
    m_ed.user->clear();
    m_ed.user->addItem(SelAllText);
    m_ed.user->addItems(items);
    m_ed.user->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
}

// Copies the editors into m_tab's filter and export options, so it has to come before a command
// that should see the operator's latest input.
void TRecordsPage::readEditors()
{
    RecordQueryFilter &f = m_tab.filter;
    f.from = m_ed.from->date();
    f.to = m_ed.to->date();
    // Index 0 is the entry for all employees, and -1 means the list has not been filled yet; both
    // give an empty user id.
    f.userId = m_ed.user->currentIndex() > 0 ? UserIdOfEmployeeItem(m_ed.user->currentText()) : QString();
    f.deptIds = DeptPickerIds(m_ed.dept, LoginUser.DeptS);
    f.recordKind = m_ed.recordFlag->currentIndex();
    f.terminalNumbers = m_ed.deviceNumbers->text().trimmed();

    RecordExportOptions &o = m_tab.exportOptions;
    // An index of -1, with nothing selected, falls back to the first format.
    o.formatIndex = std::max(m_ed.format->currentIndex(), 0);
    o.fields = CheckedFieldMask(m_ed.fields);
    o.dateTimeFormat = m_ed.dateTimeFormat->currentText();
    o.userIdLength = m_ed.userIdLength->text();
    o.separatorIndex = std::max(m_ed.separator->currentIndex(), 0);
    o.separatorLength = m_ed.separatorLength->text();
    m_tab.fahrenheit = BaseSet.IsFahrenheit;
    m_tab.codePage = SystemAnsiCodePage;
}

// Relies on the column constants from ColTemperature to ColWhyNoOpen being consecutive; a column
// inserted between them is covered as well, and those outside keep their visibility.
void TRecordsPage::applyColumnVisibility()
{
    for (int c = ColTemperature; c <= ColWhyNoOpen; ++c)
        m_model.setColumnVisible(c, RecordGridColumnVisible(c, BaseSet.IsTemperature, BaseSet.IsMask));
}

// An empty hint hides the label, which leaves its space to the grid.
void TRecordsPage::showStatus()
{
    const QString hint = m_tab.UnenteredEmployeesHint();
    m_status->setText(hint);
    m_status->setVisible(!hint.isEmpty());
}

// Needs bound editors. m_tab decides what is allowed, so this is called again after whatever may
// change its state: a command, a new period or changed rights.
void TRecordsPage::updateCommands()
{
    m_ed.exportButton->setEnabled(m_tab.ExportEnabled());
    m_ed.clearInvalid->setEnabled(m_tab.ClearInvalidEnabled());
}

// The grid, the buttons and the hint are brought up to date whatever the result, so they match the
// query even after a search that did not succeed.
RecordCommandResult TRecordsPage::search()
{
    bindEditors();
    readEditors();
    const RecordCommandResult result = m_tab.Search(LoginUser);
    m_model.refresh();
    updateCommands();
    showStatus();
    return result;
}

RecordCommandResult TRecordsPage::exportRecords()
{
    bindEditors();
    readEditors();
    setEnabled(false); // the grid stays as it is while its rows are written
    const RecordCommandResult result = m_tab.Export(LoginUser);
    // Comes before setFocus, because a child of a disabled page cannot take the focus.
    setEnabled(true);
    if (result == RecordCommandResult::NoFields)
        m_ed.fields->setFocus();
    updateCommands();
    return result;
}

// Does not read the editors, so input changed since the last search or export is not copied into
// m_tab.filter before the deletion.
RecordCommandResult TRecordsPage::clearInvalid()
{
    bindEditors();
    const RecordCommandResult result = m_tab.ClearInvalid(LoginUser);
    m_model.refresh();
    updateCommands();
    return result;
}

namespace {

// The exchange page's gauge and counter follow the progress of the export, which the operator's
// progress window shows as well.
class PageGaugeOperator : public OperatorInterface
{
public:
    // Keeps borrowed references: the wrapped operator, the gauge and the label must outlive this
    // object.
    PageGaugeOperator(OperatorInterface &op, QProgressBar *gauge, QLabel *label) : m_op(op), m_gauge(gauge), m_label(label) {}

    void Inform(const QString &caption, const QString &text, InfoPicture picture) override
    {
        m_op.Inform(caption, text, picture);
    }
    SureAnswer AskSure(const QString &caption, const QString &text, const QString &checkBoxText) override
    {
        return m_op.AskSure(caption, text, checkBoxText);
    }
    QString ChooseOpenFile(const QString &c, const QString &f, const QString &s) override { return m_op.ChooseOpenFile(c, f, s); }
    QString ChooseSaveFile(const QString &c, const QString &f, const QString &s) override { return m_op.ChooseSaveFile(c, f, s); }
    QString ChooseFolder(const QString &c, const QString &s) override { return m_op.ChooseFolder(c, s); }
    void BeginProgress(const QString &title, int items, ProgressStop stop) override
    {
        // A QProgressBar with the range 0 to 0 shows a busy animation, so an export of 0 items
        // gets the range 0 to 1 instead.
        m_gauge->setRange(0, std::max(items, 1));
        m_gauge->setValue(0);
        m_op.BeginProgress(title, items, stop);
    }
    void ProgressLabel(const QString &text) override
    {
        m_label->setText(text);
        m_op.ProgressLabel(text);
    }
    void ProgressLine(const QString &line) override { m_op.ProgressLine(line); }
    void SetProgress(int position, int maximum) override
    {
        // The range is set first, since QProgressBar ignores a value outside its current range.
        m_gauge->setRange(0, std::max(maximum, 1));
        m_gauge->setValue(position);
        m_op.SetProgress(position, maximum);
    }
    void StepProgress() override
    {
        // Stops at the maximum: at 10 of 10 a further step leaves the gauge at 10. The wrapped
        // operator still gets the step.
        m_gauge->setValue(std::min(m_gauge->value() + 1, m_gauge->maximum()));
        m_op.StepProgress();
    }
    bool KeepGoing() override { return m_op.KeepGoing(); }
    void EndProgress(const QString &text) override { m_op.EndProgress(text); }
    void SetBusy(bool busy) override { m_op.SetBusy(busy); }

private:
    OperatorInterface &m_op;
    QProgressBar *m_gauge;
    QLabel *m_label;
};

} // namespace

TRecordExchangePage::TRecordExchangePage(const TPageContext &context, QWidget *parent) : TTabPage(context, parent)
{
    setObjectName(QStringLiteral("TabSheetExportRecord"));
    auto *outer = new QVBoxLayout(this);
    auto *group = new QWidget(this);
    group->setMaximumWidth(520);
    auto *grid = new QGridLayout(group);
    auto *title = new QLabel(Caption(QStringLiteral("Label117"), "导出考勤记录"), group);
    title->setObjectName(QStringLiteral("Label117"));
    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 2);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 3);

    notExported = new QRadioButton(Caption(QStringLiteral("RB5"), "未导出过的记录"), group);
    notExported->setObjectName(QStringLiteral("RB5"));
    notExported->setChecked(true);
    grid->addWidget(notExported, 1, 0, 1, 3);
    // This button has no text of its own: the date editor and Label116 beside it complete the
    // choice.
    afterDate = new QRadioButton(group);
    afterDate->setObjectName(QStringLiteral("RB6"));
    grid->addWidget(afterDate, 2, 0);
    date = new QDateEdit(QDate::currentDate(), group);
    date->setObjectName(QStringLiteral("E_Date"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    grid->addWidget(date, 2, 1);
    auto *afterLabel = new QLabel(Caption(QStringLiteral("Label116"), "之后的记录"), group);
    afterLabel->setObjectName(QStringLiteral("Label116"));
    grid->addWidget(afterLabel, 2, 2);
    // Changing the date also picks the option it belongs to. The two radio buttons share a parent,
    // so Qt unticks the other one. The starting date was set before this connection and leaves the
    // first option chosen.
    connect(date, &QDateEdit::dateChanged, afterDate, [this] { afterDate->setChecked(true); });

    gauge = new QProgressBar(group);
    gauge->setObjectName(QStringLiteral("Gauge1"));
    gauge->setValue(0);
    grid->addWidget(gauge, 3, 0, 1, 3);
    written = new QLabel(group);
    written->setObjectName(QStringLiteral("Label118"));
    written->setProperty("tag", 1); // a counter, not a caption
    grid->addWidget(written, 4, 0, 1, 2);
    auto *button = new QPushButton(Caption(QStringLiteral("Button10"), "导出"), group);
    button->setObjectName(QStringLiteral("Button10"));
    exportButton = button;
    grid->addWidget(button, 4, 2);
    connect(button, &QPushButton::clicked, this, [this] { exportExchangeFile(); });

    outer->addWidget(group);
    outer->addStretch(1);
}

// The import is reached through the ribbon, while the export has its button on the page.
QHash<QString, std::function<void()>> TRecordExchangePage::ribbonHandlers()
{
    return {{QStringLiteral("S_ImportRecord"), [this] { importRecords(); }}};
}

ExchangeExportResult TRecordExchangePage::exportExchangeFile()
{
    ExchangeSelection selection;
    // The date is passed along whichever option is ticked; this flag tells which of the two is
    // meant.
    selection.notExportedOnly = notExported->isChecked();
    selection.after = date->date();
    // The wrapper lives on the stack and serves this one call.
    PageGaugeOperator op(*context().op, gauge, written);
    // Keeps a second click from starting another export until this one has returned.
    exportButton->setEnabled(false);
    const ExchangeExportResult result = RunExchangeExport(*context().dm, selection, op, LoginUser, SystemAnsiCodePage);
    exportButton->setEnabled(true);
    return result;
}

// Uses the operator interface directly, so the page's gauge and counter do not follow an import.
RecordImportResult TRecordExchangePage::importRecords()
{
    return RunRecordImport(*context().dm, *context().op, LoginUser, SystemAnsiCodePage);
}
