/*
 * Makes the pieces that TRibbonArea assembles: command buttons, captioned editors, the buttons of
 * collapsed bars and the style sheet. The kind of an editor follows from its name through the
 * lists below. Department editors are trees inside a button's menu, and they are filled together
 * by FillRibbonDepartmentPickers. Widgets come back without a parent, and the caller's layout
 * takes them over.
 */
#include "core/ui/ribbonparts.h"

#include "core/ui/treefillers.h"
#include "core/ui/treehelpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidgetAction>

namespace {

// A name in none of the date, text and tree lists becomes a combo box, so a new editor of another
// kind has to be entered here.
const QStringList DateItems = {"E_From", "E_To", "E_From2", "E_To2", "E_From3", "E_To3"};
const QStringList TextItems = {"E_Uid", "E_Uid3", "E_SLength", "E_ULength", "E_deviceno", "E_Umachine"};
const QStringList TreeItems = {"E_Dept", "E_Dept2", "E_Dept3"};
// Numbers only: an employee id for the record download, a terminal number. A letter would make the
// download ask for employee 0.
const QStringList DigitItems = {"E_Uid3", "E_deviceno", "E_Umachine"};

// clone copies a node with its whole subtree, and the target tree owns the copies. Expansion and
// the current node are not carried over, so the caller sets them for each tree.
void CopyTreeItems(const QTreeWidget *from, QTreeWidget *to)
{
    to->clear();
    for (int i = 0; i < from->topLevelItemCount(); ++i)
        to->addTopLevelItem(from->topLevelItem(i)->clone());
}

// A drop-down tree on the ribbon: a button showing the chosen node, the tree in its menu.
QWidget *TreePicker(const QString &name, QWidget *parent, QTreeWidget **treeOut)
{
    // This button has a menu, which is how TRibbonPanel::addBar tells it from a command and leaves
    // a collapsed bar's menu open when it is clicked.
    auto *button = new QToolButton(parent);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setMinimumWidth(130);
    auto *menu = new QMenu(button);
    auto *tree = new QTreeWidget(menu);
    tree->setObjectName(name);
    // Marks the tree as an editor that lives in a drop-down.
    tree->setProperty("treeEditor", true);
    tree->setHeaderHidden(true);
    tree->setMinimumSize(240, 280);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(tree);
    menu->addAction(action);
    button->setMenu(menu);
    // Runs for a choice by the user and for setCurrentItem in code alike, so the button's text
    // follows the tree either way. Without a current node the text is empty.
    QObject::connect(tree, &QTreeWidget::currentItemChanged, button, [button, menu](QTreeWidgetItem *item) {
        button->setText(item ? item->text(0) : QString());
        menu->hide();
    });
    *treeOut = tree;
    return button;
}

} // namespace

const QStringList &RibbonDepartmentPickers()
{
    return TreeItems;
}

QToolButton *RibbonCommandButton(const QString &name, const QString &caption)
{
    auto *button = new QToolButton;
    button->setObjectName(name);
    button->setText(caption);
    button->setToolTip(caption);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(32, 32));
    button->setMinimumWidth(64);
    button->setFixedHeight(84);
    // A long bar scrolls rather than cutting its captions short.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return button;
}

// Builds the caption and the field beside it. The row is returned for the bar, while fieldOut
// receives the widget that holds the value; it is written unconditionally and must not be null.
QWidget *RibbonEditorRow(const QString &name, const QString &caption, QWidget **fieldOut)
{
    auto *row = new QWidget;
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(2, 0, 2, 0);
    auto *label = new QLabel(caption, row);
    label->setMinimumWidth(44);
    rowLayout->addWidget(label);
    QWidget *field = nullptr;
    if (DateItems.contains(name)) {
        auto *date = new QDateEdit(QDate::currentDate(), row);
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
        field = date;
    } else if (TextItems.contains(name)) {
        auto *edit = new QLineEdit(row);
        // The pattern also matches an empty text, so the field can be cleared.
        if (DigitItems.contains(name))
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        field = edit;
    } else if (TreeItems.contains(name)) {
        QTreeWidget *tree = nullptr;
        // The row gets the button, but the field handed back is the tree in its menu.
        rowLayout->addWidget(TreePicker(name, row, &tree));
        field = tree;
    } else {
        field = new QComboBox(row);
    }
    field->setObjectName(name);
    field->setProperty("editor", true);
    // Stored as a QObject pointer because TRibbonArea::translate reads it back as that type;
    // changing one side alone would leave the caption untranslated.
    field->setProperty("captionLabel", QVariant::fromValue(static_cast<QObject *>(label)));
    // A tree is already in its menu; adding it to the row would pull it out of there.
    if (!TreeItems.contains(name)) {
        field->setFixedWidth(130);
        rowLayout->addWidget(field);
    }
    *fieldOut = field;
    return row;
}

