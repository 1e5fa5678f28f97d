/*
 * Flattens the ribbon declaration into one lookup from name to caption, built on the first call
 * and shared by later ones. Tabs, bars, items and quick-access items share a single key space, so
 * a name declared twice keeps the caption added last.
 */
#include "core/ui/ribboncaptions.h"
#include "core/ribbondeclaration.h"

const QHash<QString, QString> &RibbonCaptions()
{
    static const QHash<QString, QString> captions = [] {
        QHash<QString, QString> c;
        const TRibbonDeclaration &d = RibbonDeclaration();
        const auto add = [&c](const QString &name, const char *caption) {
            // A null caption leaves no entry, so the caller's default for value() applies.
            if (caption)
                c.insert(name, QString::fromUtf8(caption));
        };
        for (const TRibbonTabDeclaration &tab : d.tabs)
            add(tab.tab, tab.caption);
        for (const TRibbonBarDeclaration &bar : d.bars) {
            add(bar.bar, bar.caption);
            for (const TRibbonItemDeclaration &item : bar.items)
                add(item.name, item.caption);
        }
        for (const TRibbonItemDeclaration &item : d.quickAccess)
            add(item.name, item.caption);
        return c;
    }();
    return captions;
}
