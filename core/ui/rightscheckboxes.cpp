/*
 * Turns operator rights words into check boxes and back. The functions walk RightsAreas() and find
 * a box by an object name built from the area's word number and the item's position, so that name
 * is the only link between creating, reading and showing. A page may lack some boxes: reading
 * takes a missing one as unticked, showing passes over it.
 */
#include "core/ui/rightscheckboxes.h"

#include "core/operatorrights.h"

#include <QCheckBox>
#include <QVBoxLayout>
#include <QWidget>

namespace {
QString AreaBoxName(int word)
{
    return QStringLiteral("C_Power%1").arg(word);
}

QString ItemBoxName(int word, int item)
{
    return QStringLiteral("C_Power%1_%2").arg(word).arg(item);
}

QCheckBox *Box(const QWidget *page, const QString &name)
{
    return page->findChild<QCheckBox *>(name);
}
} // namespace

void CreateRightsCheckboxes(QWidget *container)
{
    auto *layout = qobject_cast<QVBoxLayout *>(container->layout());
    if (!layout)
        layout = new QVBoxLayout(container);
    for (const TRightsArea &area : RightsAreas()) {
        auto *areaBox = new QCheckBox(area.caption, container);
        areaBox->setObjectName(AreaBoxName(area.word));
        QFont bold = areaBox->font();
        bold.setBold(true);
        areaBox->setFont(bold);
        layout->addWidget(areaBox);
        // k starts at 1 because bit 0 of a word belongs to the area itself; item k owns bit k.
        for (int k = 1; k <= area.items.size(); ++k) {
            auto *itemBox = new QCheckBox(area.items.at(k - 1), container);
            itemBox->setObjectName(ItemBoxName(area.word, k));
            itemBox->setContentsMargins(20, 0, 0, 0);
            layout->addWidget(itemBox);
        }
    }
}

TRightsWords ReadRightsCheckboxes(const QWidget *page)
{
    // Value-initialised, so a word that no area uses stays 0.
    TRightsWords words{};
    for (const TRightsArea &area : RightsAreas()) {
        const QCheckBox *areaBox = Box(page, AreaBoxName(area.word));
        std::uint32_t items = 0;
        for (int k = 1; k <= area.items.size(); ++k) {
            const QCheckBox *itemBox = Box(page, ItemBoxName(area.word, k));
            // Items 1 and 3 ticked give 2 | 8 = 10.
            if (itemBox && itemBox->isChecked())
                items |= 1u << k;
        }
        words[area.word] = RightsWordFromBoxes(areaBox && areaBox->isChecked(), items);
    }
    return words;
}

void ShowRightsCheckboxes(QWidget *page, const TRightsWords &words)
{
    for (const TRightsArea &area : RightsAreas()) {
        const std::int32_t word = words[area.word];
        const bool granted = RightsAreaGranted(word);
        if (QCheckBox *areaBox = Box(page, AreaBoxName(area.word)))
            areaBox->setChecked(granted);
        for (int k = 1; k <= area.items.size(); ++k) {
            // granted is tested too, so item bits left in the word of an area that is not granted
            // do not show as ticks.
            if (QCheckBox *itemBox = Box(page, ItemBoxName(area.word, k)))
                itemBox->setChecked(granted && ((static_cast<std::uint32_t>(word) >> k) & 1u));
        }
    }
}
