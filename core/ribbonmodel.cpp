/*
 * Keeps the visibility of tabs, bars and items as separate flags and combines them only in
 * itemShown. Hiding a bar therefore leaves its items' flags untouched, and they count again once
 * the bar returns. Two lists remember the order of tabs and bars, which the hashes do not keep.
 * Setters warn about an unknown name and change nothing; queries answer false or empty.
 */
#include "core/ribbonmodel.h"
#include "core/ribbondeclaration.h"

#include <QDebug>

void TRibbonModel::addTab(const QString &tab)
{
    // Adding a tab again keeps its place in the order but makes it visible once more.
    if (!m_tabs.contains(tab))
        m_tabOrder << tab;
    m_tabs.insert(tab, true);
}

void TRibbonModel::addBar(const QString &bar, const QString &tab, const QStringList &items)
{
    if (!m_bars.contains(bar))
        m_barOrder << bar;
    m_bars.insert(bar, BarEntry{tab, items, true});
    // Item names are keys across the whole ribbon: one listed on two bars belongs to the bar added
    // last.
    for (const QString &item : items)
        m_items.insert(item, Item{bar, true});
}

void TRibbonModel::addLooseItem(const QString &item)
{
    m_items.insert(item, Item{{}, true});
}

QStringList TRibbonModel::barNames(const QString &tab) const
{
    QStringList names;
    for (const QString &bar : m_barOrder) {
        if (m_bars.value(bar).tab == tab)
            names << bar;
    }
    return names;
}

QStringList TRibbonModel::barItems(const QString &bar) const
{
    return m_bars.value(bar).items;
}

QString TRibbonModel::barTab(const QString &bar) const
{
    return m_bars.value(bar).tab;
}

bool TRibbonModel::tabVisible(const QString &tab) const
{
    return m_tabs.value(tab, false);
}

void TRibbonModel::setTabVisible(const QString &tab, bool visible)
{
    auto it = m_tabs.find(tab);
    if (it == m_tabs.end()) {
        qWarning() << "ribbon: no tab" << tab;
        return;
    }
    *it = visible;
}

bool TRibbonModel::barVisible(const QString &bar) const
{
    // For an unknown bar value() returns a default entry whose visible is true, hence the contains
    // check.
    return m_bars.value(bar).visible && m_bars.contains(bar);
}

void TRibbonModel::setBarVisible(const QString &bar, bool visible)
{
    auto it = m_bars.find(bar);
    if (it == m_bars.end()) {
        qWarning() << "ribbon: no bar" << bar;
        return;
    }
    it->visible = visible;
}

bool TRibbonModel::itemVisible(const QString &item) const
{
    return m_items.contains(item) && m_items.value(item).visible;
}

void TRibbonModel::setItemVisible(const QString &item, bool visible)
{
    auto it = m_items.find(item);
    if (it == m_items.end()) {
        qWarning() << "ribbon: no item" << item;
        return;
    }
    it->visible = visible;
}

void TRibbonModel::setItemVisibleAt(const QString &bar, int index, bool visible)
{
    // Positions count from 0: on a bar of three items 0 to 2 are valid. An unknown bar yields an
    // empty list, so every index is rejected.
    const QStringList items = barItems(bar);
    if (index < 0 || index >= items.size()) {
        qWarning() << "ribbon: no item" << index << "on" << bar;
        return;
    }
    setItemVisible(items.at(index), visible);
}

bool TRibbonModel::itemShown(const QString &item) const
{
    if (!itemVisible(item))
        return false;
    // An empty bar name marks a loose item, whose own flag decides alone.
    const QString bar = m_items.value(item).bar;
    if (bar.isEmpty())
        return true;
    return barVisible(bar) && tabVisible(barTab(bar));
}

TRibbonModel TRibbonModel::Standard()
{
    TRibbonModel ribbon;
    const TRibbonDeclaration &declaration = RibbonDeclaration();
    for (const TRibbonTabDeclaration &tab : declaration.tabs)
        ribbon.addTab(tab.tab);
    for (const TRibbonBarDeclaration &bar : declaration.bars) {
        // Skipped together with its items, so this model answers false for shell commands such as
        // S_Lock.
        if (bar.frameOwn)
            continue;
        QStringList items;
        for (const TRibbonItemDeclaration &item : bar.items)
            items << item.name;
        ribbon.addBar(bar.bar, bar.tab, items);
    }
    for (const TRibbonItemDeclaration &item : declaration.loose)
        ribbon.addLooseItem(item.name);
    return ribbon;
}
