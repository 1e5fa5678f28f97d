/*
 * Shows the employees of the chosen departments in a grid, with the details, photo and terminal
 * rights of the current one beside it, and runs the personnel commands on the selected rows.
 * search() is the hub: it reloads the lookup data and QryUser, then brings the grid, the button
 * states and the detail pane up to date, and the commands that can change employees end in it. The
 * grid, the detail pane and the export share QryUser, so its cursor belongs to none of them alone.
 * The ribbon's search fields are bound on the first showing, before the first query.
 */
#include "management/ui/personnelpage.h"

#include "management/access/ui/TFrmCopyPower.h"
#include "management/access/ui/TFrmSetPower.h"

#include "core/ribbonmodel.h"
#include "core/operatorrights.h"
#include "core/db/datamodule.h"
#include "core/db/dbvalues.h"
#include "core/db/records.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/tabids.h"
#include "core/ui/TFrmSdept.h"
#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "devicecomm/deviceoperations.h"
#include "devicecomm/persontransfer.h"
#include "management/personnel/employeeremoval.h"
#include "management/personnel/employeesheet.h"
#include "management/ui/TFrmEditUser.h"
#include "platform/inifile.h"
#include "core/settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

namespace {

// The presence columns: name, caption, UserFinger.Fingerid (11: 11 or 12).
struct PresenceColumn
{
    const char *name;
    const char *caption;
    // Handed to HasTemplate as it stands; for the fingerprints it is one less than the number in
    // the caption, so 指纹10 has 9.
    int finger;
};
// buildColumns adds the columns in this order, which is why Column30 stands before Column28.
const PresenceColumn PresenceColumns[] = {
    {"Column17", "指纹1", 0}, {"Column18", "指纹2", 1},  {"Column19", "指纹3", 2},    {"Column20", "指纹4", 3},
    {"Column21", "指纹5", 4}, {"Column22", "指纹6", 5},  {"Column23", "指纹7", 6},    {"Column24", "指纹8", 7},
    {"Column25", "指纹9", 8}, {"Column26", "指纹10", 9}, {"Column27", "IR Face", 10}, {"Column30", "Face", 13},
    {"Column28", "虹膜", 11},
};
// The tick is shared by the template columns and the password column: each tells that something is
// stored, not what.
const QString Present = QStringLiteral("\u2714");
// The bytes run blue, green, red, so the low byte FF is the full red part.
constexpr TColor AdministratorColour = 0xC0C0FF; // a light red: administrators stand out

// Captions are UTF-8 in narrow literals and need this decoding; the ASCII object and field names
// go through fromLatin1 instead.
QString Utf8(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TPersonnelPage::TPersonnelPage(const TPageContext &context, QWidget *parent) : TTabPage(context, parent)
{
    setObjectName(QStringLiteral("PersonnelPage"));
    S_TenFinger = new QCheckBox(Utf8("显示十枚指纹"));
    S_TenFinger->setObjectName(QStringLiteral("S_TenFinger"));

    m_model = std::make_unique<TGridModel>(&context.dm->QryUser);
    // With Userid as the key, the selection and the current row are known by employee number,
    // which selectedIds() and refreshUserDetail() rely on.
    m_model->setKeyField(QStringLiteral("Userid"));
    buildColumns();
    cxGrid2DBTableView1 = new TGridView;
    cxGrid2DBTableView1->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    cxGrid2DBTableView1->setGridModel(m_model.get());
    cxGrid2DBTableView1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid2DBTableView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu *menu = gridMenu();
        // The menu is built anew for each right click; without this attribute every one of them
        // would stay a child of the page until the page is destroyed.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // For a scroll area the signal's position is relative to the viewport, not to the whole
        // widget, so the viewport has to map it or the menu opens shifted by the header.
        menu->popup(cxGrid2DBTableView1->viewport()->mapToGlobal(at));
    });

