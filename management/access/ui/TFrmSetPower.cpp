/*
 * Shows the table of terminals held by TSetPower in a grid and turns the operator's edits and
 * buttons into calls on it. An edit goes from the view or the drop-down delegate to
 * TPowerGridModel::setData and on to EditCell, and a successful one repaints the row. The
 * constructor fills the table before the grid is attached; run() hands the selected employees to
 * ReplaceRights or AddRights and closes the dialog on success. Read-only mode is checked in the
 * model's flags and again in run().
 */
#include "management/access/ui/TFrmSetPower.h"

#include "core/db/datamodule.h"
#include "core/ui/formtranslation.h"
#include "core/ui/gridview.h"

#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>

namespace {

// The access-group column's drop-down list of the group texts.
class GroupTextDelegate : public QStyledItemDelegate
{
public:
    // The list is kept by reference: the dialog's constructor passes it while it is still empty,
    // and texts loaded later show up in the next editor opened.
    GroupTextDelegate(const QStringList &texts, QObject *parent) : QStyledItemDelegate(parent), m_texts(texts) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems(m_texts);
        return box;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        // A text missing from the list, such as the empty one of an unticked row, gives -1, which
        // becomes 0 and preselects the first group.
        box->setCurrentIndex(std::max(0, int(m_texts.indexOf(index.data().toString()))));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // No role is passed, so the default Qt::EditRole applies, the one setData expects for the
        // group column.
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }

private:
    const QStringList &m_texts;
};

} // namespace

TPowerGridModel::TPowerGridModel(TSetPower &rights, QObject *parent) : TGridModel(&rights.Mempower(), parent), m_rights(rights)
{
}

Qt::ItemFlags TPowerGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = TGridModel::flags(index);
    if (m_rights.ReadOnly())
        return f;
    if (index.column() == yesnoColumn)
        f |= Qt::ItemIsUserCheckable;
    if (index.column() == groupColumn)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TPowerGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The row's key is its clientnumber, as set by setKeyField in the dialog's constructor.
    const int terminal = keyOf(index.row()).toInt();
    bool changed = false;
    if (index.column() == yesnoColumn && role == Qt::CheckStateRole)
        changed = m_rights.EditCell(terminal, QStringLiteral("yesno"), value.toInt() == Qt::Checked);
    else if (index.column() == groupColumn && role == Qt::EditRole)
        changed = m_rights.EditCell(terminal, QStringLiteral("accessgroupname"), value);
    // The whole row is announced, since a new group text also changes accessgroupid: "5-Night" in
    // column 4 puts 5 into the hidden column 5.
    if (changed)
        emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return changed;
}

TFrmSetPower::TFrmSetPower(OperatorInterface &op, const QString &userId, QList<TSelectedEmployee> selected, bool readOnly,
                           QWidget *parent)
    : TCaptionDialog(QStringLiteral("FrmSetPower"), QString::fromUtf8("设置权限"), QSize(640, 460), true, parent), rights(op),
      model(rights), m_userId(userId), m_selected(std::move(selected))
{
    rights.SetReadOnly(readOnly);
    model.setKeyField(QStringLiteral("clientnumber"));
    model.addColumn(
        {QStringLiteral("cxGridDBTableView1clientnumber"), QString::fromUtf8("设备编号"), QStringLiteral("clientnumber")});
    model.addColumn({QStringLiteral("cxGridDBTableView1clientname"), QString::fromUtf8("设备名称"), QStringLiteral("clientname")})
        .width = 140;
    model
        .addColumn(
            {QStringLiteral("cxGridDBTableView1devicegroupname"), QString::fromUtf8("设备组"), QStringLiteral("devicegroupname")})
        .width = 120;
    // Counted from 0, this must match the place of the yesno column in the order of the addColumn
    // calls; a column inserted before it shifts both this index and groupColumn.
    model.yesnoColumn = 3;
    model.addColumn({QStringLiteral("cxGridDBTableView1yesno"), QString::fromUtf8("是/否"), QStringLiteral("yesno")}).width = 60;
    model.groupColumn = 4;
    model
        .addColumn(
            {QStringLiteral("cxGridDBTableView1accessgroupname"), QString::fromUtf8("门禁组"), QStringLiteral("accessgroupname")})
        .width = 150;
    TGridColumn hidden(QStringLiteral("cxGridDBTableView1accessgroupid"), QStringLiteral("accessgroupid"),
                       QStringLiteral("accessgroupid"));
    hidden.visible = false;
    model.addColumn(hidden);

    cxGridDBTableView1 = new TGridView(this);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setGeometry(10, 40, 620, 340);
    cxGridDBTableView1->setItemDelegateForColumn(model.groupColumn, new GroupTextDelegate(rights.GroupTexts(), this));
    cxGridDBTableView1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    Gauge1 = new QProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    Gauge1->setGeometry(10, 388, 620, 16);
    S_OK = AddButton(QStringLiteral("S_OK"), QString::fromUtf8("更新权限(&U)"), QRect(300, 414, 100, 30));
    S_update = AddButton(QStringLiteral("S_update"), QString::fromUtf8("追加权限(&A)"), QRect(410, 414, 100, 30));
    S_Exit = AddButton(QStringLiteral("S_Exit"), QString::fromUtf8("取消(&C)"), QRect(520, 414, 100, 30));
    S_OK->setEnabled(!readOnly);
    S_update->setEnabled(!readOnly);
    rights.gauge = [this](int position, int maximum) {
        // Keeps the bar out of its busy look, which a range from 0 to 0 would give.
        Gauge1->setMaximum(std::max(1, maximum));
        Gauge1->setValue(position);
    };
    connect(S_OK, &QPushButton::clicked, this, [this] { run(true); });
    connect(S_update, &QPushButton::clicked, this, [this] { run(false); });
    connect(S_Exit, &QPushButton::clicked, this, &QDialog::reject);

    rights.LoadGroupTexts();
    rights.ViewAllClient(m_userId);
    model.setOrder(QStringLiteral("devicegroupid;clientnumber"));
    cxGridDBTableView1->setGridModel(&model);
}

void TFrmSetPower::FormShow()
{
    TCaptionDialog::FormShow();
    // The group texts are read again, but not the rights: the copy dialog has put the source's
    // rights into the table before showing, and ViewAllClient with the empty user id would clear
    // them.
    rights.LoadGroupTexts();
    model.refresh();
}

void TFrmSetPower::run(bool replace)
{
    if (rights.ReadOnly())
        return;
    S_OK->setEnabled(false);
    S_update->setEnabled(false);
    const TAccessOutcome outcome = replace ? rights.ReplaceRights(m_selected) : rights.AddRights(m_selected);
    S_OK->setEnabled(true);
    S_update->setEnabled(true);
    // After Nothing, Refused or Failed the dialog stays open for another attempt.
    if (outcome == TAccessOutcome::Done)
        accept();
}
