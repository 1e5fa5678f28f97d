#pragma once
#include <QDateTime>
#include <cstdint>

// Terminals count their clock in whole seconds from 2000-01-02 00:00:00 of their own local time.
// The database keeps that wall-clock time as it stands, with no time-zone conversion.
QDateTime TerminalTimeToDateTime(std::uint32_t seconds);
std::uint32_t DateTimeToTerminalTime(const QDateTime &time);
