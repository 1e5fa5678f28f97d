#include "attendance/timetext.h"

#include <cmath>

namespace {

constexpr qint64 kMsPerDay = 86400000;
const qint64 kZeroJulian = QDate(1899, 12, 30).toJulianDay();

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
    const qint64 ms = std::llround(static_cast<double>(value * kMsPerDay));
    day = ms >= 0 ? ms / kMsPerDay : -((-ms + kMsPerDay - 1) / kMsPerDay);
    msOfDay = ms - day * kMsPerDay;
}

QString ClockText(qint64 msOfDay, bool seconds)
{
    QString out;
    const qint64 s = msOfDay / 1000;
    AppendTwo(out, int(s / 3600));
    out += QLatin1Char(':');
    AppendTwo(out, int(s / 60 % 60));
    if (seconds) {
        out += QLatin1Char(':');
        AppendTwo(out, int(s % 60));
    }
    return out;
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
    if (!text.isEmpty() && (text.front().isSpace() || text.back().isSpace()))
        text = text.trimmed();
    int y = 0, m = 0, d = 0;
    if (text.size() < 10 || !Digits(text, 0, 4, y) || !Digits(text, 5, 2, m) || !Digits(text, 8, 2, d))
        return false;
    const QChar s1 = text[4], s2 = text[7];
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
        if (!ParseTimeText(clock, time))
            return false;
    }
    value = DayNumber(date) + time;
    return true;
}

TDateTimeValue DateTimeOfText(QStringView text)
{
    TDateTimeValue value = 0;
    return ParseDateTimeText(text, value) ? value : 0;
}

int DayOfText(QStringView text)
{
    TDateTimeValue value = 0;
    if (!ParseDateTimeText(text.left(10), value))
        return -1;
    return int(value);
}

QString DurationText(long double days)
{
    qint64 day = 0, ms = 0;
    const qint64 total = std::llround(static_cast<double>(days * kMsPerDay));
    Q_UNUSED(day);
    ms = (total < 0 ? -total : total) % kMsPerDay;
    return ClockText(ms, true);
}

bool ParseTimeText(QStringView text, long double &days)
{
    text = text.trimmed();
    int h = 0, m = 0, s = 0;
    const qsizetype c1 = text.indexOf(QLatin1Char(':'));
    if (c1 < 1 || c1 > 2 || !Digits(text, 0, int(c1), h))
        return false;
    const qsizetype c2 = text.indexOf(QLatin1Char(':'), c1 + 1);
    const int minuteLen = int((c2 < 0 ? text.size() : c2) - c1 - 1);
    if (minuteLen < 1 || minuteLen > 2 || !Digits(text, int(c1 + 1), minuteLen, m))
        return false;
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
    return std::llround(static_cast<double>((later - earlier) * kMsPerDay)) / 60000.0L;
}

int WeekdayFromSunday(int day)
{
    return DateOfDayNumber(day).dayOfWeek() % 7;
}
