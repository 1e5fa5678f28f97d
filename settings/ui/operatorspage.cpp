/*
 * Builds the operators tab and keeps its parts in step. Choosing a group shows its rights and
 * operators and then its first operator, whose departments and terminals are ticked in the two
 * trees. The apply buttons read the ticks back and hand them to the editor object, which does the
 * storing; the lists change only after it reports Done. If the change touched the operator now at
 * work, the main window is told. Two fields carry the state between the handlers: the id of the
 * group shown, and a flag that stops the area boxes from ticking their items while code sets them.
 */
#include "core/db/operatorpassword.h"
#include "core/operatorrights.h"
#include "core/ui/formtranslation.h"
#include "core/ui/rightscheckboxes.h"
#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"
#include "settings/operators.h"
#include "settings/ui/pagewidgets.h"
#include "settings/ui/settingspages.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// The operators page: groups and their rights above, the operators of the shown group and their
// departments and terminals below.
class TOperatorsPage : public TTabPage
{
public:
    // The order counts: the rights boxes are created before the loop further down looks them up by
    // name, and the lists and trees before the handlers that use them are connected.
    explicit TOperatorsPage(const TPageContext &context) : TTabPage(context)
    {
        setObjectName(QStringLiteral("TabSheet15"));
        m_editor = std::make_unique<TOperatorsEditor>(*context.dm, *context.op);
        auto *layout = new QVBoxLayout(this);

        auto *upper = new QGridLayout;
        upper->addWidget(NamedLabel("LabelOpGroups", "用户组列表：", this), 0, 0);
        upper->addWidget(NamedLabel("LabelOpRights", "用户权限：", this), 0, 1, 1, 3);
        L_Group = Named(new QListWidget(this), "L_Group");
        upper->addWidget(L_Group, 1, 0, 3, 1);
        ScrollBox1 = Named(new QScrollArea(this), "ScrollBox1");
        auto *rights = new QWidget;
        rights->setObjectName(QStringLiteral("RightsBoxes"));
        CreateRightsCheckboxes(rights);
        // The scroll area takes over ownership of the box panel, which was made without a parent.
        ScrollBox1->setWidget(rights);
        ScrollBox1->setWidgetResizable(true);
        upper->addWidget(ScrollBox1, 1, 1, 3, 3);
        E_Group = NamedEdit("E_Group", OperatorNameLength, this);
        upper->addWidget(E_Group, 4, 0);
        auto *groupButtons = new QHBoxLayout;
        Button30 = NamedButton("Button30", "增加", this);
        Button31 = NamedButton("Button31", "删除", this);
        groupButtons->addWidget(Button30);
        groupButtons->addWidget(Button31);
        upper->addLayout(groupButtons, 5, 0);
        Button32 = NamedButton("Button32", "全选", this);
        Button33 = NamedButton("Button33", "反选", this);
        Button34 = NamedButton("Button34", "应用", this);
        upper->addWidget(Button32, 4, 1);
        upper->addWidget(Button33, 4, 2);
        upper->addWidget(Button34, 4, 3);
        upper->setColumnStretch(0, 2);
        for (int column = 1; column <= 3; ++column)
            upper->setColumnStretch(column, 1);
        layout->addLayout(upper, 1);

        auto *lower = new QGridLayout;
        lower->addWidget(NamedLabel("LabelOpUsers", "用户列表：", this), 0, 0);
        lower->addWidget(NamedLabel("LabelOpDepts", "管理部门：", this), 0, 1, 1, 2);
        lower->addWidget(NamedLabel("LabelOpTerminals", "管理终端：", this), 0, 3, 1, 2);
        L_User = Named(new QListWidget(this), "L_User");
        lower->addWidget(L_User, 1, 0);
        cxTreeView5 = Tree("cxTreeView5");
        cxTreeView6 = Tree("cxTreeView6");
        lower->addWidget(cxTreeView5, 1, 1, 1, 2);
        lower->addWidget(cxTreeView6, 1, 3, 1, 2);
        E_User3 = NamedEdit("E_User3", OperatorNameLength, this);
        lower->addWidget(E_User3, 2, 0);
        auto *userButtons = new QHBoxLayout;
        Button35 = NamedButton("Button35", "增加", this);
        Button36 = NamedButton("Button36", "删除", this);
        userButtons->addWidget(Button35);
        userButtons->addWidget(Button36);
        lower->addLayout(userButtons, 3, 0);
        Button40 = NamedButton("Button40", "修改为初始密码(917364)", this);
        lower->addWidget(Button40, 4, 0);
        Button37 = NamedButton("Button37", "全选", this);
        Button38 = NamedButton("Button38", "反选", this);
        Button94 = NamedButton("Button94", "全选", this);
        Button95 = NamedButton("Button95", "反选", this);
        Button39 = NamedButton("Button39", "应用", this);
        lower->addWidget(Button37, 2, 1);
        lower->addWidget(Button38, 2, 2);
        lower->addWidget(Button94, 2, 3);
        lower->addWidget(Button95, 2, 4);
        lower->addWidget(Button39, 3, 4);
        layout->addLayout(lower, 1);

        // Only the box of a whole area gets the cascade. The area is captured by value, so the
        // handler does not depend on the loop's reference.
        for (const TRightsArea &area : RightsAreas())
            if (QCheckBox *box = findChild<QCheckBox *>(QStringLiteral("C_Power%1").arg(area.word)))
                connect(box, &QCheckBox::toggled, this, [this, area](bool ticked) { cascade(area, ticked); });
        // itemClicked comes from the mouse and not from setCurrentRow, so code that changes the
        // row has to call showGroup or showOperator itself.
        connect(L_Group, &QListWidget::itemClicked, this, [this] { groupClicked(); });
        connect(L_User, &QListWidget::itemClicked, this, [this] { showOperator(); });
        connect(Button32, &QPushButton::clicked, this, [this] { tickAllRights(); });
        connect(Button33, &QPushButton::clicked, this, [this] { invertRights(); });
        connect(Button34, &QPushButton::clicked, this, [this] { applyRights(); });
        connect(Button30, &QPushButton::clicked, this, [this] { addGroup(); });
        connect(Button31, &QPushButton::clicked, this, [this] { deleteGroup(); });
        connect(Button35, &QPushButton::clicked, this, [this] { addOperator(); });
        connect(Button36, &QPushButton::clicked, this, [this] { deleteOperator(); });
        connect(Button40, &QPushButton::clicked, this, [this] { resetPassword(); });
        connect(Button37, &QPushButton::clicked, this, [this] { setAll(cxTreeView5); });
        connect(Button94, &QPushButton::clicked, this, [this] { setAll(cxTreeView6); });
        connect(Button38, &QPushButton::clicked, this, [this] { invert(cxTreeView5); });
        connect(Button95, &QPushButton::clicked, this, [this] { invert(cxTreeView6); });
        connect(Button39, &QPushButton::clicked, this, [this] { applyScope(); });
    }

