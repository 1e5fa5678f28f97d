#pragma once
#include <QChar>
#include <QDate>
#include <QString>

// How a date text is read: the order of year, month and day and the separator between them.
struct TFormatSettings
{
    QString ShortDateFormat; // as the locale writes it, e.g. "M/d/yy" or "yyyy-MM-dd"
    QChar DateSeparator;
};

// The operator's own date format, taken before the program switches to "yyyy-MM-dd".
extern TFormatSettings UserFormatSettings;
TFormatSettings FormatSettingsFromLocale(const class QLocale &locale);

// The zero date of the stored data: 30 December 1899.
QDate ZeroDate();

// Reads a date text the lenient way dates were always typed in: one to four digit parts in the
// format's order; two parts mean the current year. Returns an invalid date when it does not parse.
QDate ParseDateWith(const QString &text, const TFormatSettings &format);

// The text as "yyyy-MM-dd" when it is a date in the operator's format, else the text unchanged.
QString FormatDateText(const QString &text);
// "yyyy-MM-dd" first, then "yyyy/MM/dd"; the zero date when neither reads. A time part does not parse.
QDate ParseDateText(const QString &text);

// The full name of the date's weekday in the program's language ("Thursday", "星期四"). A date has no
// zone: the name is the calendar's, whatever zone the computer is set to.
QString WeekdayName(const QDate &date);
