/*
 * Converts between the fixed-format texts of the working tables and day counts whose fraction is
 * the time of day. Reading tries the fixed places first and falls back to a slower, more tolerant
 * form. Writing rounds to whole milliseconds before it splits off the day or cuts the seconds, so
 * tiny errors in the fraction do not show. The last date read and the finished clock texts are
 * cached per thread, so the caches need no lock.
 */
#include "attendance/timetext.h"

#include <cmath>
#include <vector>

namespace {

constexpr qint64 kMsPerDay = 86400000;
// Day 0 of the count, so 1 January 1900 is day 2.
const qint64 kZeroJulian = QDate(1899, 12, 30).toJulianDay();

// Reads exactly count digits, without sign or space. After a false return value may hold part of a
// number, so callers drop it.
bool Digits(QStringView text, int from, int count, int &value)
{
    if (from + count > text.size())
        return false;
    value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        value = value * 10 + (c.unicode() - '0');
    }
    return true;
}

// The usual form "yyyy-MM-dd[ HH:mm[:ss]]", read at its fixed places: a run reads it for every check-in
// and slot. False for anything else, which the general reading takes.
bool ParseUsualDateTime(QStringView text, TDateTimeValue &value)
{
    const qsizetype n = text.size();
    // The three accepted lengths also guarantee that the places indexed below exist.
    if (n != 10 && n != 16 && n != 19)
        return false;
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
    if (text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-') || !Digits(text, 0, 4, y) || !Digits(text, 5, 2, m)
        || !Digits(text, 8, 2, d))
        return false;
    if (n > 10) {
        if (text[10] != QLatin1Char(' ') || text[13] != QLatin1Char(':') || !Digits(text, 11, 2, h) || !Digits(text, 14, 2, mi))
            return false;
        if (n == 19 && (text[16] != QLatin1Char(':') || !Digits(text, 17, 2, s)))
            return false;
        if (h > 23 || mi > 59 || s > 59)
            return false;
    }
    // Check-ins of one day follow each other: the day of the last date read is kept.
    thread_local int lastY = -1, lastM = -1, lastD = -1, lastDay = 0;
    if (y != lastY || m != lastM || d != lastD) {
        const QDate date(y, m, d);
        if (!date.isValid())
            return false;
        // Reached only for a valid date, so the remembered year, month and day never let an
        // invalid one through. The starting -1 cannot equal a number read from digits.
        lastDay = int(date.toJulianDay() - kZeroJulian);
        lastY = y;
        lastM = m;
        lastD = d;
    }
    // "1900-01-01 06:00" gives 2 + 21600 / 86400 = 2.25.
    value = lastDay + (n > 10 ? (h * 3600 + mi * 60 + s) / 86400.0L : 0.0L);
    return true;
}

// Writes the last two digits with a leading zero; AppendDay builds the four-digit year from two
// such pairs.
void AppendTwo(QString &out, int value)
{
    out += QLatin1Char(char('0' + value / 10 % 10));
    out += QLatin1Char(char('0' + value % 10));
}

void AppendDay(QString &out, int day)
{
    int y = 0, m = 0, d = 0;
    QDate::fromJulianDay(kZeroJulian + day).getDate(&y, &m, &d);
    AppendTwo(out, y / 100);
    AppendTwo(out, y % 100);
    out += QLatin1Char('-');
    AppendTwo(out, m);
    out += QLatin1Char('-');
    AppendTwo(out, d);
}

// Whole milliseconds of a value, as the date-time type rounds before it splits day and time.
void Split(TDateTimeValue value, qint64 &day, qint64 &msOfDay)
{
    // Without the rounding, a 09:00 stored a hair too low would be written as 08:59 once the
    // seconds are cut.
    const qint64 ms = std::llround(static_cast<double>(value * kMsPerDay));
    // Rounds down for negative values too, so that msOfDay stays within 0 to 86399999: -1 ms
    // becomes day -1 and 86399999 ms.
    day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    msOfDay = ms - day * kMsPerDay;
}

