/*
 * Turns typed date text into dates by reading its parts in the order a format gives, and turns
 * dates back into text. ParseDateWith does the reading; FormatDateText hands it the operator's
 * settings, ParseDateText two fixed formats in turn. A failed read ends differently in each: an
 * invalid date, the unchanged text or the zero date.
 */
#include "core/datehelpers.h"

#include "core/language.h"

#include <QLocale>
#include <QRegularExpression>

TFormatSettings FormatSettingsFromLocale(const QLocale &locale)
{
    TFormatSettings settings;
    settings.ShortDateFormat = locale.dateFormat(QLocale::ShortFormat);
    settings.DateSeparator = QChar('/');
    // The first character that is no letter counts as the separator: "M/d/yy" gives '/',
    // "dd.MM.yyyy" gives '.'.
    for (QChar c : settings.ShortDateFormat) {
        if (!c.isLetter()) {
            settings.DateSeparator = c;
            break;
        }
    }
    return settings;
}

TFormatSettings UserFormatSettings = FormatSettingsFromLocale(QLocale::system());

QDate ZeroDate()
{
    return QDate(1899, 12, 30);
}

QDate ParseDateWith(const QString &text, const TFormatSettings &format)
{
    // Order of the parts, from the order in which y, M and d first appear in the format.
    QString order;
    // Repeated letters count once and case is dropped, so "M/d/yy" becomes "mdy".
    for (QChar c : format.ShortDateFormat.toLower()) {
        if ((c == 'y' || c == 'm' || c == 'd') && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("ymd");

    const QStringList parts = text.trimmed().split(format.DateSeparator);
    if (parts.size() != 2 && parts.size() != 3)
        return {};
    static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
    QList<int> values;
    for (const QString &p : parts) {
        const QString t = p.trimmed();
        if (!digits.match(t).hasMatch())
            return {};
        values << t.toInt();
    }
    int year = QDate::currentDate().year(), month = 0, day = 0;
    bool shortYear = false;
    // With "mdy" the text "3/14" is 14 March; with "dmy" the same day is typed "14/3".
    if (values.size() == 2) {
        // Two parts: month and day in the format's order, this year.
        const QString md = QString(order).remove('y');
        month = values[md.indexOf('m')];
        day = values[md.indexOf('d')];
    } else {
        year = values[order.indexOf('y')];
        month = values[order.indexOf('m')];
        day = values[order.indexOf('d')];
        shortYear = parts[order.indexOf('y')].trimmed().size() <= 2;
    }
    // Two-digit years split at 50: 49 becomes 2049 and 50 becomes 1950, while "0049" has four
    // digits and stays the year 49.
    if (shortYear)
        year += year < 50 ? 2000 : 1900;
    const QDate date(year, month, day);
    return date.isValid() ? date : QDate();
}

QString FormatDateText(const QString &text)
{
    const QDate date = ParseDateWith(text, UserFormatSettings);
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : text;
}

QDate ParseDateText(const QString &text)
{
    static const TFormatSettings program{QStringLiteral("yyyy-MM-dd"), QChar('-')};
    static const TFormatSettings slashed{QStringLiteral("yyyy/MM/dd"), QChar('/')};
    QDate date = ParseDateWith(text, program);
    if (!date.isValid())
        date = ParseDateWith(text, slashed);
    return date.isValid() ? date : ZeroDate();
}

QString WeekdayName(const QDate &date)
{
    // Monday first, as QDate counts.
    static const char *const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
    // An invalid date has weekday 0, which would index before the start of names.
    if (!date.isValid())
        return {};
    const int day = date.dayOfWeek();
    return TranslateText(QStringLiteral("Resource"), QStringLiteral("DayName%1").arg(day), QString::fromUtf8(names[day - 1]));
}
