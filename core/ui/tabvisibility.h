#pragma once
// Showing and hiding the tabs of a tab row (QTabBar, QTabWidget) by rights.

// Shows or hides one tab, touching the row only when the tab's state changes. Qt's tab row lays its
// tabs out again only when its last visibility call changed something: an unchanged tab set after a
// changed one keeps the old layout, and the tabs that came or went leave a blank or overlap there.
template <class TabRow> void SetTabShown(TabRow *tabs, int index, bool shown)
{
    if (tabs->isTabVisible(index) != shown)
        tabs->setTabVisible(index, shown);
}
