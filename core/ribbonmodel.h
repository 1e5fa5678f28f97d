#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// The main window's ribbon as plain data: tabs, the bars on them with their items in order, and
// the few items that sit outside a bar (menu commands, page tab sheets). The operator's rights are
// applied to this model; the main window renders it. Items are addressed by name, or by position
// within their bar where the rights words count positions.
class TRibbonModel
{
public:
    void addTab(const QString &tab);
    void addBar(const QString &bar, const QString &tab, const QStringList &items);
    // An item outside any bar (a context-menu command, a tab sheet of a page): only its own
    // visibility counts.
    void addLooseItem(const QString &item);

    bool hasTab(const QString &tab) const { return m_tabs.contains(tab); }
    bool hasBar(const QString &bar) const { return m_bars.contains(bar); }
    bool hasItem(const QString &item) const { return m_items.contains(item); }

    QStringList tabNames() const { return m_tabOrder; }
    QStringList barNames(const QString &tab) const;
    QStringList barItems(const QString &bar) const;
    QString barTab(const QString &bar) const;

    bool tabVisible(const QString &tab) const;
    void setTabVisible(const QString &tab, bool visible);
    bool barVisible(const QString &bar) const;
    void setBarVisible(const QString &bar, bool visible);
    bool itemVisible(const QString &item) const;
    void setItemVisible(const QString &item, bool visible);
    void setItemVisibleAt(const QString &bar, int index, bool visible);

    // What the operator can actually reach: the item, its bar and the bar's tab all visible.
    bool itemShown(const QString &item) const;

    // The ribbon of the main program as core/ribbondeclaration.h declares it (without the frame's own
    // bar, which the main window adds), with every tab, bar and item visible.
    static TRibbonModel Standard();

private:
    struct BarEntry
    {
        QString tab;
        QStringList items;
        bool visible = true;
    };
    struct Item
    {
        QString bar; // empty: outside any bar
        bool visible = true;
    };

    QStringList m_tabOrder;
    QHash<QString, bool> m_tabs;
    QStringList m_barOrder;
    QHash<QString, BarEntry> m_bars;
    QHash<QString, Item> m_items;
};
