#pragma once
#include <QDate>
#include <QString>
#include <QStringView>

// Date-times of the attendance calculation are counted in days since 30 December 1899, the fraction
// being the time of day, so that differences of two times are fractions of a day as the rules state
// them. The working tables keep them as fixed-format texts; these routines convert both ways.
using TDateTimeValue = long double;

constexpr long double kMinutesPerDay = 1440.0L;

int DayNumber(const QDate &date);
QDate DateOfDayNumber(int day);

// "yyyy-MM-dd"
QString DayText(int day);
// "yyyy-MM-dd HH:mm" (seconds dropped, not rounded)
QString MinuteText(TDateTimeValue value);
// "yyyy-MM-dd HH:mm:ss"
QString SecondText(TDateTimeValue value);

// Reads "yyyy-MM-dd", "yyyy-MM-dd HH:mm" or "yyyy-MM-dd HH:mm:ss" (also with "/" or "T"); false when
// the text is no such date-time.
bool ParseDateTimeText(QStringView text, TDateTimeValue &value);
// The same, 0 when the text does not read.
TDateTimeValue DateTimeOfText(QStringView text);
// The day number of the first ten characters, -1 when they are no date.
int DayOfText(QStringView text);

// A duration written from a fraction of a day, "HH:mm:ss": the time of day of the value, as the
// program's long time format writes it (negative values show their distance from midnight).
QString DurationText(long double days);
// text.mid(from, length), shared with every other "HH:mm:ss" or "HH:mm" text of the same time when the
// piece is one, as DurationText's texts are.
QString ClockTextAt(const QString &text, qsizetype from, qsizetype length);
// "HH:mm:ss" or "HH:mm" read back as a fraction of a day; false when the text is no time of day.
bool ParseTimeText(QStringView text, long double &days);
// The same, 0 for an empty or unreadable text.
long double TimeOfText(QStringView text);
// Whole minutes since midnight of an "HH:mm" (or "HH:mm:ss") text, -1 when it does not read.
int MinutesOfClockText(QStringView text);

// Minutes from one date-time to a later one, counted in whole milliseconds, so that 08:05:00 is
// exactly 5 minutes after 08:00 and grace limits compare as the operator set them.
long double MinutesBetween(TDateTimeValue later, TDateTimeValue earlier);

// Weekday of a day number, Sunday 0 to Saturday 6.
int WeekdayFromSunday(int day);