    // This model follows Qryuserpower, which refreshUserDetail() reopens for one employee at a
    // time.
    m_rightsModel = std::make_unique<TGridModel>(&context.dm->Qryuserpower);
    m_rightsModel->addColumn({QStringLiteral("cxGridDBTableView12ClientNumber"), Utf8("编号"), QStringLiteral("ClientNumber")});
    m_rightsModel->addColumn({QStringLiteral("cxGridDBTableView12ClientName"), Utf8("名称"), QStringLiteral("ClientName")})
        .width = 120;
    // The cell text is made from two fields, the group name and PowerFlag, so it can differ from
    // the AccessGroupName stored in the row.
    m_rightsModel
        ->addColumn({QStringLiteral("cxGridDBTableView12AccessGroupName"), Utf8("门禁组"), QStringLiteral("AccessGroupName")})
        .text = [](const TGridRow &row) {
        return AccessGroupText(row.text(QStringLiteral("AccessGroupName")), row.text(QStringLiteral("PowerFlag")));
    };
    cxGridDBTableView12 = new TGridView;
    cxGridDBTableView12->setObjectName(QStringLiteral("cxGridDBTableView12"));
    cxGridDBTableView12->setGridModel(m_rightsModel.get());

    auto *detailBox = new QGroupBox(Utf8("人员信息"));
    detailBox->setObjectName(QStringLiteral("GroupBox_detail"));
    auto *form = new QFormLayout;
    // The first of each pair is both the object name and the key in detail. refreshUserDetail()
    // uses the same keys: one renamed only here would make its lookup give a null pointer.
    const std::pair<const char *, const char *> fields[] = {
        {"U_kqh", "考勤号"},    {"U_bh", "人员编号"},   {"U_xm", "姓名"},       {"U_xb", "性别"},      {"U_csrq", "出生日期"},
        {"U_lxdh", "联系电话"}, {"U_kh", "卡号"},       {"U_zw", "职务"},       {"U_bm", "部门"},      {"U_yhlx", "用户类型"},
        {"U_bdfs", "比对方式"}, {"U_lxdz", "联系地址"}, {"U_ksrq", "开始日期"}, {"U_jsrq", "结束日期"}};
    for (const auto &[name, caption] : fields) {
        auto *edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setReadOnly(true);
        detail.insert(QString::fromLatin1(name), edit);
        auto *label = new QLabel(Utf8(caption));
        label->setObjectName(QStringLiteral("Label_") + QString::fromLatin1(name));
        form->addRow(label, edit);
    }
    Img_P = new QLabel;
    Img_P->setObjectName(QStringLiteral("Img_P"));
    // The size is fixed because refreshUserDetail() scales each photo to it; the pane keeps its
    // layout whatever the picture measures.
    Img_P->setFixedSize(100, 125);
    Img_P->setFrameShape(QFrame::Box);
    auto *detailLayout = new QVBoxLayout(detailBox);
    detailLayout->addWidget(Img_P, 0, Qt::AlignHCenter);
    detailLayout->addLayout(form);
    auto *rightsBox = new QGroupBox(Utf8("所在机器"));
    rightsBox->setObjectName(QStringLiteral("GroupBox_rights"));
    (new QVBoxLayout(rightsBox))->addWidget(cxGridDBTableView12);

    auto *centre = new QWidget;
    auto *centreLayout = new QVBoxLayout(centre);
    centreLayout->setContentsMargins(0, 0, 0, 0);
    centreLayout->addWidget(S_TenFinger);
    centreLayout->addWidget(cxGrid2DBTableView1, 1);
    auto *side = new QWidget;
    auto *sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->addWidget(detailBox);
    sideLayout->addWidget(rightsBox, 1);
    auto *splitter = new QSplitter;
    splitter->addWidget(centre);
    splitter->addWidget(side);
    // Only the employee side stretches, so a wider window gives its extra width to the grid and
    // the detail side keeps about its 280 pixels.
    splitter->setStretchFactor(0, 1);
    splitter->setSizes({880, 280});
    (new QHBoxLayout(this))->addWidget(splitter);

