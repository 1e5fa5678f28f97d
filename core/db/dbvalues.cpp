/*
 * Converts date-times between the text the databases store and wall-clock values without a
 * time-zone shift. DbDateTime accepts several value types and hands text to ParseWallClock; its
 * valid results all come from WallClock, which labels them UTC. TStoredColumns supplies such text
 * for PostgreSQL by reading date-time columns straight from the libpq result, and leaves the other
 * columns to Qt. It notes those columns once when built, then reads whichever row the query stands
 * on.
 */
#include "core/db/dbvalues.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>

QVariant DbDateTimeParam(const QDateTime &value)
{
    // The null is typed as text, the type a valid date-time is passed as.
    if (!value.isValid())
        return QVariant(QMetaType::fromType<QString>());
    return value.toString(QLatin1String(DbDateTimeFormat));
}

QString DbText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: return value.toDateTime().toString(QLatin1String(DbDateTimeFormat));
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3.
    case QMetaType::Double:
    case QMetaType::Float: return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default: return value.toString();
    }
}

namespace {

// `count` decimal digits from `at`; false when one is not a digit or the text is too short.
bool Digits(QStringView text, qsizetype at, int count, int &out)
{
    // The length is tested before reading, so callers may ask for positions past the end.
    if (at + count > text.size())
        return false;
    out = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        out = out * 10 + int(c - u'0');
    }
    return true;
}

} // namespace

bool ParseWallClock(QStringView text, QDate &date, QTime &time)
{
    text = text.trimmed();
    int y = 0, mo = 0, d = 0;
    // The length test must stand before text[4] and text[7], which are read unchecked.
    if (!Digits(text, 0, 4, y) || text.size() < 10 || text[4] != u'-' || !Digits(text, 5, 2, mo) || text[7] != u'-'
        || !Digits(text, 8, 2, d))
        return false;
    const QDate day(y, mo, d);
    if (!day.isValid())
        return false;
    int h = 0, mi = 0, s = 0, ms = 0;
    if (text.size() > 10) {
        // Once something follows the date, hours and minutes are both required: "2024-01-05 08" is
        // refused.
        if ((text[10] != u' ' && text[10] != u'T') || !Digits(text, 11, 2, h) || text.size() < 16 || text[13] != u':'
            || !Digits(text, 14, 2, mi))
            return false;
        qsizetype at = 16;
        if (at < text.size()) {
            if (text[at] != u':' || !Digits(text, at + 1, 2, s))
                return false;
            at += 3;
        }
        if (at < text.size()) {
            // Fractions of a second: milliseconds kept, finer digits dropped.
            if (text[at] != u'.' || at + 1 == text.size())
                return false;
            // ".25" gives 2*100 + 5*10 = 250; after three digits the scale is 0, so ".1239" gives
            // 123.
            int scale = 100;
            for (qsizetype i = at + 1; i < text.size(); ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return false;
                ms += int(c - u'0') * scale;
                scale /= 10;
            }
        }
    }
    // A bare date leaves all four at 0 and becomes midnight; hour 24 or second 60 is refused here.
    const QTime clock(h, mi, s, ms);
    if (!clock.isValid())
        return false;
    date = day;
    time = clock;
    return true;
}

QDateTime WallClock(const QDate &date, const QTime &time)
{
    return QDateTime(date, time, Qt::UTC);
}

QDateTime CurrentWallClock()
{
    // The clock is read once, so date and time belong together even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    return WallClock(now.date(), now.time());
}

QDateTime DbDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        // Its digits as they stand, whatever zone the value was made in.
        const QDateTime dt = value.toDateTime();
        return dt.isValid() ? WallClock(dt.date(), dt.time()) : QDateTime();
    }
    case QMetaType::QDate: {
        const QDate day = value.toDate();
        return day.isValid() ? WallClock(day, QTime(0, 0)) : QDateTime();
    }
    default: break;
    }
    QDate date;
    QTime time;
    if (!ParseWallClock(value.toString(), date, time))
        return {};
    return WallClock(date, time);
}

// Holds a reference to the query, which must therefore outlive this object.
TStoredColumns::TStoredColumns(const QSqlQuery &q) : m_query(q)
{
    // With other drivers m_asText stays empty and value() passes straight to the query.
    if (!q.driver() || q.driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return;
    const QSqlRecord record = q.record();
    m_asText.resize(size_t(record.count()));
    for (int i = 0; i < record.count(); ++i)
        m_asText[size_t(i)] = record.field(i).metaType().id() == QMetaType::QDateTime;
}

QVariant TStoredColumns::value(int column) const
{
    if (column < 0 || size_t(column) >= m_asText.size() || !m_asText[size_t(column)])
        return m_query.value(column);
    const QVariant handle = m_query.result() ? m_query.result()->handle() : QVariant();
    // The type name is checked first because the cast below is valid just for a PGresult pointer.
    const bool pg =
        handle.isValid() && (qstrcmp(handle.typeName(), "PGresult*") == 0 || qstrcmp(handle.typeName(), "pg_result*") == 0);
    PGresult *result = pg ? *static_cast<PGresult *const *>(handle.constData()) : nullptr;
    // The driver keeps only the current row of a forward-only result, all rows otherwise.
    const int row = m_query.isForwardOnly() ? 0 : m_query.at();
    if (!result || row < 0 || row >= PQntuples(result) || column >= PQnfields(result))
        return m_query.value(column);
    // libpq returns an empty string for a null, so null has to be asked for separately.
    if (PQgetisnull(result, row, column))
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromLatin1(PQgetvalue(result, row, column), PQgetlength(result, row, column));
}
