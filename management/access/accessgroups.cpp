/*
 * Keeps weekly time zones and access groups in the database and moves them to and from the editors
 * of a TAccessPage. On saving, ApplyAccessGroup checks the right and calls SaveAccessGroup, which
 * turns each ticked slot into a zone id through StoreAccessTimeSlot and then writes the group row
 * with those ids. On showing, ShowAccessGroup reads the group row and LoadAccessTimeSlot follows
 * its zone ids back to the times. Zones are matched by digest, so the normalising of times, their
 * column order and the digest have to change together.
 */
#include "management/access/accessgroups.h"

#include "core/db/datamodule.h"
#include "core/db/query.h"
#include "core/language.h"
#include "core/texthelpers.h"

#include <QRegularExpression>
#include <QSet>

// Two neighbouring indexes share a day, and the parity picks begin or end: i = 5 gives 5 / 2 = 2,
// "Wed", and is odd, so WedEndTime. The index is not checked and must be 0 to 13.
QString AccessTimeColumn(int i)
{
    static const char *const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    return QLatin1String(days[i / 2]) + (i % 2 == 0 ? QLatin1String("BeginTime") : QLatin1String("EndTime"));
}

// Hashes the texts as they stand, so "7:05" and "07:05" give different digests;
// StoreAccessTimeSlot therefore normalises first. Texts of five characters each need no separator
// to stay distinct when joined.
QString AccessZoneDigest(const TAccessZoneTimes &times)
{
    QString joined;
    for (const QString &t : times)
        joined += t;
    return Md5Hex(joined);
}

QString AccessTimeText(const QString &editorText)
{
    static const QRegularExpression time(QStringLiteral("^(\\d{1,2}):(\\d{2})$"));
    const QRegularExpressionMatch m = time.match(editorText.trimmed());
    // The pattern checks only the shape, the ranges follow here: " 7:05 " becomes "07:05", while
    // "24:00" has the shape but fails the hour check, and "7:5" fails the pattern because minutes
    // need two digits.
    if (m.hasMatch()) {
        const int hour = m.captured(1).toInt();
        const int minute = m.captured(2).toInt();
        if (hour <= 23 && minute <= 59)
            return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    }
    return QStringLiteral("00:00");
}

// The name is ignored for the two built-in groups. The leading number and dash matter beyond
// display: GroupIdOfText in the rights code reads the group id back from them.
QString AccessGroupText(int groupId, const QString &name)
{
    if (groupId == NormallyClosedGroup)
        return QStringLiteral("0-")
               + TranslateText(QStringLiteral("Resource"), QStringLiteral("Group0"), QString::fromUtf8("常闭组"));
    if (groupId == NormallyOpenGroup)
        return QStringLiteral("1-")
               + TranslateText(QStringLiteral("Resource"), QStringLiteral("Group1"), QString::fromUtf8("常开组"));
    return QString::number(groupId) + QLatin1Char('-') + name;
}

namespace {

bool StoredGroupId(int groupId)
{
    return groupId >= FirstStoredAccessGroup && groupId <= LastAccessGroup;
}

// The AccessGroup row of a stored group; false when there is none.
bool OpenGroup(TQuery &q, int groupId)
{
    return OpenAccessQuery(q, QStringLiteral("select * from AccessGroup where AccessGroupid = :id"),
                           {{QStringLiteral("id"), groupId}})
           && !q.isEmpty();
}

// Reads the current row in AccessTimeColumn order, the same order in which the digest joins the
// times and a new zone row is written.
TAccessZoneTimes StoredTimes(TDataSet &row)
{
    TAccessZoneTimes times;
    for (int i = 0; i < AccessZoneTimeCount; ++i)
        times[static_cast<std::size_t>(i)] = row.fieldByName(AccessTimeColumn(i)).asString();
    return times;
}

} // namespace

void LoadAccessTimeSlot(TDM &dm, TAccessPage &page, int timeId, int slot)
{
    TAccessSlot &s = page.slot(slot);
    TQuery q(&dm);
    // Id 0 marks an empty slot, so it skips the query. A query that fails to open ends the same
    // way as a zone that is not found.
    if (timeId > 0
        && OpenAccessQuery(q, QStringLiteral("select * from AccessTime where AccessTimeid = :id"),
                           {{QStringLiteral("id"), timeId}})
        && !q.isEmpty()) {
        s.ticked = true;
        s.times = StoredTimes(q);
        return;
    }
    s.ticked = false;
    s.times.fill(QStringLiteral("00:00"));
}

