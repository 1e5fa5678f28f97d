#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <vector>

class QSqlQuery;

// Date-times travel as "yyyy-MM-dd HH:mm:ss" text: SQLite stores that text, PostgreSQL reads it into
// timestamp(0) columns, and both compare it in order.
inline constexpr const char *DbDateTimeFormat = "yyyy-MM-dd HH:mm:ss";

// A date-time as the databases take it as a parameter; an invalid one is null.
QVariant DbDateTimeParam(const QDateTime &value);
// The text of any stored value the way the program shows and compares it: date-times as
// "yyyy-MM-dd HH:mm:ss", dates as "yyyy-MM-dd", null as empty text.
QString DbText(const QVariant &value);
// A stored date-time (QDateTime from PostgreSQL, text from SQLite) as a wall-clock value; invalid when it
// is none. Stored times carry no zone (terminal check times above all): they are read digit by digit and
// never pass through this computer's zone, so a time in its daylight-saving gap or repeated hour stays
// the time that was stored.
QDateTime DbDateTime(const QVariant &value);
// A date and clock time of no zone. It is carried as UTC so that no daylight-saving rule moves or
// refuses it; compare such values only with each other (CurrentWallClock() for "now").
QDateTime WallClock(const QDate &date, const QTime &time);
// This computer's present date and time as a wall-clock value.
QDateTime CurrentWallClock();
// Reads "yyyy-MM-dd", "yyyy-MM-dd HH:mm", "yyyy-MM-dd HH:mm:ss" and the same with "T" and fractions of a
// second; false (and nothing set) for anything else.
bool ParseWallClock(QStringView text, QDate &date, QTime &time);

// The values of a query's rows as they are stored. Qt's PostgreSQL driver reads a timestamp through this
// computer's zone (one in its daylight-saving gap comes back invalid): such columns are read as the
// server's own text ("yyyy-MM-dd HH:mm:ss"), as SQLite hands them over. Made once the query has run.
class TStoredColumns
{
public:
    explicit TStoredColumns(const QSqlQuery &q);
    // The value of a column of the query's current row.
    QVariant value(int column) const;

private:
    const QSqlQuery &m_query;
    std::vector<bool> m_asText;
};
