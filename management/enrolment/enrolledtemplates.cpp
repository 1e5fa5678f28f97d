/*
 * Turns enrolled templates held in memory into UserFinger rows. SaveUserTemplate chooses by kind
 * between two joined presses and the face bytes, and both ways end in StoreUserFinger, whose
 * result decides success.
 */
#include "management/enrolment/enrolledtemplates.h"

#include "core/settings.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/udiskexchange.h"
#include "management/enrolment/templatecache.h"

#include <algorithm>

// The buffers are indexed as finger * 2 + press, so finger 1 uses buffers 2 and 3. The row is 169
// + 169 = 338 bytes.
QByteArray TEnrolledTemplates::fingerRow(int finger) const
{
    QByteArray row;
    row.append(reinterpret_cast<const char *>(press(finger, 0)), StoredPressBytes);
    row.append(reinterpret_cast<const char *>(press(finger, 1)), StoredPressBytes);
    return row;
}

int FaceTemplateFingerId(int kind, const QString &terminalType)
{
    for (const char *prefix : {"YUMOR", "YU38", "YI71", "SUXO", "Z6"})
        if (terminalType.startsWith(QLatin1String(prefix)))
            return 13;
    return kind;
}

bool StoreUserFinger(const QString &userId, int fingerId, const QByteArray &templ)
{
    bool ok = false;
    const qulonglong id = userId.toULongLong(&ok);
    // Comparing the number's text with the input refuses ids that do not survive the conversion:
    // "007" becomes "7" and is rejected.
    if (!ok || QString::number(id) != userId)
        return false;
    return SaveUDiskTemplate(UDiskTemplate{id, fingerId + 1, templ});
}

bool SaveUserTemplate(int kind, const QString &userId, const TEnrolledTemplates &templates)
{
    if (kind == 0 || kind == 1) {
        const QByteArray row = templates.fingerRow(kind);
        if (std::all_of(row.begin(), row.end(), [](char c) { return c == 0; }))
            return false; // nothing was enrolled
        if (!StoreUserFinger(userId, kind, row))
            return false;
        // The row is already stored here, so a full cache only skips the append and the result
        // stays true.
        if (BaseSet.Enable1N && TemplateCache.count < TTemplateCache::Capacity) {
            // The press whose first byte is greater goes into the cache; on a tie the second.
            const std::uint8_t *first = templates.press(kind, 0);
            const std::uint8_t *second = templates.press(kind, 1);
            AppendToTemplateCache(userId, first[0] > second[0] ? first : second);
        }
        return true;
    }
    if (kind == 10 || kind == 11) {
        if (templates.face.isEmpty())
            return false;
        return StoreUserFinger(userId, FaceTemplateFingerId(kind, DeviceSession().terminal.MType), templates.face);
    }
    return false;
}
