/*
 * Keeps fingerprint templates in one block of equal slots, with a parallel list that names the
 * employee of each slot. Loading, appending and removing change the slot, the id and the count
 * together, so entry i of the list belongs to slot i and the used slots have no gaps. A search can
 * therefore take the first slot and the count, and look up its hit in the list.
 */
#include "management/enrolment/templatecache.h"

#include "core/db/datamodule.h"
#include "core/db/sqldialect.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/settings.h"

#include <algorithm>
#include <cstring>

TTemplateCache TemplateCache;

// The index is not checked: the array must exist and i must lie from 0 to Capacity - 1. Slot 2
// starts at byte 512.
std::uint8_t *TTemplateCache::slot(int i)
{
    return slotArray.get() + static_cast<std::size_t>(i) * SlotBytes;
}
const std::uint8_t *TTemplateCache::slot(int i) const
{
    return slotArray.get() + static_cast<std::size_t>(i) * SlotBytes;
}

void TTemplateCache::clear()
{
    if (!slotArray)
        slotArray = std::make_unique<std::uint8_t[]>(static_cast<std::size_t>(Capacity) * SlotBytes);
    std::memset(slotArray.get(), 0, static_cast<std::size_t>(Capacity) * SlotBytes);
    ids.clear();
    count = 0;
}

void LoadTemplateCache(const std::function<void(const QString &)> &showStatus)
{
    if (showStatus)
        showStatus(TranslateText(QStringLiteral("Message"), QStringLiteral("Msg153"), QString::fromUtf8("正在加载指纹模板...")));
    TemplateCache.clear();
    BusyFlag = true;

    TQuery q(DM);
    // The limit on Fingerid keeps other rows of the table out, such as the face row with finger id
    // 13.
    q.setSql(QStringLiteral("select Userid, Fingerid, FPTemplate from UserFinger where Fingerid < 10 order by ")
             + NumericIdOrder(DM->kind(), QStringLiteral("Userid")) + QStringLiteral(", Fingerid"));
    if (q.open()) {
        TQuery remove(DM);
        remove.setSql(QStringLiteral("delete from UserFinger where Userid=:u and Fingerid=:f"));
        for (q.first(); !q.eof() && TemplateCache.count < TTemplateCache::Capacity; q.next()) {
            // Other events are handled during the long loop; BusyFlag is set meanwhile.
            ProcessMessages();
            const QString userId = q.fieldByName(QStringLiteral("Userid")).asString();
            const QByteArray templ = q.fieldByName(QStringLiteral("FPTemplate")).asBytes();
            if (templ.isEmpty()) {
                remove.setParam(QStringLiteral("u"), userId);
                remove.setParam(QStringLiteral("f"), q.fieldByName(QStringLiteral("Fingerid")).asInteger());
                remove.execSql();
                continue;
            }
            // A longer template is cut to 169 bytes. The other 87 bytes of the slot are still zero
            // from clear().
            const int n = std::min<int>(static_cast<int>(templ.size()), TTemplateCache::StoredPressBytes);
            std::memcpy(TemplateCache.slot(TemplateCache.count), templ.constData(), static_cast<std::size_t>(n));
            TemplateCache.ids << userId;
            ++TemplateCache.count;
        }
    }

    BaseSet.LoadedFP = true;
    BusyFlag = false;
    if (showStatus)
        showStatus(TranslateText(QStringLiteral("FrmMain"), QStringLiteral("SB_.Panels[2].Text"), QString()));
}

bool AppendToTemplateCache(const QString &userId, const std::uint8_t *templ256)
{
    // A finger can be saved before any loading, so the array may not exist yet.
    if (!TemplateCache.slotArray)
        TemplateCache.clear();
    // A full cache is left unchanged and the caller gets false.
    if (TemplateCache.count >= TTemplateCache::Capacity)
        return false;
    std::memcpy(TemplateCache.slot(TemplateCache.count), templ256, TTemplateCache::SlotBytes);
    TemplateCache.ids << userId;
    ++TemplateCache.count;
    return true;
}

// The order of the entries is not kept. With the ids 7, 5, 7 and employee 7 removed, the last 7
// moves to the front, is found again and replaced by 5, and one entry remains.
void PruneTemplateCache(const QString &userId)
{
    if (!BaseSet.LoadedFP || !TemplateCache.slotArray)
        return;
    int i = 0;
    while (i < TemplateCache.count) {
        if (TemplateCache.ids.at(i) != userId) {
            ++i;
            continue;
        }
        // The last entry takes the place of the removed one, which is then looked at again.
        const int last = TemplateCache.count - 1;
        if (i != last) {
            std::memcpy(TemplateCache.slot(i), TemplateCache.slot(last), TTemplateCache::SlotBytes);
            TemplateCache.ids[i] = TemplateCache.ids.at(last);
        }
        // Slots from count onwards stay zero, as clear() leaves them.
        std::memset(TemplateCache.slot(last), 0, TTemplateCache::SlotBytes);
        TemplateCache.ids.removeLast();
        --TemplateCache.count;
    }
}