    // Both trees are filled before a group is chosen, because showing its first operator sets
    // ticks on their nodes. They are rebuilt at every showing, so changed departments and
    // terminals appear, and unsaved ticks are lost.
    void pageShown() override
    {
        m_rightsUpdating = false;
        showResetCaption();
        cxTreeView5->clear();
        FillDeptTree(cxTreeView5);
        cxTreeView6->clear();
        FillDeviceTree(cxTreeView6);
        cxTreeView6->expandAll();
        L_Group->clear();
        L_Group->addItems(m_editor->Groups());
        if (L_Group->count() > 0) {
            L_Group->setCurrentRow(0);
            showGroup(L_Group->item(0)->text());
            selectFirstOperator();
        }
    }

    void retranslate() override
    {
        TranslateControls(this, QStringLiteral("FrmMain"));
        // The translation may have replaced the button's text, so the part in brackets is put back
        // afterwards.
        showResetCaption();
    }

private:
    QTreeWidget *Tree(const char *name)
    {
        auto *tree = Named(new QTreeWidget(this), name);
        tree->setHeaderHidden(true);
        tree->setSelectionBehavior(QAbstractItemView::SelectRows);
        TickNodesOnClick(tree);
        return tree;
    }

    // The reset button shows the initial operator password, whatever the setting holds now.
    void showResetCaption()
    {
        // Cuts the caption at its last opening bracket and appends the current value, so repeated
        // calls do not pile up brackets. A caption without one just gets it added, and earlier
        // brackets in a translated text survive.
        QString caption = Button40->text();
        const qsizetype open = caption.lastIndexOf(QLatin1Char('('));
        if (open >= 0)
            caption.truncate(open);
        Button40->setText(caption + QLatin1Char('(') + InitialOperatorPassword() + QLatin1Char(')'));
    }

