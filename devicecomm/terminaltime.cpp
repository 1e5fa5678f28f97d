/*
 * Converts between a terminal's seconds count, its wall-clock text and QDateTime. Text output is
 * worked out by integer arithmetic alone, through CivilFromDays and PutDigits, while the QDateTime
 * routes count from the shared Epoch in UTC. Reading text tries the exact stored form first and
 * falls back to Qt's parser for looser ones.
 */
#include "devicecomm/terminaltime.h"

#include <algorithm>

namespace {
constexpr std::int64_t SecondsPerDay = 86400;
// Days from 1970-01-01 to the terminals' epoch 2000-01-02.
constexpr std::int64_t EpochDays = 10958;

const QDateTime &Epoch()
{
    static const QDateTime epoch(QDate(2000, 1, 2), QTime(0, 0), Qt::UTC);
    return epoch;
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(std::int64_t days, int &year, unsigned &month, unsigned &day)
{
    // Moves day 0 to 0000-03-01, so that a leap day is the last day of its counting year. For
    // 10958 this gives 730426: era 4, dayOfEra 146038, yearOfEra 399, dayOfYear 307, mp 10, hence
    // 2000-01-02.
    days += 719468;
    // Division truncates toward zero, so negative counts are shifted first to round down to the
    // 400-year era of 146097 days.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Counted from March, the months repeat in groups of five that take 153 days; mp is 0 for
    // March and 11 for February.
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    // January and February end the March-based year, so they belong to the next civil year.
    year = static_cast<int>(static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0));
}

void PutDigits(QChar *out, unsigned value, int width)
{
    for (int k = width - 1; k >= 0; --k, value /= 10)
        out[k] = QLatin1Char(static_cast<char>('0' + value % 10));
}
} // namespace

QString TerminalTimeText(std::uint32_t seconds)
{
    // 90061 seconds are 1 day and 3661 seconds, giving 2000-01-03 01:01:01.
    const std::int64_t days = seconds / SecondsPerDay;
    const unsigned inDay = static_cast<unsigned>(seconds % SecondsPerDay);
    int year = 0;
    unsigned month = 0, day = 0;
    CivilFromDays(EpochDays + days, year, month, day);
    // The writes below must cover all 19 positions, since the text starts uninitialised.
    QString text(19, Qt::Uninitialized);
    QChar *c = text.data();
    PutDigits(c, static_cast<unsigned>(year), 4);
    c[4] = QLatin1Char('-');
    PutDigits(c + 5, month, 2);
    c[7] = QLatin1Char('-');
    PutDigits(c + 8, day, 2);
    c[10] = QLatin1Char(' ');
    PutDigits(c + 11, inDay / 3600, 2);
    c[13] = QLatin1Char(':');
    PutDigits(c + 14, inDay / 60 % 60, 2);
    c[16] = QLatin1Char(':');
    PutDigits(c + 17, inDay % 60, 2);
    return text;
}

QDateTime TerminalTimeToDateTime(std::uint32_t seconds)
{
    return Epoch().addSecs(seconds);
}

std::uint32_t DateTimeToTerminalTime(const QDateTime &time)
{
    // Relabels the date and time as UTC without converting, so a local time keeps its hour.
    const QDateTime asUtc(time.date(), time.time(), Qt::UTC);
    const qint64 seconds = Epoch().secsTo(asUtc);
    // Values past the 32-bit range stop at its maximum instead of wrapping round.
    return seconds < 0 ? 0u : static_cast<std::uint32_t>(std::min<qint64>(seconds, UINT32_MAX));
}

namespace {
// The number written by count digits of text from `from`; -1 when one of them is no digit.
int DigitsAt(const QString &text, int from, int count)
{
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}
} // namespace

bool WallClockPartsFromText(const QString &text, WallClockParts &parts)
{
    const bool dateOnly = text.size() == 10;
    // The length is tested first, so the fixed positions read here and by DigitsAt exist.
    if (!(dateOnly || (text.size() == 19 && text[10] == u' ' && text[13] == u':' && text[16] == u':')) || text[4] != u'-'
        || text[7] != u'-')
        return false;
    const int year = DigitsAt(text, 0, 4), month = DigitsAt(text, 5, 2), day = DigitsAt(text, 8, 2);
    const int hour = dateOnly ? 0 : DigitsAt(text, 11, 2), minute = dateOnly ? 0 : DigitsAt(text, 14, 2),
              second = dateOnly ? 0 : DigitsAt(text, 17, 2);
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return false;
    parts = {year, month, day, hour, minute, second, 0};
    return true;
}

QDateTime WallClockFromText(const QString &text)
{
    // The stored form itself is read digit by digit: the format parser costs more than everything
    // else a large record export or import does with a row.
    if (WallClockParts p; WallClockPartsFromText(text, p))
        return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second), Qt::UTC);
    const QString trimmed = text.trimmed();
    const QDate date = QDate::fromString(trimmed.left(10), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return {};
    QTime time(0, 0);
    if (trimmed.size() > 10) {
        // "yyyy-MM-dd HH:mm:ss", also with a 'T' between date and time or with fractions of a second
        time = QTime::fromString(trimmed.mid(11, 8), QStringLiteral("HH:mm:ss"));
        if (!time.isValid())
            time = QTime::fromString(trimmed.mid(11, 5), QStringLiteral("HH:mm"));
        if (!time.isValid())
            return {};
    }
    return QDateTime(date, time, Qt::UTC);
}
