#pragma once
#include <QDateTime>
#include <QString>
#include <cstdint>

// Terminals count their clock in whole seconds from 2000-01-02 00:00:00 of their own wall clock.
// The database keeps that wall-clock time as it stands: no time zone is ever applied, neither the
// terminal's nor the computer's, so a time in the computer's daylight-saving gap or repeated hour is
// kept exactly like any other.

// The wall-clock text "yyyy-MM-dd HH:mm:ss" of a terminal time, as Checkinout keeps it. Computed from
// the seconds alone.
QString TerminalTimeText(std::uint32_t seconds);

// The same wall-clock time as a QDateTime. It is carried in UTC only so that no zone rule can move or
// invalidate it: read its date() and time() (or toString) and never convert it to local time.
QDateTime TerminalTimeToDateTime(std::uint32_t seconds);
// The terminal seconds of a wall-clock date and time (its date() and time(), whatever its time spec);
// before the terminals' epoch gives 0.
std::uint32_t DateTimeToTerminalTime(const QDateTime &time);

// A stored wall-clock text ("yyyy-MM-dd HH:mm:ss", or a date alone) in the same UTC carrier; invalid
// when the text holds no date.
QDateTime WallClockFromText(const QString &text);

// The fields of a wall-clock time, for the exports that write one on every line without a QDateTime.
struct WallClockParts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};
// The stored form exactly ("yyyy-MM-dd HH:mm:ss" or "yyyy-MM-dd", a real date and time) read digit by
// digit; false for any other text (WallClockFromText reads the looser forms).
bool WallClockPartsFromText(const QString &text, WallClockParts &parts);
