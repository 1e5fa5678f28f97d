/*
 * Keeps one tab's bars in a row and moves those that do not fit into drop-down menus. Each bar has
 * a slot with two homes, a place in the row and a holder in its button's menu, and setCollapsed
 * moves the same widget between them, so its state and connections survive. fit decides which bars
 * move and runs on each resize; after other changes the caller has to run it.
 */
#include "core/ui/ribbonpanel.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

TRibbonPanel::TRibbonPanel(QWidget *parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_row = new QWidget;
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(4, 4, 4, 4);
    m_layout->setSpacing(2);
    // The stretch stays the last entry and pushes the bars to the left; addBar inserts in front of
    // it.
    m_layout->addStretch(1);
    setWidget(m_row);
}

void TRibbonPanel::addBar(QWidget *bar, QToolButton *collapsed)
{
    Slot slot;
    slot.bar = bar;
    slot.button = collapsed;
    slot.place = new QWidget(m_row);
    auto *placeLayout = new QHBoxLayout(slot.place);
    placeLayout->setContentsMargins(0, 0, 0, 0);
    placeLayout->setSpacing(0);
    placeLayout->addWidget(bar);
    placeLayout->addWidget(collapsed);
    collapsed->hide();
    collapsed->setPopupMode(QToolButton::InstantPopup);
    auto *menu = new QMenu(collapsed);
    // Has no parent here because the widget action takes ownership of it.
    slot.holder = new QWidget;
    auto *holderLayout = new QVBoxLayout(slot.holder);
    holderLayout->setContentsMargins(2, 2, 2, 2);
    auto *action = new QWidgetAction(menu);
    action->setDefaultWidget(slot.holder);
    menu->addAction(action);
    collapsed->setMenu(menu);
    // A command chosen in the menu closes it, as a menu item would (drop-down editors keep it open).
    for (QToolButton *command : bar->findChildren<QToolButton *>())
        if (!command->menu())
            connect(command, &QToolButton::clicked, menu, &QMenu::hide);
    m_layout->insertWidget(m_layout->count() - 1, slot.place);
    m_slots.push_back(slot);
}

// The pointer leads into m_slots and holds only until the next addBar.
const TRibbonPanel::Slot *TRibbonPanel::slotOf(const QWidget *bar) const
{
    for (const Slot &slot : m_slots)
        if (slot.bar == bar)
            return &slot;
    return nullptr;
}

// Does not refit the row; call fit once the bars are set, as TRibbonArea::applyVisibility does.
void TRibbonPanel::setBarShown(QWidget *bar, bool shown)
{
    for (Slot &slot : m_slots) {
        if (slot.bar == bar) {
            slot.shown = shown;
            slot.place->setVisible(shown);
            slot.bar->setVisible(shown);
        }
    }
}

bool TRibbonPanel::isCollapsed(const QWidget *bar) const
{
    const Slot *slot = slotOf(bar);
    return slot && slot->collapsed;
}

QToolButton *TRibbonPanel::collapsedButton(const QWidget *bar) const
{
    const Slot *slot = slotOf(bar);
    return slot ? slot->button : nullptr;
}

void TRibbonPanel::setCollapsed(Slot &slot, bool collapsed)
{
    if (slot.collapsed == collapsed)
        return;
    slot.collapsed = collapsed;
    if (collapsed) {
        // Adding the bar to the other layout also gives it a new parent.
        slot.holder->layout()->addWidget(slot.bar);
        slot.button->show();
    } else {
        // The menu is closed first, or it would stay open with nothing in it.
        slot.button->menu()->hide();
        slot.place->layout()->addWidget(slot.bar);
        slot.button->hide();
    }
    // A change of parent hides a widget, so the visibility wanted is set again.
    slot.bar->setVisible(slot.shown);
}

// Widths come from size hints, not from the present state, so bars also return to the row when
// room appears. With bars of 300, 250 and 200, buttons of 64, spacing 2 and 650 available, no
// collapse needs 754 and one needs 618, so only the last bar collapses.
void TRibbonPanel::fit()
{
    QVector<Slot *> shown;
    for (Slot &slot : m_slots)
        if (slot.shown)
            shown.push_back(&slot);
    const QMargins margins = m_layout->contentsMargins();
    const int available = viewport()->width() - margins.left() - margins.right();
    const int spacing = m_layout->spacing();
    // The fewest bars collapsed, from the right, that let the row fit.
    int collapsedCount = 0;
    for (; collapsedCount < shown.size(); ++collapsedCount) {
        int width = qMax<qsizetype>(0, shown.size() - 1) * spacing;
        for (qsizetype i = 0; i < shown.size(); ++i) {
            const bool collapse = i >= shown.size() - collapsedCount;
            width += collapse ? shown[i]->button->sizeHint().width() : shown[i]->bar->sizeHint().width();
        }
        if (width <= available)
            break;
    }
    // If no count fits, the loop ends with all shown bars counted, and they all collapse.
    for (qsizetype i = 0; i < shown.size(); ++i)
        setCollapsed(*shown[i], i >= shown.size() - collapsedCount);
}

void TRibbonPanel::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    fit();
}