    connect(S_TenFinger, &QCheckBox::toggled, this, [this](bool shown) { showTenFingers(shown); });
    // Selection and current row are separate in Qt: the first decides which commands are enabled,
    // the second which employee the detail pane shows. A move with several rows selected may
    // change just one of them, so both signals are needed.
    connect(m_model->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionChanged(); });
    connect(m_model->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { refreshUserDetail(); });
    connect(cxGrid2DBTableView1, &QAbstractItemView::doubleClicked, this, [this] {
        if (m_model->selectedCount() == 1)
            modifyEmployee();
    });
    S_TenFinger->setChecked(IniFile(AttIniPath()).readInteger(QStringLiteral("FormSetting"), QStringLiteral("ViewTenFinger"), 1)
                            != 0);
    // A new check box is unticked, so restoring a stored 0 changes nothing and emits no toggled.
    // This direct call hides the columns in that case.
    showTenFingers(S_TenFinger->isChecked());
    // No query has run yet; this gives the ribbon items their states for an empty selection.
    selectionChanged();
}

// The order of the calls is the order of the columns, while the numbers in the names are only
// identifiers: the export and the ten-finger switch find their columns by name, so a renamed
// column drops out of both.
void TPersonnelPage::buildColumns()
{
    // Returns the column held by the model, so the caller can set its width or text function in
    // the same breath; each use ends before the next column is added.
    const auto plain = [this](const char *name, const char *caption, const char *field, bool visible = true) -> TGridColumn & {
        TGridColumn &c = m_model->addColumn({QString::fromLatin1(name), Utf8(caption), QString::fromLatin1(field)});
        c.visible = visible;
        return c;
    };
    // Tests the MgFlag text of the row; a row with another value gets no colour from here.
    const auto administrator = [](const TGridRow &row) -> std::optional<TColor> {
        if (row.text(QStringLiteral("MgFlag")) == QLatin1String("3"))
            return AdministratorColour;
        return std::nullopt;
    };
    plain("Column0", "人员编号", "UserCode");
    plain("Column1", "考勤号", "uid64");
    plain("Column2", "卡号", "Cardnum");
    plain("Column3", "姓名", "Name");
    plain("Column13", "部门", "Deptid", false);
    // Keeps the date part: a value written yyyy-mm-dd hh:mm:ss is cut to its first ten characters,
    // and an empty one stays empty.
    plain("Column9", "聘用日期", "EmployDate").text = [](const TGridRow &row) {
        return row.text(QStringLiteral("EmployDate")).left(10);
    };
    // The terminals are not in the employee row. They are looked up in m_extras by Userid, so
    // m_extras must be loaded before the grid is refreshed.
    plain("Column12", "机器", "Userid").text = [this](const TGridRow &row) {
        return m_extras.Terminals(row.text(QStringLiteral("Userid")));
    };
    plain("Column5", "密码", "Pwd", false);
    for (const PresenceColumn &p : PresenceColumns) {
        TGridColumn &c = plain(p.name, p.caption, "Userid");
        c.width = 50;
        // Each column's function keeps its own number: Column19 asks for finger 2 of the row's
        // employee, Column30 for 13.
        const int finger = p.finger;
        c.text = [this, finger](const TGridRow &row) {
            return m_extras.HasTemplate(row.text(QStringLiteral("Userid")), finger) ? Present : QString();
        };
    }
    plain("Column4", "性别", "Sex");
    plain("Column6", "用户类型", "MgFlag", false);
    plain("Column7", "职务", "Duty");
    plain("Column8", "出生日期", "Birthday").text = [](const TGridRow &row) {
        return row.text(QStringLiteral("Birthday")).left(10);
    };
    plain("Column10", "联系电话", "Telephone");
    plain("Column11", "联系地址", "Address");
    plain("Column14", "组号", "Groupid", false);
    plain("Column15", "验证方式", "UserFlag", false);
    // Tells whether a password is set without showing it: an empty Pwd leaves the cell blank, any
    // other gives the tick.
    plain("Column16", "密码", "Pwd").text = [](const TGridRow &row) {
        return row.text(QStringLiteral("Pwd")).isEmpty() ? QString() : Present;
    };
    plain("Column29", "Admin Group ID", "admingroupid");
    plain("Column31", "accessfrom", "accessfrom", false);
    plain("Column32", "accessto", "accessto", false);
    // The colour rule goes to all columns so that an administrator's whole row stands out. This
    // has to follow the last added column, as a later one would stay without it; the changed list
    // is then given back to the model.
    std::vector<TGridColumn> columns = m_model->columns();
    for (TGridColumn &c : columns)
        c.colour = administrator;
    m_model->setColumns(std::move(columns));
}