// Has the same size as a large command button, so the row keeps its height when a bar collapses.
// The property is what the style sheet selects it by.
QToolButton *CollapsedBarButton(const QString &bar, const QString &caption, const QIcon &icon)
{
    auto *collapsed = new QToolButton;
    collapsed->setObjectName(bar + QStringLiteral("Menu"));
    collapsed->setProperty("collapsedBar", true);
    collapsed->setText(caption);
    collapsed->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    collapsed->setIconSize(QSize(32, 32));
    collapsed->setMinimumWidth(64);
    collapsed->setFixedHeight(84);
    collapsed->setIcon(icon);
    return collapsed;
}

// The first tree is filled and limited to the operator's departments, and the others are copied
// from it, so that work is done once. The copying has to follow both steps, or the other pickers
// would show a different set.
void FillRibbonDepartmentPickers(const QList<QTreeWidget *> &pickers, const QString &operatorName)
{
    if (pickers.isEmpty())
        return;
    QTreeWidget *first = pickers.first();
    FillDeptTree(first);
    ApplyOperatorDepts(operatorName, first);
    for (int k = 1; k < pickers.size(); ++k)
        CopyTreeItems(first, pickers[k]);
    for (QTreeWidget *tree : pickers) {
        ExpandTreeEdit(tree);
        // Selecting the first node also gives the picker's button its text. A node that is already
        // current is kept, and an empty tree is left without one.
        if (!tree->currentItem() && tree->topLevelItemCount() > 0)
            tree->setCurrentItem(tree->topLevelItem(0));
    }
}

// The selectors rely on object names and properties set elsewhere: RibbonTabRow, dxRibbon1 and
// RibbonPages in the TRibbonArea constructor, ribbonBar in buildBar and collapsedBar in
// CollapsedBarButton. Renaming one there without changing it here drops its styling with no error.
QString RibbonStyleSheet()
{
    return QStringLiteral(
        "#RibbonTabRow { background: #1f4e8c; }"
        "#RibbonTabRow QToolButton { color: white; padding: 4px 8px; border: none; border-radius: 3px; background: transparent; }"
        "#RibbonTabRow QToolButton:hover { background: #2d6db5; }"
        "#RibbonTabRow QToolButton:pressed { background: #173b6b; }"
        "QTabBar#dxRibbon1::tab { color: #e8eef7; background: transparent; padding: 6px 16px; border: none; }"
        "QTabBar#dxRibbon1::tab:selected { color: #1f4e8c; background: #f4f6f9; border-top-left-radius: 3px;"
        " border-top-right-radius: 3px; }"
        "QTabBar#dxRibbon1::tab:hover:!selected { background: #2d6db5; }"
        "#RibbonPages, #RibbonPages QScrollArea, #RibbonPages QScrollArea > QWidget > QWidget { background: #f4f6f9; }"
        "QFrame[ribbonBar=\"true\"] { border-right: 1px solid #d5dbe3; }"
        "#RibbonPages QScrollBar:horizontal { height: 6px; background: transparent; border: none; }"
        "#RibbonPages QScrollBar::handle:horizontal { background: #b8c4d4; border-radius: 3px; min-width: 40px; }"
        "#RibbonPages QScrollBar::add-line, #RibbonPages QScrollBar::sub-line { width: 0; }"
        "QFrame[ribbonBar=\"true\"] QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 2px; }"
        "QFrame[ribbonBar=\"true\"] QToolButton:hover { background: #e1ebf7; border-color: #a9c4e6; }"
        "QFrame[ribbonBar=\"true\"] QToolButton:checked { background: #cfe0f5; border-color: #7fa6d8; }"
        "QToolButton[collapsedBar=\"true\"] { border: 1px solid transparent; border-radius: 3px; padding: 2px; }"
        "QToolButton[collapsedBar=\"true\"]:hover { background: #e1ebf7; border-color: #a9c4e6; }"
        "QToolButton[collapsedBar=\"true\"]::menu-indicator { subcontrol-position: bottom center; }");
}
