#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

// Date-times travel as "yyyy-MM-dd HH:mm:ss" text: SQLite stores that text, PostgreSQL reads it into
// timestamp(0) columns, and both compare it in order.
inline constexpr const char *DbDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// A date-time as the databases take it as a parameter; an invalid one is null.
QVariant DbDateTimeParam(const QDateTime &value);
// The text of any stored value the way the program shows and compares it: date-times as
// "yyyy-MM-dd HH:mm:ss", dates as "yyyy-MM-dd", null as empty text.
QString DbText(const QVariant &value);
// A stored date-time (QDateTime from PostgreSQL, text from SQLite); invalid when it is none.
QDateTime DbDateTime(const QVariant &value);