QHash<QString, std::function<void()>> TPersonnelPage::ribbonHandlers()
{
    // A command on the selected employees does nothing while the selection does not allow it, however
    // it is reached.
    const auto onSelection = [this](const char *item, std::function<void()> run) {
        // The name is kept for the check, which is made when the command runs and not when the
        // table is built, so the selection of that moment counts.
        const QString name = QString::fromLatin1(item);
        return std::pair<QString, std::function<void()>>(name, [this, name, run = std::move(run)] {
            if (commandEnabled(name))
                run();
        });
    };
    // Entries without onSelection need no selected employee. Two pairs share a method and differ
    // in its flag: S_DelU and S_Leaving, S_UpFP and S_DelU2.
    return {
        {QStringLiteral("S_AddU"), [this] { addEmployee(); }},
        onSelection("S_ModifyU", [this] { modifyEmployee(); }),
        onSelection("S_DelU", [this] { removeEmployees(true); }),
        onSelection("S_Leaving", [this] { removeEmployees(false); }),
        onSelection("S_Move", [this] { moveEmployees(); }),
        onSelection("S_SetPower", [this] { setRights(); }),
        onSelection("S_Copypower", [this] { copyRights(); }),
        onSelection("S_UpFP", [this] { sendToTerminals(false); }),
        onSelection("S_DelU2", [this] { sendToTerminals(true); }),
        {QStringLiteral("S_ExportUser"), [this] { exportEmployees(); }},
        {QStringLiteral("S_ImportUser"), [this] { importEmployees(); }},
        {QStringLiteral("S_SearchU"), [this] { search(); }},
        {QStringLiteral("S_AllU"), [this] { cxGrid2DBTableView1->selectAll(); }},
        {QStringLiteral("S_NoneU"), [this] { m_model->clearSelection(); }},
    };
}

// The fields are bound first because search() reads them; unbound they count as no filter. Each
// showing queries again, so changes made on other pages appear.
void TPersonnelPage::pageShown()
{
    bindSearchFields();
    search();
}

void TPersonnelPage::bindSearchFields()
{
    // The connections may be made only once: a second round would run the query twice for one
    // Enter. A ribbon item that is missing or of another type leaves its pointer null, and the
    // users of these fields check for that.
    if (m_bound)
        return;
    m_bound = true;
    // The frame fills the department picker (at the login and after a department change); the page
    // only reads it.
    E_Dept3 = qobject_cast<QTreeWidget *>(frame().ribbonItem(QStringLiteral("E_Dept3")));
    E_Uid = qobject_cast<QLineEdit *>(frame().ribbonItem(QStringLiteral("E_Uid")));
    E_Umachine = qobject_cast<QLineEdit *>(frame().ribbonItem(QStringLiteral("E_Umachine")));
    // Refilled, the picker first has no node chosen: the query runs once the first is chosen again.
    if (E_Dept3)
        connect(E_Dept3, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *chosen) {
            if (chosen)
                search();
        });
    for (QLineEdit *field : {E_Uid, E_Umachine})
        if (field)
            connect(field, &QLineEdit::returnPressed, this, [this] { search(); });
    if (E_Uid)
        E_Uid->setMaxLength(EmployeeFilterLength);
    if (E_Umachine)
        E_Umachine->setMaxLength(TerminalFilterLength);
}

void TPersonnelPage::retranslate()
{
    TranslateControls(this, QStringLiteral("FrmMain"));
    // Grid columns are not widgets, so TranslateControls does not reach their captions and the
    // model translates them itself.
    m_model->translateCaptions(QStringLiteral("FrmMain"));
}