int StoreAccessTimeSlot(TDM &dm, TAccessPage &page, int slot, QString *error)
{
    TAccessSlot &s = page.slot(slot);
    // Normalised in the page itself, so that the editors hold what is stored. This has to come
    // before the digest, or equal times typed differently would take separate zones.
    for (QString &t : s.times)
        t = AccessTimeText(t);
    const QString digest = AccessZoneDigest(s.times);

    TQuery q(&dm);
    if (!OpenAccessQuery(q, QStringLiteral("select AccessTimeid, accesstimesn from AccessTime order by AccessTimeid"), {}, error))
        return AccessTimeStoreFailed;
    // One pass serves two purposes: it looks for a zone with the same digest and collects the ids
    // in use, in case a new row is needed. With the rows in id order, the lowest matching id wins.
    QSet<int> used;
    for (q.first(); !q.eof(); q.next()) {
        const int id = q.fieldByName(QStringLiteral("AccessTimeid")).asInteger();
        used.insert(id);
        // A terminal holds zones 1 to 24 only; a row outside them is never reused.
        if (id >= 1 && id <= AccessTimeLimit && q.fieldByName(QStringLiteral("accesstimesn")).asString() == digest)
            return id;
    }
    // With ids 1, 2 and 4 in use the search stops at 3. With 1 to 24 all in use it runs to 25 and
    // nothing is inserted.
    int freeId = 1;
    while (freeId <= AccessTimeLimit && used.contains(freeId))
        ++freeId;
    if (freeId > AccessTimeLimit)
        return NoFreeAccessTime;

    QStringList columns{QStringLiteral("AccessTimeid"), QStringLiteral("accesstimesn")};
    QVariantMap values{{QStringLiteral("AccessTimeid"), freeId}, {QStringLiteral("accesstimesn"), digest}};
    for (int i = 0; i < AccessZoneTimeCount; ++i) {
        columns << AccessTimeColumn(i);
        values.insert(AccessTimeColumn(i), s.times[static_cast<std::size_t>(i)]);
    }
    // One column list builds both halves: joined with "," it names the columns, joined with ",:"
    // after a leading ":" it names the parameters, as in
    // ":AccessTimeid,:accesstimesn,:MonBeginTime". The keys in values must therefore equal the
    // column names.
    const QString sql = QStringLiteral("insert into AccessTime(%1) values(:%2)")
                            .arg(columns.join(QLatin1Char(',')), columns.join(QStringLiteral(",:")));
    if (!RunAccessStatement(dm, sql, values, error))
        return AccessTimeStoreFailed;
    return freeId;
}

bool SaveAccessGroup(TDM &dm, TAccessPage &page, int groupId, QString *error)
{
    if (!StoredGroupId(groupId))
        return false;
    // Starts as all zeros, so a slot skipped below is written as 0, an empty slot.
    std::array<int, AccessSlotCount> zones{};
    for (int k = 1; k <= AccessSlotCount; ++k) {
        if (!page.slot(k).ticked)
            continue;
        // Each zone is stored before the next slot is looked at, so two ticked slots with the same
        // times end up with the same id: the first may add the row, the second finds it by digest.
        const int zone = StoreAccessTimeSlot(dm, page, k, error);
        // Catches both special results, 25 for no free id and -1 for a database refusal; only the
        // latter comes with a reason in error.
        if (zone < 1 || zone > AccessTimeLimit)
            return false;
        zones[static_cast<std::size_t>(k - 1)] = zone;
    }

    page.groupName = page.groupName.left(AccessGroupNameLength);
    QVariantMap values{{QStringLiteral("id"), groupId}, {QStringLiteral("name"), page.groupName}};
    for (int k = 1; k <= AccessSlotCount; ++k)
        values.insert(QStringLiteral("t%1").arg(k), zones[static_cast<std::size_t>(k - 1)]);
    TQuery existing(&dm);
    const bool stored = OpenGroup(existing, groupId);
    const QString sql =
        stored ? QStringLiteral("update AccessGroup set AccessGroupName = :name, AccessTimeid1 = :t1, AccessTimeid2 = :t2,"
                                " AccessTimeid3 = :t3, AccessTimeid4 = :t4 where AccessGroupid = :id")
               : QStringLiteral("insert into AccessGroup(AccessGroupid, AccessGroupName, AccessTimeid1, AccessTimeid2,"
                                " AccessTimeid3, AccessTimeid4) values(:id, :name, :t1, :t2, :t3, :t4)");
    if (!RunAccessStatement(dm, sql, values, error))
        return false;
    // Makes sure that entry groupId exists before it is replaced. With an empty list and group 3,
    // the entries "0" to "3" are added first, then entry 3 gets its full text.
    while (page.groupList.size() <= groupId)
        page.groupList << QString::number(page.groupList.size());
    page.groupList[groupId] = AccessGroupText(groupId, page.groupName);
    return true;
}

