/*
 * Builds the terminal dialog's zone list from a fixed table and converts times between UTC and a
 * listed zone. LoadTimeZones turns the rows into TTimeZone objects, owned by a map under their
 * lower-case display names, and skips rows for which the system has no zone. A second pass picks
 * the computer's own zone by trying rules from the most exact to the loosest, and keeps a bare
 * pointer into that map. Conversions then depend only on the QTimeZone held by the object asked.
 */
#include "devicecomm/timezones.h"

#include <QFile>
#include <QFileInfo>
#include <functional>

namespace {
// The Windows zone ids with the display names the terminal dialog has always shown and stored.
struct WindowsZone
{
    // Handed to Qt's Windows-id lookups and kept as TimeZoneName(), so it must be spelled exactly
    // as Windows spells it; a misspelt row finds no zone and drops out of the list.
    const char *id;
    // Lower-cased, this becomes the map key. The offset inside it is only text: conversions take
    // theirs from the QTimeZone, daylight saving included.
    const char *display;
};

// The order of rows decides ties, because the first row that satisfies a rule becomes the default.
// Several +01:00 rows follow the same daylight-saving rules today, and among those W. Europe
// Standard Time wins over Central Europe Standard Time because it stands earlier.
constexpr WindowsZone WindowsZones[] = {
    {"Dateline Standard Time", "(UTC-12:00) International Date Line West"},
    {"UTC-11", "(UTC-11:00) Coordinated Universal Time-11"},
    {"Aleutian Standard Time", "(UTC-10:00) Aleutian Islands"},
    {"Hawaiian Standard Time", "(UTC-10:00) Hawaii"},
    {"Marquesas Standard Time", "(UTC-09:30) Marquesas Islands"},
    {"Alaskan Standard Time", "(UTC-09:00) Alaska"},
    {"UTC-09", "(UTC-09:00) Coordinated Universal Time-09"},
    {"Pacific Standard Time (Mexico)", "(UTC-08:00) Baja California"},
    {"UTC-08", "(UTC-08:00) Coordinated Universal Time-08"},
    {"Pacific Standard Time", "(UTC-08:00) Pacific Time (US & Canada)"},
    {"US Mountain Standard Time", "(UTC-07:00) Arizona"},
    {"Mountain Standard Time (Mexico)", "(UTC-07:00) Chihuahua, La Paz, Mazatlan"},
    {"Mountain Standard Time", "(UTC-07:00) Mountain Time (US & Canada)"},
    {"Yukon Standard Time", "(UTC-07:00) Yukon"},
    {"Central America Standard Time", "(UTC-06:00) Central America"},
    {"Central Standard Time", "(UTC-06:00) Central Time (US & Canada)"},
    {"Easter Island Standard Time", "(UTC-06:00) Easter Island"},
    {"Central Standard Time (Mexico)", "(UTC-06:00) Guadalajara, Mexico City, Monterrey"},
    {"Canada Central Standard Time", "(UTC-06:00) Saskatchewan"},
    {"SA Pacific Standard Time", "(UTC-05:00) Bogota, Lima, Quito, Rio Branco"},
    {"Eastern Standard Time (Mexico)", "(UTC-05:00) Chetumal"},
    {"Eastern Standard Time", "(UTC-05:00) Eastern Time (US & Canada)"},
    {"Haiti Standard Time", "(UTC-05:00) Haiti"},
    {"Cuba Standard Time", "(UTC-05:00) Havana"},
    {"US Eastern Standard Time", "(UTC-05:00) Indiana (East)"},
    {"Turks And Caicos Standard Time", "(UTC-05:00) Turks and Caicos"},
    {"Paraguay Standard Time", "(UTC-04:00) Asuncion"},
    {"Atlantic Standard Time", "(UTC-04:00) Atlantic Time (Canada)"},
    {"Venezuela Standard Time", "(UTC-04:00) Caracas"},
    {"Central Brazilian Standard Time", "(UTC-04:00) Cuiaba"},
    {"SA Western Standard Time", "(UTC-04:00) Georgetown, La Paz, Manaus, San Juan"},
    {"Pacific SA Standard Time", "(UTC-04:00) Santiago"},
    {"Newfoundland Standard Time", "(UTC-03:30) Newfoundland"},
    {"Tocantins Standard Time", "(UTC-03:00) Araguaina"},
    {"E. South America Standard Time", "(UTC-03:00) Brasilia"},
    {"SA Eastern Standard Time", "(UTC-03:00) Cayenne, Fortaleza"},
    {"Argentina Standard Time", "(UTC-03:00) City of Buenos Aires"},
    {"Greenland Standard Time", "(UTC-03:00) Greenland"},
    {"Montevideo Standard Time", "(UTC-03:00) Montevideo"},
    {"Magallanes Standard Time", "(UTC-03:00) Punta Arenas"},
    {"Saint Pierre Standard Time", "(UTC-03:00) Saint Pierre and Miquelon"},
    {"Bahia Standard Time", "(UTC-03:00) Salvador"},
    {"UTC-02", "(UTC-02:00) Coordinated Universal Time-02"},
    {"Azores Standard Time", "(UTC-01:00) Azores"},
    {"Cape Verde Standard Time", "(UTC-01:00) Cabo Verde Is."},
    {"UTC", "(UTC) Coordinated Universal Time"},
    {"GMT Standard Time", "(UTC+00:00) Dublin, Edinburgh, Lisbon, London"},
    {"Greenwich Standard Time", "(UTC+00:00) Monrovia, Reykjavik"},
    {"Sao Tome Standard Time", "(UTC+00:00) Sao Tome"},
    {"Morocco Standard Time", "(UTC+01:00) Casablanca"},
    {"W. Europe Standard Time", "(UTC+01:00) Amsterdam, Berlin, Bern, Rome, Stockholm, Vienna"},
    {"Central Europe Standard Time", "(UTC+01:00) Belgrade, Bratislava, Budapest, Ljubljana, Prague"},
    {"Romance Standard Time", "(UTC+01:00) Brussels, Copenhagen, Madrid, Paris"},
    {"Central European Standard Time", "(UTC+01:00) Sarajevo, Skopje, Warsaw, Zagreb"},
    {"W. Central Africa Standard Time", "(UTC+01:00) West Central Africa"},
    {"Jordan Standard Time", "(UTC+02:00) Amman"},
    {"GTB Standard Time", "(UTC+02:00) Athens, Bucharest"},
    {"Middle East Standard Time", "(UTC+02:00) Beirut"},
    {"Egypt Standard Time", "(UTC+02:00) Cairo"},
    {"E. Europe Standard Time", "(UTC+02:00) Chisinau"},
    {"Syria Standard Time", "(UTC+02:00) Damascus"},
    {"West Bank Standard Time", "(UTC+02:00) Gaza, Hebron"},
    {"South Africa Standard Time", "(UTC+02:00) Harare, Pretoria"},
    {"FLE Standard Time", "(UTC+02:00) Helsinki, Kyiv, Riga, Sofia, Tallinn, Vilnius"},
    {"Israel Standard Time", "(UTC+02:00) Jerusalem"},
    {"South Sudan Standard Time", "(UTC+02:00) Juba"},
    {"Kaliningrad Standard Time", "(UTC+02:00) Kaliningrad"},
    {"Sudan Standard Time", "(UTC+02:00) Khartoum"},
    {"Libya Standard Time", "(UTC+02:00) Tripoli"},
    {"Namibia Standard Time", "(UTC+02:00) Windhoek"},
    {"Arabic Standard Time", "(UTC+03:00) Baghdad"},
    {"Turkey Standard Time", "(UTC+03:00) Istanbul"},
    {"Arab Standard Time", "(UTC+03:00) Kuwait, Riyadh"},
    {"Belarus Standard Time", "(UTC+03:00) Minsk"},
    {"Russian Standard Time", "(UTC+03:00) Moscow, St. Petersburg"},
    {"E. Africa Standard Time", "(UTC+03:00) Nairobi"},
    {"Volgograd Standard Time", "(UTC+03:00) Volgograd"},
    {"Iran Standard Time", "(UTC+03:30) Tehran"},
    {"Arabian Standard Time", "(UTC+04:00) Abu Dhabi, Muscat"},
    {"Astrakhan Standard Time", "(UTC+04:00) Astrakhan, Ulyanovsk"},
    {"Azerbaijan Standard Time", "(UTC+04:00) Baku"},
    {"Russia Time Zone 3", "(UTC+04:00) Izhevsk, Samara"},
    {"Mauritius Standard Time", "(UTC+04:00) Port Louis"},
    {"Saratov Standard Time", "(UTC+04:00) Saratov"},
    {"Georgian Standard Time", "(UTC+04:00) Tbilisi"},
    {"Caucasus Standard Time", "(UTC+04:00) Yerevan"},
    {"Afghanistan Standard Time", "(UTC+04:30) Kabul"},
    {"West Asia Standard Time", "(UTC+05:00) Ashgabat, Tashkent"},
    {"Ekaterinburg Standard Time", "(UTC+05:00) Ekaterinburg"},
    {"Pakistan Standard Time", "(UTC+05:00) Islamabad, Karachi"},
    {"Qyzylorda Standard Time", "(UTC+05:00) Qyzylorda"},
    {"India Standard Time", "(UTC+05:30) Chennai, Kolkata, Mumbai, New Delhi"},
    {"Sri Lanka Standard Time", "(UTC+05:30) Sri Jayawardenepura"},
    {"Nepal Standard Time", "(UTC+05:45) Kathmandu"},
    {"Central Asia Standard Time", "(UTC+06:00) Astana"},
    {"Bangladesh Standard Time", "(UTC+06:00) Dhaka"},
    {"Omsk Standard Time", "(UTC+06:00) Omsk"},
    {"Myanmar Standard Time", "(UTC+06:30) Yangon (Rangoon)"},
    {"SE Asia Standard Time", "(UTC+07:00) Bangkok, Hanoi, Jakarta"},
    {"Altai Standard Time", "(UTC+07:00) Barnaul, Gorno-Altaysk"},
    {"W. Mongolia Standard Time", "(UTC+07:00) Hovd"},
    {"North Asia Standard Time", "(UTC+07:00) Krasnoyarsk"},
    {"N. Central Asia Standard Time", "(UTC+07:00) Novosibirsk"},
    {"Tomsk Standard Time", "(UTC+07:00) Tomsk"},
    {"China Standard Time", "(UTC+08:00) Beijing, Chongqing, Hong Kong, Urumqi"},
    {"North Asia East Standard Time", "(UTC+08:00) Irkutsk"},
    {"Singapore Standard Time", "(UTC+08:00) Kuala Lumpur, Singapore"},
    {"W. Australia Standard Time", "(UTC+08:00) Perth"},
    {"Taipei Standard Time", "(UTC+08:00) Taipei"},
    {"Ulaanbaatar Standard Time", "(UTC+08:00) Ulaanbaatar"},
    {"Aus Central W. Standard Time", "(UTC+08:45) Eucla"},
    {"Transbaikal Standard Time", "(UTC+09:00) Chita"},
    {"Tokyo Standard Time", "(UTC+09:00) Osaka, Sapporo, Tokyo"},
    {"North Korea Standard Time", "(UTC+09:00) Pyongyang"},
    {"Korea Standard Time", "(UTC+09:00) Seoul"},
    {"Yakutsk Standard Time", "(UTC+09:00) Yakutsk"},
    {"Cen. Australia Standard Time", "(UTC+09:30) Adelaide"},
    {"AUS Central Standard Time", "(UTC+09:30) Darwin"},
    {"E. Australia Standard Time", "(UTC+10:00) Brisbane"},
    {"AUS Eastern Standard Time", "(UTC+10:00) Canberra, Melbourne, Sydney"},
    {"West Pacific Standard Time", "(UTC+10:00) Guam, Port Moresby"},
    {"Tasmania Standard Time", "(UTC+10:00) Hobart"},
    {"Vladivostok Standard Time", "(UTC+10:00) Vladivostok"},
    {"Lord Howe Standard Time", "(UTC+10:30) Lord Howe Island"},
    {"Bougainville Standard Time", "(UTC+11:00) Bougainville Island"},
    {"Russia Time Zone 10", "(UTC+11:00) Chokurdakh"},
    {"Magadan Standard Time", "(UTC+11:00) Magadan"},
    {"Norfolk Standard Time", "(UTC+11:00) Norfolk Island"},
    {"Sakhalin Standard Time", "(UTC+11:00) Sakhalin"},
    {"Central Pacific Standard Time", "(UTC+11:00) Solomon Is., New Caledonia"},
    {"Russia Time Zone 11", "(UTC+12:00) Anadyr, Petropavlovsk-Kamchatsky"},
    {"New Zealand Standard Time", "(UTC+12:00) Auckland, Wellington"},
    {"UTC+12", "(UTC+12:00) Coordinated Universal Time+12"},
    {"Fiji Standard Time", "(UTC+12:00) Fiji"},
    {"Chatham Islands Standard Time", "(UTC+12:45) Chatham Islands"},
    {"UTC+13", "(UTC+13:00) Coordinated Universal Time+13"},
    {"Tonga Standard Time", "(UTC+13:00) Nuku'alofa"},
    {"Samoa Standard Time", "(UTC+13:00) Samoa"},
    {"Line Islands Standard Time", "(UTC+14:00) Kiritimati Island"},
};

// Fixed-offset Windows zones ("UTC-11", "UTC+12") have no IANA zone of their own in every table.
QTimeZone ZoneForWindowsId(const QByteArray &id)
{
    QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(id);
    if (iana.isEmpty() && id.startsWith("UTC")) {
        // UTC-11 leaves "-11" and gives -39600 seconds, UTC+12 gives 43200, and plain UTC has no
        // suffix and gives 0. Only whole hours can be read: toInt returns 0 for a suffix such as
        // "+05:30".
        const int hours = id.size() > 3 ? id.mid(3).toInt() : 0;
        return QTimeZone(hours * 3600);
    }
    return iana.isEmpty() ? QTimeZone() : QTimeZone(iana);
}

// Wall-clock times travel as date and time in a UTC QDateTime, so that the computer's own zone rules
// never shift or invalidate them (a terminal's 02:30 may fall into the computer's daylight-saving gap).
QDateTime AsUtc(const QDateTime &t)
{
    // Relabels rather than converts: 08:00 in any time spec comes out as 08:00 UTC, where toUTC()
    // would move the clock by the source's offset.
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

// The zone file of an IANA id in the system's time-zone database, when there is one.
QString ZoneFile(const QByteArray &ianaId)
{
    const QString dir =
        qEnvironmentVariableIsEmpty("TZDIR") ? QStringLiteral("/usr/share/zoneinfo") : qEnvironmentVariable("TZDIR");
    const QFileInfo file(dir + QLatin1Char('/') + QString::fromLatin1(ianaId));
    // The canonical path follows symbolic links, so a linked old name and its target give the same
    // string. An id without a file gives an empty string.
    return file.exists() ? file.canonicalFilePath() : QString();
}

// Two ids of one zone: the database links old names to the current ones (Asia/Calcutta to
// Asia/Kolkata, UTC to Etc/UTC), or keeps equal copies of the zone file.
bool SameZoneFile(const QByteArray &a, const QByteArray &b)
{
    const QString fa = ZoneFile(a), fb = ZoneFile(b);
    // Two missing files would compare equal as empty strings, so they must be ruled out before the
    // paths are compared.
    if (fa.isEmpty() || fb.isEmpty())
        return false;
    if (fa == fb)
        return true;
    QFile x(fa), y(fb);
    // The order of the conditions keeps this cheap: the contents are read only when the sizes
    // agree and both files open. A file that cannot be opened counts as different.
    return x.size() == y.size() && x.open(QIODevice::ReadOnly) && y.open(QIODevice::ReadOnly) && x.readAll() == y.readAll();
}

// The same offsets now and at every transition of the year behind and the year ahead.
bool SameRules(const QTimeZone &a, const QTimeZone &b)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The standard offset is compared as well as the total one: in summer London is at 0+1 hours
    // and equals a zone fixed at +1 in total, yet differs in standard time.
    if (a.offsetFromUtc(now) != b.offsetFromUtc(now) || a.standardTimeOffset(now) != b.standardTimeOffset(now))
        return false;
    const QDateTime from = now.addYears(-1), to = now.addYears(1);
    const auto ta = a.transitions(from, to), tb = b.transitions(from, to);
    // Equal sizes make the index into tb below valid. Two zones without transitions both give
    // empty lists and pass, since their offsets now already agree.
    if (ta.size() != tb.size())
        return false;
    for (qsizetype k = 0; k < ta.size(); ++k)
        if (ta[k].atUtc != tb[k].atUtc || ta[k].offsetFromUtc != tb[k].offsetFromUtc)
            return false;
    return true;
}
} // namespace