// The department preset for a new employee. No picker, no chosen node and a top-level node all
// give 0; only a node below the top gives its own number.
int TPersonnelPage::selectedDepartment() const
{
    const QTreeWidgetItem *node = E_Dept3 ? E_Dept3->currentItem() : nullptr;
    return node && node->parent() ? NodeImage(node) : 0;
}

void TPersonnelPage::search()
{
    TDM &dm = *context().dm;
    // Comes before the refresh below: the terminal and template columns take their texts from
    // m_extras and would show the state of the previous search.
    m_extras.Load(dm);
    dm.QryMachine.close();
    dm.QryMachine.open();
    // The login's departments bound the search either way: they are passed to the picker's
    // evaluation, and without a picker they are the filter itself.
    const TEmployeeFilter filter{E_Dept3 ? DeptPickerIds(E_Dept3, LoginUser.DeptS) : LoginUser.DeptS,
                                 E_Uid ? E_Uid->text() : QString(), E_Umachine ? E_Umachine->text() : QString()};
    QString error;
    // After a failed query the steps below still run, so that the grid, the buttons and the detail
    // pane match the state the query was left in.
    if (!OpenEmployeeQuery(dm.QryUser, filter, &error))
        context().op->Inform(MsgBoxCaption, error, InfoPicture::Failure);
    m_model->refresh();
    // Called directly instead of relying on the model's signals, so the buttons and the detail
    // pane are right even when the refresh emits none.
    selectionChanged();
    refreshUserDetail();
}

// Copies the keys out of the model as text, so a command keeps its employees even if the grid is
// refreshed while it runs.
QStringList TPersonnelPage::selectedIds() const
{
    QStringList ids;
    for (const QVariant &key : m_model->selectedKeys())
        ids << key.toString();
    return ids;
}

QMenu *TPersonnelPage::gridMenu()
{
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("GridMenu"));
    // Each entry clicks the ribbon's own button: the operator's rights and the selection rules that
    // govern the ribbon govern the menu too.
    for (const char *item : {"S_AllU", "S_NoneU", "S_Move", "S_Copypower", "S_AddU", "S_ModifyU", "S_DelU"}) {
        const QString name = QString::fromLatin1(item);
        auto *button = qobject_cast<QAbstractButton *>(frame().ribbonItem(name));
        // An item the ribbon does not have or does not show is left out of the menu; without a
        // ribbon model only the ten-finger entry remains.
        if (!button || !context().ribbon || !context().ribbon->itemShown(name))
            continue;
        QAction *action = menu->addAction(button->icon(), button->text(), button, &QAbstractButton::click);
        action->setObjectName(name);
        // Copied once, which is enough because the menu is rebuilt at each opening.
        action->setEnabled(button->isEnabled());
    }
    menu->addSeparator();
    // Triggering the entry toggles the check box, whose toggled signal then shows or hides the
    // columns; the two ways cannot drift apart.
    QAction *tenFingers = menu->addAction(S_TenFinger->text(), S_TenFinger, &QAbstractButton::toggle);
    tenFingers->setObjectName(S_TenFinger->objectName());
    tenFingers->setCheckable(true);
    // Setting the mark does not trigger the action, so the check box is not toggled by building
    // the menu.
    tenFingers->setChecked(S_TenFinger->isChecked());
    return menu;
}

void TPersonnelPage::selectionChanged()
{
    // The states depend on the number of selected rows alone and are kept, so they are known even
    // for items the ribbon lacks.
    m_enabled = PersonnelSelectionStates(m_model->selectedCount());
    for (auto it = m_enabled.cbegin(); it != m_enabled.cend(); ++it)
        if (QWidget *item = frame().ribbonItem(it.key()))
            item->setEnabled(it.value());
    // With none or several rows selected the pane stays as it is and follows the current row
    // through currentRowChanged.
    if (m_model->selectedCount() == 1)
        refreshUserDetail();
}