    // Passes an area's tick on to its items, named C_Power, the area's word, an underscore and a
    // number from 1. An area with three items tries _1 to _3, and a box that does not exist is
    // passed over.
    void cascade(const TRightsArea &area, bool ticked)
    {
        if (m_rightsUpdating)
            return;
        for (int k = 1; k <= area.items.size(); ++k)
            if (QCheckBox *item = findChild<QCheckBox *>(QStringLiteral("C_Power%1_%2").arg(area.word).arg(k)))
                item->setChecked(ticked);
    }

    QList<QCheckBox *> rightsBoxes() const { return ScrollBox1->widget()->findChildren<QCheckBox *>(); }

    // Needs no guard against the cascade, which would set the items to the same value.
    void tickAllRights()
    {
        for (QCheckBox *box : rightsBoxes())
            box->setChecked(true);
    }

    void invertRights()
    {
        // Without the flag an area box would overwrite its items before their turn. With area and
        // item both off, switching the area on would tick the item, and the loop would then clear
        // it again.
        m_rightsUpdating = true;
        for (QCheckBox *box : rightsBoxes())
            box->setChecked(!box->isChecked());
        m_rightsUpdating = false;
    }

    // Makes a group the target of applyRights and addOperator through its id. The trees are not
    // touched here, so a caller that wants them to match follows with selectFirstOperator.
    void showGroup(const QString &name)
    {
        const TOperatorGroup group = m_editor->Group(name);
        m_selectedGroupId = group.id;
        m_rightsUpdating = true; // the words are shown as stored, item by item
        ShowRightsCheckboxes(ScrollBox1->widget(), group.words);
        m_rightsUpdating = false;
        L_User->clear();
        L_User->addItems(group.operators);
    }

    // Does nothing for a group without operators; the trees then keep their ticks.
    void selectFirstOperator()
    {
        if (L_User->count() == 0)
            return;
        L_User->setCurrentRow(0);
        showOperator();
    }

    // The current item of a list can be unselected, so both are checked. An empty string stands
    // for no operator.
    QString selectedOperator() const
    {
        QListWidgetItem *item = L_User->currentItem();
        return item && item->isSelected() ? item->text() : QString();
    }

    void showOperator()
    {
        const QString name = selectedOperator();
        if (name.isEmpty())
            return;
        // The scope is looked up under the name in capitals, while the list keeps the spelling it
        // was given.
        ApplyOperatorDepts(name.toUpper(), cxTreeView5);
        ApplyOperatorDevices(name.toUpper(), cxTreeView6);
    }

    void groupClicked()
    {
        QListWidgetItem *item = L_Group->currentItem();
        if (!item)
            return;
        showGroup(item->text());
        selectFirstOperator();
    }

    void operatorChanged() { frame().operatorChanged(); }

    void applyRights()
    {
        // Ids start above 0; 0 means that no group is shown.
        if (m_selectedGroupId <= 0)
            return;
        const TOperatorsResult result = m_editor->ApplyRights(m_selectedGroupId, ReadRightsCheckboxes(ScrollBox1->widget()));
        if (result.outcome != TActionOutcome::Done)
            return;
        // What was stored is what the boxes show (the admin group keeps its operators page).
        showGroupWords();
        // Comes last, when the rights are stored and the boxes already show them.
        if (result.self)
            operatorChanged();
    }

    // Reads only the rights again. Unlike showGroup it leaves the list of operators alone, so the
    // selected operator and the ticks in the trees survive an apply.
    void showGroupWords()
    {
        if (QListWidgetItem *item = L_Group->currentItem()) {
            m_rightsUpdating = true;
            ShowRightsCheckboxes(ScrollBox1->widget(), m_editor->Group(item->text()).words);
            m_rightsUpdating = false;
        }
    }

    // The new group takes the rights ticked at the moment, so the boxes are right without reading
    // it back. Its id becomes the target for the next apply or new operator, and the list of
    // operators is emptied, as nobody belongs to it yet.
    void addGroup()
    {
        const QString name = E_Group->text();
        const TOperatorsResult result = m_editor->AddGroup(name, ReadRightsCheckboxes(ScrollBox1->widget()));
        if (result.outcome != TActionOutcome::Done)
            return;
        m_selectedGroupId = result.newId;
        L_Group->addItem(name);
        L_Group->setCurrentRow(L_Group->count() - 1);
        L_User->clear();
    }