TTimeZone::TTimeZone(QString timeZoneName, QString display, QTimeZone zone)
    : m_timeZoneName(std::move(timeZoneName)), m_display(std::move(display)), m_zone(std::move(zone))
{
}

// Works on the text alone, whether or not the zone has daylight saving: Tokyo Standard Time gives
// Tokyo Daylight Time. Names without the word, such as UTC-11 or Russia Time Zone 3, come back
// unchanged.
QString TTimeZone::Dlt() const
{
    return QString(m_timeZoneName).replace(QLatin1String("Standard"), QLatin1String("Daylight"));
}

bool TTimeZone::UTCToLocalDateTime(const QDateTime &utc, QDateTime &local) const
{
    if (!m_zone.isValid() || !utc.isValid())
        return false;
    // The inner call reads the argument's date and time as UTC whatever its own spec, toTimeZone
    // applies the zone's offset at that instant, and the outer call puts the resulting wall clock
    // back under a UTC label. For a zone at +08:00, 20:00 on 1 May becomes 04:00 on 2 May.
    local = AsUtc(AsUtc(utc).toTimeZone(m_zone));
    return true;
}

// Finds the offset by running the forward conversion on the wall-clock time and measuring how far
// it moved, then takes that distance off again. On false the output is left as it was.
bool TTimeZone::LocalDateTimeToUTC(const QDateTime &local, QDateTime &utc) const
{
    QDateTime shifted;
    if (!local.date().isValid() || !UTCToLocalDateTime(AsUtc(local), shifted))
        return false;
    // For 08:00 in a zone at +08:00, shifted is 16:00, the offset is 28800000 ms, and the result
    // is 00:00 UTC. West of Greenwich the offset is negative, so subtracting it moves the time
    // forward.
    const qint64 offsetMs = AsUtc(local).msecsTo(shifted);
    utc = AsUtc(local).addMSecs(-offsetMs);
    return true;
}