void TPersonnelPage::refreshUserDetail()
{
    TDM &dm = *context().dm;
    TQuery &users = dm.QryUser;
    // False for a closed or empty query and when there is no current row; the fields, the photo
    // and the rights parameter are then emptied, so nothing of the previous employee stays.
    const bool has = users.isOpen() && !users.isEmpty() && m_model->currentKey().isValid();
    // Moves the cursor of the shared QryUser to the grid's current row; the field reads below take
    // their values from wherever that cursor stands.
    if (has)
        users.locate(QStringLiteral("Userid"), {m_model->currentKey()});
    const auto text = [&](const char *field) {
        return has ? DbText(users.fieldByName(QString::fromLatin1(field)).value()) : QString();
    };
    detail[QStringLiteral("U_kqh")]->setText(text("Userid"));
    detail[QStringLiteral("U_bh")]->setText(text("UserCode"));
    detail[QStringLiteral("U_xm")]->setText(text("Name"));
    detail[QStringLiteral("U_xb")]->setText(text("Sex"));
    detail[QStringLiteral("U_csrq")]->setText(text("Birthday").left(10));
    detail[QStringLiteral("U_lxdh")]->setText(text("Telephone"));
    detail[QStringLiteral("U_kh")]->setText(text("Cardnum"));
    detail[QStringLiteral("U_zw")]->setText(text("Duty"));
    detail[QStringLiteral("U_bm")]->setText(text("DeptName"));
    // Tested here because the empty text would convert to 0 and the pane would ask for the name of
    // type 0 with no employee shown. The verify mode below is guarded for the same reason.
    detail[QStringLiteral("U_yhlx")]->setText(has ? UserTypeText(text("MgFlag").toInt()) : QString());
    detail[QStringLiteral("U_bdfs")]->setText(has ? VerifyModeText(text("UserFlag").toInt()) : QString());
    detail[QStringLiteral("U_lxdz")]->setText(text("Address"));
    detail[QStringLiteral("U_ksrq")]->setText(text("accessfrom").left(10));
    detail[QStringLiteral("U_jsrq")]->setText(text("accessto").left(10));
    QPixmap photo;
    // An empty or unreadable picture fails to load and clears the label, or the previous
    // employee's photo would remain. The aspect ratio is kept: 400 by 400 becomes 100 by 100 in
    // the 100 by 125 frame.
    if (has && photo.loadFromData(users.fieldByName(QStringLiteral("Picture")).value().toByteArray()))
        Img_P->setPixmap(photo.scaled(Img_P->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        Img_P->clear();
    dm.Qryuserpower.close();
    // Set between close and open because opening runs the query with the value it then has.
    dm.Qryuserpower.setParam(QStringLiteral("userid"), text("Userid"));
    dm.Qryuserpower.open();
    m_rightsModel->refresh();
}

void TPersonnelPage::addEmployee()
{
    if (!MayRunPersonnelCommand(QStringLiteral("S_AddU"), *context().op))
        return;
    // The editor is modal and lives only for this call. The search after it runs however it was
    // left.
    TFrmEditUser editor(*context().dm, *context().op, TEmployeeEditor::Mode::Add, {}, selectedDepartment(), this);
    editor.exec();
    search();
}

void TPersonnelPage::modifyEmployee()
{
    // The count is checked here as well because a double click comes directly, without the check
    // in ribbonHandlers().
    if (m_model->selectedCount() != 1 || !MayRunPersonnelCommand(QStringLiteral("S_ModifyU"), *context().op))
        return;
    TFrmEditUser editor(*context().dm, *context().op, TEmployeeEditor::Mode::Modify, selectedIds().value(0), 0, this);
    editor.exec();
    search();
}

void TPersonnelPage::removeEmployees(bool deleting)
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        return;
    // Disabled for the duration, so that clicks cannot change the selection or open the editor
    // while the employees are being removed.
    cxGrid2DBTableView1->setEnabled(false);
    RemoveEmployees(*context().dm, deleting ? TRemoval::Delete : TRemoval::Leave, ids, *context().op);
    cxGrid2DBTableView1->setEnabled(true);
    search();
}

void TPersonnelPage::moveEmployees()
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty() || !MayRunPersonnelCommand(QStringLiteral("S_Move"), *context().op))
        return;
    TFrmSdept move(ids, this);
    move.exec();
    search();
}

