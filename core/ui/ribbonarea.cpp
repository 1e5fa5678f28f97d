/*
 * Builds the ribbon from the model once and afterwards only changes what is shown, how it is
 * captioned and which buttons are pressed. The constructor makes a tab and a panel for each tab
 * name, and buildBar and buildItem fill the panels while recording every bar and item by name in
 * hash tables. applyVisibility, translate, press and release work through those tables. Changes of
 * visibility or caption alter widths, so applyVisibility and translate end by letting each panel
 * fit its bars again.
 */
#include "core/ui/ribbonarea.h"

#include "core/language.h"
#include "core/ribbonmodel.h"
#include "core/ui/ribboncaptions.h"
#include "core/ui/ribbonpanel.h"
#include "core/ui/ribbonparts.h"
#include "core/ui/standardicons.h"
#include "core/ui/tabvisibility.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

// The model is kept by reference and read again in applyVisibility and translate, so it must
// outlive the ribbon.
TRibbonArea::TRibbonArea(const TRibbonModel &model, const QString &shellBar, QWidget *parent)
    : QWidget(parent), m_model(model), m_shellBar(shellBar)
{
    setObjectName(QStringLiteral("RibbonArea"));
    auto *ribbonLayout = new QVBoxLayout(this);
    ribbonLayout->setContentsMargins(0, 0, 0, 0);
    ribbonLayout->setSpacing(0);

    // The tab row: quick-access items, the tabs, the language list.
    auto *tabRow = new QWidget(this);
    tabRow->setObjectName(QStringLiteral("RibbonTabRow"));
    auto *tabRowLayout = new QHBoxLayout(tabRow);
    tabRowLayout->setContentsMargins(6, 2, 6, 0);
    // These buttons are not entered in m_items, so commandButton does not find them and translate
    // handles them separately.
    const auto quickButton = [&](const QString &name) {
        auto *button = new QToolButton(tabRow);
        button->setObjectName(name);
        button->setText(RibbonCaptions().value(name));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setAutoRaise(true);
        tabRowLayout->addWidget(button);
        return button;
    };
    m_home = quickButton(QStringLiteral("S_Home"));
    m_languageButton = quickButton(QStringLiteral("S_Language"));
    m_tabs = new QTabBar(tabRow);
    m_tabs->setObjectName(QStringLiteral("dxRibbon1"));
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    tabRowLayout->addSpacing(12);
    tabRowLayout->addWidget(m_tabs, 1);
    m_language = new QComboBox(tabRow);
    m_language->setObjectName(QStringLiteral("C_Language"));
    m_language->setMinimumWidth(110);
    tabRowLayout->addWidget(m_language);
    ribbonLayout->addWidget(tabRow);

    auto *pages = new QStackedWidget(this);
    pages->setObjectName(QStringLiteral("RibbonPages"));
    // The height leaves room for the tallest column: three 28 pixel buttons with two gaps of 2
    // make 88, while 104 less the panel's margins of 4 above and below gives 96, or 90 with the 6
    // pixel scroll bar showing.
    pages->setFixedHeight(104);
    for (const QString &tab : m_model.tabNames()) {
        m_tabs->addTab(RibbonCaptions().value(tab));
        // The internal name travels with the tab as its data, because the visible text changes
        // with the language. tabAt reads it back.
        m_tabs->setTabData(m_tabs->count() - 1, tab);
        auto *panel = new TRibbonPanel(pages);
        panel->widget()->setObjectName(tab);
        for (const QString &bar : m_model.barNames(tab)) {
            QWidget *frame = buildBar(bar, m_model.barItems(bar));
            // The collapsed button borrows the icon of the bar's first tool button; a bar without
            // one gets an empty icon.
            const QToolButton *first = frame->findChild<QToolButton *>();
            panel->addBar(frame, CollapsedBarButton(bar, RibbonCaptions().value(bar), first ? first->icon() : QIcon()));
        }
        // The stack shows its first page by itself, which matches the first tab. That is why
        // currentChanged can be connected after the loop.
        pages->addWidget(panel);
        m_panels.insert(tab, panel);
    }
    ribbonLayout->addWidget(pages);
    // The panel follows the tab before anyone else hears of the change.
    connect(m_tabs, &QTabBar::currentChanged, pages,
            [this, pages](int index) { pages->setCurrentWidget(m_panels.value(tabAt(index))); });
}

bool TRibbonArea::event(QEvent *event)
{
    // The style sheet costs its rules matched against each of the ribbon's hundreds of widgets. Set when
    // the ribbon is first polished, before its widgets are, it is matched once, in the first message
    // handling after the ribbon was made (the splash's pause) or at the window's first show.
    if (event->type() == QEvent::Polish && styleSheet().isEmpty())
        setStyleSheet(RibbonStyleSheet());
    return QWidget::event(event);
}

// A position outside the tab row has no data and gives an empty name.
QString TRibbonArea::tabAt(int index) const
{
    return m_tabs->tabData(index).toString();
}

// An editor's field is not a QToolButton, so the cast gives null for it just as for an unknown
// name.
QToolButton *TRibbonArea::commandButton(const QString &name) const
{
    return qobject_cast<QToolButton *>(m_items.value(name));
}