    void deleteGroup()
    {
        QListWidgetItem *item = L_Group->currentItem();
        if (!item || !item->isSelected())
            return;
        if (m_editor->DeleteGroup(item->text()).outcome != TActionOutcome::Done)
            return;
        // Deleting the item also takes it out of the list, so the count below no longer includes
        // it.
        delete item;
        if (L_Group->count() > 0) {
            L_Group->setCurrentRow(0);
            showGroup(L_Group->item(0)->text());
        } else {
            // With the last group gone, the id of 0 turns applyRights into a no-op.
            m_selectedGroupId = 0;
            L_User->clear();
        }
    }

    // Collects the ids of the ticked nodes; a node's image number serves as its id, and negative
    // ones are left out. With terminalsOnly the overlay must not be 0 either: a ticked node with
    // image 12 and overlay 0 counts as a department but is skipped among terminals.
    QList<int> ticked(const QTreeWidget *tree, bool terminalsOnly) const
    {
        QList<int> ids;
        for (QTreeWidgetItem *node : TreeNodes(tree))
            if (NodeState(node) == NodeChecked && NodeImage(node) >= 0 && (!terminalsOnly || NodeOverlay(node) != 0))
                ids << NodeImage(node);
        return ids;
    }

    // The new operator joins the group shown and gets the departments ticked now. Terminals are
    // not passed; they are stored by applyScope. The trees stay as they are, so those ticks can be
    // applied to the new row at once.
    void addOperator()
    {
        if (L_Group->count() == 0)
            return;
        const QString name = E_User3->text();
        if (m_editor->AddOperator(name, m_selectedGroupId, ticked(cxTreeView5, false)).outcome != TActionOutcome::Done)
            return;
        L_User->addItem(name);
        L_User->setCurrentRow(L_User->count() - 1);
    }

    void deleteOperator()
    {
        const QString name = selectedOperator();
        if (m_editor->DeleteOperator(name).outcome != TActionOutcome::Done)
            return;
        // Removes the row, after which the first remaining operator is chosen so that the trees
        // show a scope belonging to the selection.
        delete L_User->currentItem();
        selectFirstOperator();
    }

    // The outcome is not needed, since nothing on the page depends on it.
    void resetPassword() { m_editor->ResetPassword(selectedOperator()); }

    void setAll(QTreeWidget *tree)
    {
        for (QTreeWidgetItem *node : TreeNodes(tree))
            SetNodeState(node, NodeChecked);
    }

    // Any state other than checked becomes checked. Each node is set by itself, whatever its
    // parent or children hold.
    void invert(QTreeWidget *tree)
    {
        for (QTreeWidgetItem *node : TreeNodes(tree))
            SetNodeState(node, NodeState(node) == NodeChecked ? NodeUnchecked : NodeChecked);
    }

    // Stores departments and terminals together, so applying after a change in one tree also
    // stores the ticks of the other.
    void applyScope()
    {
        const TOperatorsResult result =
            m_editor->ApplyScope(selectedOperator(), ticked(cxTreeView5, false), ticked(cxTreeView6, true));
        if (result.outcome == TActionOutcome::Done && result.self)
            operatorChanged();
    }

    std::unique_ptr<TOperatorsEditor> m_editor;
    // True only while code sets the rights boxes; cascade then returns at once. Each place that
    // sets it must clear it again, or the area boxes stop working until the page is next shown.
    bool m_rightsUpdating = false;
    // Follows showGroup, addGroup and deleteGroup rather than the list's current row, so code that
    // moves the row must update it too.
    int m_selectedGroupId = 0;
    QListWidget *L_Group, *L_User;
    QScrollArea *ScrollBox1;
    QLineEdit *E_Group, *E_User3;
    QPushButton *Button30, *Button31, *Button32, *Button33, *Button34, *Button35, *Button36, *Button37, *Button38, *Button39,
        *Button40, *Button94, *Button95;
    QTreeWidget *cxTreeView5, *cxTreeView6;
};

} // namespace

TTabPage *CreateOperatorsPage(const TPageContext &context)
{
    return new TOperatorsPage(context);
}