// The rights dialog opens on the first selected employee and acts on all selected ones; the dialogs
// check the operator's right where they act.
void TPersonnelPage::setRights()
{
    const QStringList ids = selectedIds();
    // Also guards ids.first() below, which must not be called on an empty list.
    if (ids.isEmpty())
        return;
    TFrmSetPower dialog(*context().op, ids.first(), SelectedEmployeesOf(*context().dm, ids), false, this);
    dialog.exec();
    search();
}

void TPersonnelPage::copyRights()
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty())
        return;
    // The whole selection is handed over, with no first employee singled out as in setRights().
    TFrmCopyPower dialog(*context().op, SelectedEmployeesOf(*context().dm, ids), this);
    dialog.exec();
    search();
}

// The flag picks both the right that is checked and the operation that runs, so the two must be
// changed together.
void TPersonnelPage::sendToTerminals(bool remove)
{
    const QStringList ids = selectedIds();
    if (ids.isEmpty() || !MayRunPersonnelCommand(remove ? QStringLiteral("S_DelU2") : QStringLiteral("S_UpFP"), *context().op))
        return;
    const int operation = remove ? doDeleteUsers : doUploadUsersWithTemplates;
    if (TTerminalSelection *selection = frame().terminalSelection()) {
        // The operator ticks the terminals in the device selection; the operation runs over them for the
        // selected employees only when it is left with OK.
        selection->SelectTerminalsAndRun(operation, ids);
    } else {
        // Without a device tab: the terminals where they hold a right.
        RunOnEmployeeTerminals(*context().dm, operation, ids, *context().op);
    }
    // Reloads m_extras too, so the terminal column shows what the operation changed.
    search();
}

void TPersonnelPage::importEmployees()
{
    const TImportOutcome outcome = RunEmployeeImport(*context().dm, *context().op);
    // Any other outcome leaves the list, and with it the operator's selection, untouched.
    if (outcome.result == TImportOutcome::Result::Imported)
        search();
}

void TPersonnelPage::exportEmployees()
{
    // The captions are taken from the model, so they come out in the current language. The list of
    // names fixes their order and includes Column13, which the grid hides.
    QStringList captions;
    for (const char *name : {"Column0", "Column1", "Column2", "Column3", "Column13", "Column4", "Column7", "Column8", "Column9",
                             "Column10", "Column11", "Column12"}) {
        const int i = [&] {
            for (int c = 0; c < int(m_model->columns().size()); ++c)
                if (m_model->column(c).name == QLatin1String(name))
                    return c;
            return -1;
        }();
        // A name that is not found still adds an empty caption. Left out, it would move all later
        // captions one place forward: without Column3, the caption of Column13 would land in
        // fourth place.
        captions << (i >= 0 ? m_model->column(i).caption : QString());
    }
    RunEmployeeExport(*context().dm, context().dm->QryUser, captions, *context().op);
    // The export was given the very query the grid stands on, so the grid is brought back in line
    // with it.
    m_model->refresh();
}

void TPersonnelPage::showTenFingers(bool shown)
{
    for (int c = 0; c < int(m_model->columns().size()); ++c) {
        const QString &name = m_model->column(c).name;
        // Columns 19 to 26 are fingers 2 to 9. The first two fingers, Column17 and Column18, and
        // the face and iris columns are not affected by the switch.
        for (int n = 19; n <= 26; ++n)
            if (name == QStringLiteral("Column%1").arg(n))
                m_model->setColumnVisible(c, shown);
    }
    IniFile ini(AttIniPath());
    // Written at every call, the one from the constructor included; the constructor reads this key
    // at the next start and takes 1 when it is absent.
    ini.writeInteger(QStringLiteral("FormSetting"), QStringLiteral("ViewTenFinger"), shown ? 1 : 0);
}

void RegisterPersonnelPages(TPageRegistry &registry)
{
    // The last argument is the object name the constructor gives the page.
    registry.add(PageEntry<TPersonnelPage>(Tab::Personnel, QString(), QStringLiteral("PersonnelPage")));
}