QString ClockText(qint64 msOfDay, bool seconds)
{
    const qint64 s = msOfDay / 1000;
    const int parts[3] = {int(s / 3600), int(s / 60 % 60), int(s % 60)};
    // Exactly the length of "HH:mm:ss"; the count n is passed on, so no terminator is needed.
    char16_t text[8];
    int n = 0;
    for (int i = 0; i < (seconds ? 3 : 2); ++i) {
        if (i > 0)
            text[n++] = u':';
        text[n++] = char16_t(u'0' + parts[i] / 10 % 10);
        text[n++] = char16_t(u'0' + parts[i] % 10);
    }
    return QString(reinterpret_cast<const QChar *>(text), n);
}

// The clock text of a second of the day, one shared text per value: a run writes the same few thousand
// durations and check times into hundreds of thousands of rows, and a shared text is neither made nor
// freed again for each of them.
const QString &SharedClockText(int secondOfDay, bool seconds)
{
    // One table for each form, sized on its first use in a thread. The second must lie within 0 to
    // 86399; DurationText ensures it by the remainder, ClockTextAt by its range checks.
    thread_local std::vector<QString> texts[2];
    std::vector<QString> &table = texts[seconds ? 1 : 0];
    if (table.empty())
        table.resize(86400);
    // Texts without seconds share the entry of their full minute: 08:05:30 is second 29130 and
    // uses entry 29100.
    QString &text = table[size_t(seconds ? secondOfDay : secondOfDay / 60 * 60)];
    // A null text marks an entry not yet written.
    if (text.isNull())
        text = ClockText(qint64(secondOfDay) * 1000, seconds);
    return text;
}

} // namespace

int DayNumber(const QDate &date)
{
    return int(date.toJulianDay() - kZeroJulian);
}

QDate DateOfDayNumber(int day)
{
    return QDate::fromJulianDay(kZeroJulian + day);
}

QString DayText(int day)
{
    QString out;
    out.reserve(10);
    AppendDay(out, day);
    return out;
}

namespace {

QString DateTimeText(TDateTimeValue value, bool seconds)
{
    qint64 day = 0, ms = 0;
    Split(value, day, ms);
    QString out;
    out.reserve(19);
    AppendDay(out, int(day));
    out += QLatin1Char(' ');
    out += ClockText(ms, seconds);
    return out;
}

} // namespace

QString MinuteText(TDateTimeValue value)
{
    return DateTimeText(value, false);
}

QString SecondText(TDateTimeValue value)
{
    return DateTimeText(value, true);
}

bool ParseDateTimeText(QStringView text, TDateTimeValue &value)
{
    if (ParseUsualDateTime(text, value))
        return true;
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    int y = 0, m = 0, d = 0;
    if (text.size() < 10 || !Digits(text, 0, 4, y) || !Digits(text, 5, 2, m) || !Digits(text, 8, 2, d))
        return false;
    const QChar s1 = text[4], s2 = text[7];
    // Both separators must be the same, so "2024/03-05" is refused.
    if (s1 != s2 || (s1 != QLatin1Char('-') && s1 != QLatin1Char('/')))
        return false;
    const QDate date(y, m, d);
    if (!date.isValid())
        return false;
    long double time = 0;
    if (text.size() > 10) {
        if (text[10] != QLatin1Char(' ') && text[10] != QLatin1Char('T'))
            return false;
        QStringView clock = text.mid(11);
        // Fractions of a second that a database may add are dropped.
        const qsizetype dot = clock.indexOf(QLatin1Char('.'));
        if (dot >= 0)
            clock = clock.left(dot);
        // The clock part may have single digits, as in "2024-03-05 8:05", which the fixed-place
        // reading refuses.
        if (!ParseTimeText(clock, time))
            return false;
    }
    // Written only on success, so a caller's earlier value survives a failure.
    value = DayNumber(date) + time;
    return true;
}

TDateTimeValue DateTimeOfText(QStringView text)
{
    TDateTimeValue value = 0;
    // 0 is also the value of "1899-12-30"; a caller that must tell the two apart needs
    // ParseDateTimeText.
    return ParseDateTimeText(text, value) ? value : 0;
}

int DayOfText(QStringView text)
{
    TDateTimeValue value = 0;
    // Cutting to ten characters leaves the time unread, so an unreadable time does not spoil the
    // day.
    if (!ParseDateTimeText(text.left(10), value))
        return -1;
    return int(value);
}