// Large command buttons go straight into the row, everything else into columns of at most three.
// Five stacked items in succession make one column of three and one of two. The frame has no
// parent until TRibbonPanel::addBar places it.
QWidget *TRibbonArea::buildBar(const QString &bar, const QStringList &items)
{
    auto *frame = new QFrame;
    frame->setObjectName(bar);
    frame->setProperty("ribbonBar", true);
    frame->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    auto *layout = new QHBoxLayout(frame);
    layout->setContentsMargins(2, 0, 6, 0);
    layout->setSpacing(1);
    // Editors and the small commands of the shell stack three to a column, as a ribbon group shows them.
    const bool small = bar == m_shellBar;
    QVBoxLayout *column = nullptr;
    for (const QString &name : items) {
        QWidget *item = buildItem(name);
        auto *button = qobject_cast<QToolButton *>(item);
        if (button)
            button->setIcon(StandardIcon(RibbonIconName(name)));
        if (button && !small) {
            // Ends the open column, so that a later editor starts a new one to the right of this
            // button instead of joining the column to its left.
            column = nullptr;
            layout->addWidget(button);
            continue;
        }
        if (button) {
            // Overrides the tall layout that RibbonCommandButton gave the button, so that three
            // fit in a column.
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setIconSize(QSize(18, 18));
            button->setFixedHeight(28);
        }
        if (!column || column->count() == 3) {
            column = new QVBoxLayout;
            column->setSpacing(2);
            column->setAlignment(Qt::AlignTop);
            layout->addLayout(column);
        }
        column->addWidget(item);
    }
    m_bars.insert(bar, frame);
    return frame;
}

// The name alone decides between editor and command. Both tables are filled here: m_items with the
// widget that holds the value or the command, m_itemRows with the widget that stands in the bar.
// For a command they are the same button.
QWidget *TRibbonArea::buildItem(const QString &name)
{
    // An item without a declared caption shows its own name.
    const QString caption = RibbonCaptions().value(name, name);
    const bool editor = name.startsWith(QLatin1String("E_")) || name == QLatin1String("C_U");
    if (!editor) {
        QToolButton *button = RibbonCommandButton(name, caption);
        m_items.insert(name, button);
        m_itemRows.insert(name, button);
        return button;
    }
    QWidget *field = nullptr;
    QWidget *row = RibbonEditorRow(name, caption, &field);
    m_items.insert(name, field);
    m_itemRows.insert(name, row);
    return row;
}

void TRibbonArea::applyVisibility()
{
    for (int i = 0; i < m_tabs->count(); ++i)
        SetTabShown(m_tabs, i, m_model.tabVisible(tabAt(i)));
    // Bars are hidden through their panel, which also keeps the flag that fit uses to leave them
    // out of its sum.
    for (auto it = m_bars.begin(); it != m_bars.end(); ++it)
        m_panels.value(m_model.barTab(it.key()))->setBarShown(it.value(), m_model.barVisible(it.key()));
    // The whole row is hidden rather than the field, so an editor's caption goes with it. A tree
    // field sits in a menu, and hiding it alone would leave its button on the ribbon.
    for (auto it = m_itemRows.begin(); it != m_itemRows.end(); ++it)
        it.value()->setVisible(m_model.itemVisible(it.key()));
    // Comes last because the bars' size hints depend on which items are visible.
    for (TRibbonPanel *panel : std::as_const(m_panels))
        panel->fit();
}

// Run this after the form's translation: a command's hint falls back on the button text, which has
// to be in the new language by then.
void TRibbonArea::translate()
{
    for (int i = 0; i < m_tabs->count(); ++i)
        m_tabs->setTabText(i, TranslateText(MainSection, tabAt(i) + QStringLiteral(".Caption"), m_tabs->tabText(i)));
    for (auto it = m_items.begin(); it != m_items.end(); ++it) {
        const QString name = it.key();
        if (auto *button = qobject_cast<QToolButton *>(it.value())) {
            // The form's translation gave the caption; the hint defaults to it.
            button->setToolTip(TranslateText(MainSection, name + QStringLiteral(".Hint"), button->text()));
            continue;
        }
        // RibbonEditorRow stored the caption label in this property; a field without it is
        // skipped.
        auto *label = qobject_cast<QLabel *>(qvariant_cast<QObject *>(it.value()->property("captionLabel")));
        if (!label)
            continue;
        label->setText(TranslateText(MainSection, name + QStringLiteral(".Caption"), label->text()));
        it.value()->setToolTip(TranslateText(MainSection, name + QStringLiteral(".Hint"), label->text()));
    }
    for (QToolButton *quick : {m_home, m_languageButton})
        quick->setToolTip(TranslateText(MainSection, quick->objectName() + QStringLiteral(".Hint"), quick->text()));
    // A collapsed button carries the caption of its bar, which the bar itself does not display.
    for (auto it = m_bars.begin(); it != m_bars.end(); ++it) {
        QToolButton *collapsed = m_panels.value(m_model.barTab(it.key()))->collapsedButton(it.value());
        collapsed->setText(TranslateText(MainSection, it.key() + QStringLiteral(".Caption"), RibbonCaptions().value(it.key())));
    }
    for (TRibbonPanel *panel : std::as_const(m_panels))
        panel->fit();
}

void TRibbonArea::release(const QStringList &names)
{
    for (const QString &name : names) {
        if (QToolButton *b = commandButton(name)) {
            // setChecked has no effect on a button that is not checkable, so this comes first.
            // Names that are not commands are passed over.
            b->setCheckable(true);
            b->setChecked(false);
        }
    }
}

void TRibbonArea::press(const QString &name)
{
    if (QToolButton *b = commandButton(name)) {
        b->setCheckable(true);
        b->setChecked(true);
    }
}