// The system zone is read once, here; a later change of the computer's setting does not move
// DefaultTimeZone() of an existing object.
TTimeZones::TTimeZones() : TTimeZones(QTimeZone::systemTimeZone())
{
}

TTimeZones::TTimeZones(const QTimeZone &systemZone)
{
    LoadTimeZones(systemZone);
}

void TTimeZones::LoadTimeZones(const QTimeZone &systemZone)
{
    // The map sorts by display text, so the table's order has to be kept separately for the search
    // below. The pointers stay good because the map takes over the same heap objects.
    std::vector<const TTimeZone *> inOrder;
    for (const WindowsZone &entry : WindowsZones) {
        QTimeZone zone = ZoneForWindowsId(entry.id);
        if (!zone.isValid())
            continue;
        auto timeZone = std::make_unique<TTimeZone>(QString::fromLatin1(entry.id), QString::fromLatin1(entry.display), zone);
        inOrder.push_back(timeZone.get());
        // The key is built before emplace moves from the pointer, since std::move alone moves
        // nothing. A repeated key would not be inserted and its object could be destroyed, leaving
        // a dangling pointer in inOrder, so display names have to differ in more than case.
        m_list.emplace(timeZone->Display().toLower(), std::move(timeZone));
    }
    // Without a known system zone the list is still complete, and m_default stays null.
    if (!systemZone.isValid())
        return;
    // The computer's zone by the first rule that finds one, and by the table's order within a rule:
    // its own Windows id, one of the ids listed for a Windows zone, an older or newer name of one of
    // those, and last the same offsets and daylight-saving rules.
    const QByteArray systemId = systemZone.id();
    const QByteArray systemWindowsId = QTimeZone::ianaIdToWindowsId(systemId);
    const auto listed = [](const TTimeZone *z) { return QTimeZone::windowsIdToIanaIds(z->TimeZoneName().toLatin1()); };
    const std::function<bool(const TTimeZone *)> rules[] = {
        [&](const TTimeZone *z) { return !systemWindowsId.isEmpty() && z->TimeZoneName().toLatin1() == systemWindowsId; },
        [&](const TTimeZone *z) { return z->zone().id() == systemId || listed(z).contains(systemId); },
        [&](const TTimeZone *z) {
            if (SameZoneFile(z->zone().id(), systemId))
                return true;
            for (const QByteArray &id : listed(z))
                if (SameZoneFile(id, systemId))
                    return true;
            return false;
        },
        [&](const TTimeZone *z) { return SameRules(z->zone(), systemZone); },
    };
    // The rule is the outer loop, so a looser rule is tried only after the stricter ones have
    // failed for the whole table. With the loops exchanged, an early row with equal rules could
    // beat a later row with the exact id.
    for (const auto &rule : rules)
        for (const TTimeZone *z : inOrder)
            if (rule(z)) {
                // Points into m_list, which owns the object. If no rule matches, it stays null,
                // and callers must expect that.
                m_default = z;
                return;
            }
}

const TTimeZone *TTimeZones::FindTimeZone(const QString &display) const
{
    // Lower-cased just like the keys; spaces and the offset text must still match exactly.
    const auto it = m_list.find(display.toLower());
    // Null for an unknown name. The object belongs to the list, so the pointer must not be used
    // after the list is gone.
    return it == m_list.end() ? nullptr : it->second.get();
}