QString DurationText(long double days)
{
    qint64 day = 0, ms = 0;
    const qint64 total = std::llround(static_cast<double>(days * kMsPerDay));
    Q_UNUSED(day);
    // Drops the sign and whole days: both -0.25 and 1.25 give "06:00:00".
    ms = (total < 0 ? -total : total) % kMsPerDay;
    return SharedClockText(int(ms / 1000), true);
}

QString ClockTextAt(const QString &text, qsizetype from, qsizetype length)
{
    const QStringView clock = QStringView(text).mid(from, length);
    // The size check comes before the fixed places are indexed, because the piece is shorter than
    // length when the text ends early. Whatever is no valid time is returned as an ordinary piece
    // of the text.
    int h = 0, m = 0, s = 0;
    if ((length == 8 || length == 5) && clock.size() == length && clock[2] == QLatin1Char(':') && Digits(clock, 0, 2, h)
        && Digits(clock, 3, 2, m) && (length == 5 || (clock[5] == QLatin1Char(':') && Digits(clock, 6, 2, s))) && h <= 23
        && m <= 59 && s <= 59)
        return SharedClockText(h * 3600 + m * 60 + s, length == 8);
    return text.mid(from, length);
}

bool ParseTimeText(QStringView text, long double &days)
{
    // The usual "HH:mm:ss" and "HH:mm" at their fixed places first.
    if ((text.size() == 8 || text.size() == 5) && text[2] == QLatin1Char(':')
        && (text.size() == 5 || text[5] == QLatin1Char(':'))) {
        int h = 0, m = 0, s = 0;
        if (Digits(text, 0, 2, h) && Digits(text, 3, 2, m) && (text.size() == 5 || Digits(text, 6, 2, s)) && h <= 23 && m <= 59
            && s <= 59) {
            days = (h * 3600 + m * 60 + s) / 86400.0L;
            return true;
        }
    }
    // What the fixed places did not accept gets a second reading with one or two digits per part,
    // so "8:5" is 08:05.
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    int h = 0, m = 0, s = 0;
    const qsizetype c1 = text.indexOf(QLatin1Char(':'));
    if (c1 < 1 || c1 > 2 || !Digits(text, 0, int(c1), h))
        return false;
    const qsizetype c2 = text.indexOf(QLatin1Char(':'), c1 + 1);
    // The minutes run to the second colon or, without one, to the end: in "8:5:7" that is 3 - 1 -
    // 1 = 1 digit.
    const int minuteLen = int((c2 < 0 ? text.size() : c2) - c1 - 1);
    if (minuteLen < 1 || minuteLen > 2 || !Digits(text, int(c1 + 1), minuteLen, m))
        return false;
    // A second colon demands seconds, so "08:05:" is refused.
    if (c2 >= 0) {
        const int secondLen = int(text.size() - c2 - 1);
        if (secondLen < 1 || secondLen > 2 || !Digits(text, int(c2 + 1), secondLen, s))
            return false;
    }
    if (h > 23 || m > 59 || s > 59)
        return false;
    days = (h * 3600 + m * 60 + s) / 86400.0L;
    return true;
}

long double TimeOfText(QStringView text)
{
    long double days = 0;
    return ParseTimeText(text, days) ? days : 0;
}

int MinutesOfClockText(QStringView text)
{
    long double days = 0;
    if (!ParseTimeText(text, days))
        return -1;
    // Seconds are dropped, as the minute texts drop them.
    return int(std::floor(static_cast<double>(days * kMinutesPerDay) + 1e-9));
}

long double MinutesBetween(TDateTimeValue later, TDateTimeValue earlier)
{
    // Fractions of a minute are kept, 30 seconds being 0.5, and the result is negative when later
    // lies before earlier.
    return std::llround(static_cast<double>((later - earlier) * kMsPerDay)) / 60000.0L;
}

int WeekdayFromSunday(int day)
{
    // Qt counts Monday 1 to Sunday 7; the remainder turns only Sunday into 0.
    return DateOfDayNumber(day).dayOfWeek() % 7;
}