void ShowAccessGroup(TDM &dm, TAccessPage &page, int groupId)
{
    TQuery group(&dm);
    if (StoredGroupId(groupId) && OpenGroup(group, groupId)) {
        page.groupName = group.fieldByName(QStringLiteral("AccessGroupName")).asString();
        for (int k = 1; k <= AccessSlotCount; ++k)
            LoadAccessTimeSlot(dm, page, group.fieldByName(QStringLiteral("AccessTimeid%1").arg(k)).asInteger(), k);
        return;
    }
    page.groupName.clear();
    for (TAccessSlot &s : page.timeSlots)
        s.ticked = false;
}

void FillAccessGroupList(TDM &dm, TAccessPage &page)
{
    // Names are collected by id first because the list needs an entry for each id, stored or not.
    // If only group 3 has a row, the entries after the built-in ones read "2", "3-name", "4" and
    // so on, which keeps index and id equal.
    QHash<int, QString> names;
    TQuery q(&dm);
    if (OpenAccessQuery(q, QStringLiteral("select AccessGroupid, AccessGroupName from AccessGroup"), {}))
        for (q.first(); !q.eof(); q.next())
            names.insert(q.fieldByName(QStringLiteral("AccessGroupid")).asInteger(),
                         q.fieldByName(QStringLiteral("AccessGroupName")).asString());
    page.groupList = {AccessGroupText(NormallyClosedGroup), AccessGroupText(NormallyOpenGroup)};
    for (int n = FirstStoredAccessGroup; n <= LastAccessGroup; ++n)
        page.groupList << (names.contains(n) ? AccessGroupText(n, names.value(n)) : QString::number(n));
}

bool RehashAccessTimes(TDM &dm, QString *error)
{
    TQuery zones(&dm);
    if (!OpenAccessQuery(zones, QStringLiteral("select * from AccessTime order by AccessTimeid"), {}, error))
        return false;
    // Each return false below leaves the transaction uncommitted, and its destructor undoes the
    // digests and deletions made so far.
    TAccessTransaction transaction(dm);
    for (zones.first(); !zones.eof(); zones.next()) {
        const int id = zones.fieldByName(QStringLiteral("AccessTimeid")).asInteger();
        const TAccessZoneTimes times = StoredTimes(zones);
        // Compares the exact text, so a zone with even one blank or differently written time
        // counts as not empty and gets a digest instead of being deleted.
        const bool empty = std::all_of(times.begin(), times.end(), [](const QString &t) { return t == QLatin1String("00:00"); });
        const QVariantMap key{{QStringLiteral("id"), id}};
        if (!empty) {
            if (!RunAccessStatement(dm, QStringLiteral("update AccessTime set accesstimesn = :sn where AccessTimeid = :id"),
                                    {{QStringLiteral("id"), id}, {QStringLiteral("sn"), AccessZoneDigest(times)}}, error))
                return false;
            continue;
        }
        if (!RunAccessStatement(dm, QStringLiteral("delete from AccessTime where AccessTimeid = :id"), key, error))
            return false;
        // A group can name the zone in more than one slot, so all four columns are cleared. Both
        // places of %1 in the statement take the same slot number.
        for (int k = 1; k <= AccessSlotCount; ++k)
            if (!RunAccessStatement(dm,
                                    QStringLiteral("update AccessGroup set AccessTimeid%1 = 0 where AccessTimeid%1 = :id").arg(k),
                                    key, error))
                return false;
    }
    return transaction.commit(error);
}

TAccessOutcome ApplyAccessGroup(TDM &dm, TAccessPage &page, int groupId, OperatorInterface &op, const TLoginUser &user)
{
    if (!MayRunAccessAction(AccessSetItem, user, op))
        return TAccessOutcome::Refused;
    QString error;
    if (SaveAccessGroup(dm, page, groupId, &error)) {
        op.Inform(MsgBoxCaption,
                  TranslateText(QStringLiteral("Resource"), QStringLiteral("Information15"), QString::fromUtf8("设置成功！")),
                  InfoPicture::Information);
        return TAccessOutcome::Done;
    }
    // The text in error tells the two kinds of failure apart: a database reason gives Failed,
    // while a save that stopped without one, as when no zone id was free, gives the limit message
    // and Refused.
    if (!error.isEmpty()) {
        TellAccessSaveFailure(op, error);
        return TAccessOutcome::Failed;
    }
    op.Inform(MsgBoxCaption,
              TranslateText(QStringLiteral("Resource"), QStringLiteral("Information19"),
                            QString::fromUtf8("设置失败，时间段超过限制！")),
              InfoPicture::Information);
    return TAccessOutcome::Refused;
}
