#pragma once
#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <map>
#include <memory>

// One time zone of the list the terminal dialog offers. Terminals and the database name zones by
// their Windows display names; the rules come from the system's time-zone database.
class TTimeZone
{
public:
    TTimeZone(QString timeZoneName, QString display, QTimeZone zone);

    const QString &TimeZoneName() const { return m_timeZoneName; } // the Windows zone id
    const QString &Display() const { return m_display; }
    QString Std() const { return m_timeZoneName; }
    QString Dlt() const;
    const QTimeZone &zone() const { return m_zone; }

    // Wall-clock time of this zone for a UTC instant; false when the zone cannot convert. Both sides
    // are date and time only (handed out as UTC QDateTimes): the computer's own zone never applies.
    bool UTCToLocalDateTime(const QDateTime &utc, QDateTime &local) const;
    // The UTC instant of a wall-clock time of this zone (its date and time, whatever its time spec).
    // The offset used is the one at the instant the wall-clock time would be if read as UTC, as the
    // terminals' clock setting always did.
    bool LocalDateTimeToUTC(const QDateTime &local, QDateTime &utc) const;

private:
    QString m_timeZoneName;
    QString m_display;
    QTimeZone m_zone;
};

// The zones by display name (compared without regard to case), and the one the computer is in: found
// by its Windows id, by any id the Windows table lists, by an older or newer name of the same zone in
// the system's time-zone database, or by equal offsets and daylight-saving rules.
class TTimeZones
{
public:
    TTimeZones();
    // For tests: the computer's own zone as given.
    explicit TTimeZones(const QTimeZone &systemZone);

    const std::map<QString, std::unique_ptr<TTimeZone>> &TimeZoneList() const { return m_list; }
    const TTimeZone *DefaultTimeZone() const { return m_default; }
    const TTimeZone *FindTimeZone(const QString &display) const;

private:
    void LoadTimeZones(const QTimeZone &systemZone);

    std::map<QString, std::unique_ptr<TTimeZone>> m_list; // keyed by the lower-case display name
    const TTimeZone *m_default = nullptr;
};
