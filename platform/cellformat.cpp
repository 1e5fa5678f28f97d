/*
 * Turns a spreadsheet number and its format code into the text a cell shows, and converts between
 * calendar dates and serial day numbers. CellNumberFormat splits a code at its semicolons and
 * parses the sections it uses once, as date tokens or as a number layout. Its Format then picks a
 * section by the value's sign, and the value goes to FormatDateSection or FormatNumberSection.
 * Both fall back on GeneralNumberText for values or layouts they do not write themselves. Digits
 * for placeholders come from RoundDecimal, and SerialToDay holds the day counting of the two date
 * systems.
 */
#include "platform/cellformat.h"

#include <QDate>
#include <QStringList>

#include <cmath>

namespace {

// The last serial day a spreadsheet shows as a date: 9999-12-31 in the 1900 system.
constexpr double LastDateSerial = 2958465.0;

// Splits a format code into its sections at ';' outside quotes, brackets and escapes.
QStringList SplitSections(const QString &code)
{
    QStringList sections;
    QString current;
    bool quoted = false;
    int bracket = 0;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        // An escape is copied together with its character before quotes and semicolons are looked
        // at, so \; does not split and \" does not open a quote. Inside quotes a backslash is
        // plain text. Quotes and backslashes stay in the section, because ReadLiteral interprets
        // them later.
        if (c == u'\\' && !quoted && i + 1 < code.size()) {
            current += c;
            current += code.at(++i);
            continue;
        }
        if (c == u'"')
            quoted = !quoted;
        else if (!quoted && c == u'[')
            ++bracket;
        else if (!quoted && c == u']' && bracket > 0)
            --bracket;
        if (c == u';' && !quoted && bracket == 0) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    // Added even when empty, so the list has at least one entry and callers can take first()
    // without a test.
    sections << current;
    return sections;
}

// The integer and fraction digits of a non-negative value rounded half away from zero at
// `decimals` places. Rounding works on the value's 15-significant-digit decimal form, the way
// spreadsheets show numbers: 2.675 with two places is "2.68", not the binary "2.67".
// The integer digits carry no leading zeros (empty for values below one).
struct DecimalDigits
{
    QString integer;
    QString fraction;
};

// Works on a digit string, with `point` as the count of digits before the decimal point. For
// 1234.5 and no decimals the digits are 123450000000000 and point is 4: 1234 is kept, the next
// digit is 5, and the result is 1235.
DecimalDigits RoundDecimal(double absValue, int decimals)
{
    const QString e = QString::number(absValue, 'e', 14); // d.dddddddddddddde±XX
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(ePos);
    digits.remove(u'.');
    int point = e.mid(ePos + 1).toInt() + 1; // digits before the decimal point
    // A value below one gets zeros in front, so that one digit stands before the point. 0.05 has
    // exponent -2 and so point -1; two zeros go in front and the digits start 005 with point at 1.
    if (point <= 0) {
        digits.prepend(QString(1 - point, u'0'));
        point = 1;
    }
    // Fifteen digits do not reach the point of a large value: 1e20 has point 21 and gets six zeros
    // at the end.
    if (digits.size() < point)
        digits += QString(point - digits.size(), u'0');
    QString kept = digits.left(point + decimals);
    if (kept.size() < point + decimals)
        kept += QString(point + decimals - kept.size(), u'0');
    const bool roundUp = digits.size() > point + decimals && digits.at(point + decimals) >= u'5';
    // The carry runs to the left over nines. 9.99 at one place keeps 99, which becomes 00; no
    // digit is left to raise, so a 1 goes in front and point moves to 2, giving 10.0.
    if (roundUp) {
        qsizetype i = kept.size() - 1;
        for (; i >= 0; --i) {
            if (kept.at(i) == u'9') {
                kept[i] = u'0';
            } else {
                kept[i] = QChar(kept.at(i).unicode() + 1);
                break;
            }
        }
        if (i < 0) {
            kept.prepend(u'1');
            ++point;
        }
    }
    // kept holds exactly point + decimals characters here, so fraction has `decimals` digits.
    // RenderMantissa indexes it by placeholder and relies on that.
    DecimalDigits result;
    result.integer = kept.left(point);
    result.fraction = kept.mid(point);
    qsizetype lead = 0;
    while (lead < result.integer.size() && result.integer.at(lead) == u'0')
        ++lead;
    // An integer part of zero becomes empty, which lets # show nothing while 0 writes its own
    // zero: 0.5 is .50 under #.00 and 0.50 under 0.00.
    result.integer = result.integer.mid(lead);
    return result;
}

// minDigits is a minimum, so longer exponents are kept whole. With two digits, 4 gives +04 or,
// without alwaysSign, 04; -4 gives -04 either way.
QString ExponentText(int exponent, int minDigits, bool alwaysSign)
{
    QString text = QString::number(std::abs(exponent));
    if (text.size() < minDigits)
        text.prepend(QString(minDigits - text.size(), u'0'));
    if (exponent < 0)
        return u'-' + text;
    return alwaysSign ? u'+' + text : text;
}

// Reads a bracketed part starting at code[i] == '['; returns its inside and moves i past ']'.
QString ReadBracket(const QString &code, qsizetype &i)
{
    // A bracket that is not closed takes the rest of the code, and i ends at its size so that the
    // caller's loop stops.
    const qsizetype close = code.indexOf(u']', i + 1);
    if (close < 0) {
        const QString inside = code.mid(i + 1);
        i = code.size();
        return inside;
    }
    const QString inside = code.mid(i + 1, close - i - 1);
    i = close + 1;
    return inside;
}

// Quoted text, an escaped character, and padding (_x) or fill (*x) at code[i]: moves i past it,
// adds the text shown to `text` (none for padding and fill) and returns true; false for anything else.
bool ReadLiteral(const QString &code, qsizetype &i, QString &text)
{
    const QChar c = code.at(i);
    if (c == u'"') {
        // mid() with a length of -1 returns all that is left, so an unclosed quote runs to the end
        // of the code.
        const qsizetype close = code.indexOf(u'"', i + 1);
        text += code.mid(i + 1, close < 0 ? -1 : close - i - 1);
        i = close < 0 ? code.size() : close + 1;
        return true;
    }
    // A backslash, _ or * as the last character moves i one past the size. Callers must therefore
    // loop on i < size(), not on i != size().
    if (c == u'\\') {
        if (i + 1 < code.size())
            text += code.at(i + 1);
        i += 2;
        return true;
    }
    if (c == u'_' || c == u'*') {
        i += 2;
        return true;
    }
    return false;
}

// The currency symbol of a locale bracket such as "$€-407" ("" for a bare "$-804").
QString CurrencyOfBracket(const QString &inside)
{
    // Colours have no leading $ and leave no text: [Red] adds nothing to the cell.
    if (!inside.startsWith(u'$'))
        return {};
    const qsizetype dash = inside.indexOf(u'-');
    return inside.mid(1, dash < 0 ? -1 : dash - 1);
}

// Accepts one letter h, m or s repeated in either case: hh passes, hm and Red do not.
// ParseDateSection uses the length of the run as the least number of digits to show.
bool IsElapsedBracket(const QString &inside)
{
    if (inside.isEmpty())
        return false;
    const QChar first = inside.at(0).toLower();
    if (first != u'h' && first != u'm' && first != u's')
        return false;
    for (QChar c : inside) {
        if (c.toLower() != first)
            return false;
    }
    return true;
}

// ---- Dates and times ----

enum class DatePart { Literal, Year, Month, Day, Hour, Minute, Second, Fraction, AmPm, Elapsed, WeekdayCjk };

struct DateToken
{
    DatePart part = DatePart::Literal;
    int width = 0; // letters in the run (yyyy = 4), fraction digits, elapsed unit letters
    QChar unit;    // h, m or s for elapsed tokens
    QString text;  // literal text, or the AM/PM form: "AM/PM", "A/P", "am/pm", "上午/下午"
};

bool StartsWithCi(const QString &code, qsizetype i, QStringView word)
{
    // Close to the end of the code mid() gives a view shorter than the word, which compares as
    // different, so no bounds test is needed here.
    return QStringView(code).mid(i, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Reads the section from left to right, each branch moving i past what it took. The order of the
// branches matters: literals and brackets come first so that letters inside them are not read as
// date parts, and the AM/PM forms come before the letter runs, which would otherwise take their A
// and M one by one. A run of m is stored as a month at first, because telling it from a minute
// needs the tokens on both sides.
QList<DateToken> ParseDateSection(const QString &code)
{
    QList<DateToken> tokens;
    auto literal = [&tokens](const QString &text) {
        if (!tokens.isEmpty() && tokens.last().part == DatePart::Literal)
            tokens.last().text += text;
        else
            tokens.append({DatePart::Literal, 0, {}, text});
    };
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code.at(i);
        const QChar lower = c.toLower();
        QString text;
        if (ReadLiteral(code, i, text)) {
            if (!text.isEmpty())
                literal(text);
        } else if (c == u'[') {
            const QString inside = ReadBracket(code, i);
            if (IsElapsedBracket(inside))
                tokens.append({DatePart::Elapsed, int(inside.size()), inside.at(0).toLower(), {}});
            else
                literal(CurrencyOfBracket(inside));
        } else if (StartsWithCi(code, i, u"AM/PM")) {
            tokens.append({DatePart::AmPm, 0, {}, code.mid(i, 5)});
            i += 5;
        } else if (StartsWithCi(code, i, u"A/P")) {
            tokens.append({DatePart::AmPm, 0, {}, code.mid(i, 3)});
            i += 3;
        } else if (code.mid(i, 5) == u"上午/下午") {
            tokens.append({DatePart::AmPm, 0, {}, code.mid(i, 5)});
            i += 5;
        } else if (lower == u'y' || lower == u'e' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's'
                   || lower == u'a') {
            qsizetype run = 1;
            while (i + run < code.size() && code.at(i + run).toLower() == lower)
                ++run;
            DatePart part = DatePart::Year;
            switch (lower.unicode()) {
            case u'm': part = DatePart::Month; break;
            case u'd': part = DatePart::Day; break;
            case u'h': part = DatePart::Hour; break;
            case u's': part = DatePart::Second; break;
            case u'a': part = DatePart::WeekdayCjk; break;
            default: break;
            }
            // One or two a's are plain text; a weekday needs three. A run of e gets width 4
            // whatever its length, so it shows a four-digit year.
            if (part == DatePart::WeekdayCjk && run < 3)
                literal(code.mid(i, run));
            else
                tokens.append({part, lower == u'e' ? 4 : int(run), {}, {}});
            i += run;
        } else if (c == u'.' && i + 1 < code.size() && code.at(i + 1) == u'0') {
            qsizetype run = 0;
            while (i + 1 + run < code.size() && code.at(i + 1 + run) == u'0')
                ++run;
            // The token includes the decimal point. Its width stops at 3 because FormatDateSection
            // holds times in whole milliseconds.
            tokens.append({DatePart::Fraction, int(std::min<qsizetype>(run, 3)), {}, {}});
            i += 1 + run;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    // An m right after an hour or right before a second is the minute, otherwise the month.
    for (qsizetype k = 0; k < tokens.size(); ++k) {
        if (tokens[k].part != DatePart::Month)
            continue;
        bool minute = false;
        // Literals are skipped, so the nearest real token decides. In yyyy-mm-dd h:mm the first mm
        // has a year before it and a day after it and stays a month, while the second follows the
        // hour and becomes a minute. In mm:ss nothing stands before, and the second behind it
        // decides.
        for (qsizetype j = k - 1; j >= 0; --j) {
            if (tokens[j].part == DatePart::Literal)
                continue;
            minute = tokens[j].part == DatePart::Hour || (tokens[j].part == DatePart::Elapsed && tokens[j].unit == u'h');
            break;
        }
        for (qsizetype j = k + 1; !minute && j < tokens.size(); ++j) {
            if (tokens[j].part == DatePart::Literal)
                continue;
            minute = tokens[j].part == DatePart::Second || (tokens[j].part == DatePart::Elapsed && tokens[j].unit == u's');
            break;
        }
        if (minute)
            tokens[k].part = DatePart::Minute;
    }
    return tokens;
}

// The visible characters of a section with the quoted and escaped parts taken out, for telling
// date sections from number sections.
QString UnquotedLetters(const QString &code)
{
    QString plain;
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code.at(i);
        QString literal;
        if (ReadLiteral(code, i, literal)) {
            continue;
        } else if (c == u'[') {
            // An elapsed bracket leaves one letter, so a section of just [h] still counts as a
            // date. Other brackets are dropped whole; the d of [Red] would otherwise turn a number
            // section into a date.
            const QString inside = ReadBracket(code, i);
            if (IsElapsedBracket(inside))
                plain += inside.at(0);
        } else {
            plain += c;
            ++i;
        }
    }
    return plain;
}

// One y, m, d, h or s outside literals is enough for a date. An e is not, although
// ParseDateSection reads it as a year, because the number format 0.00E+00 has one as well; an a
// counts just in a run of three.
bool IsDateSection(const QString &code)
{
    const QString plain = UnquotedLetters(code);
    if (plain.contains(QLatin1String("general"), Qt::CaseInsensitive))
        return false;
    for (QChar c : plain) {
        const QChar lower = c.toLower();
        if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's')
            return true;
    }
    return plain.contains(u"上午/下午") || plain.contains(QLatin1String("aaa"), Qt::CaseInsensitive);
}

QString Padded(qint64 value, int width)
{
    QString text = QString::number(value);
    if (text.size() < width)
        text.prepend(QString(width - text.size(), u'0'));
    return text;
}

// Holds plain numbers and not a QDate, because the 1900 system shows two days that QDate cannot
// hold: day 0 of January and 29 February 1900.
struct CalendarDay
{
    int year = 1900, month = 1, day = 0;
    int weekday = 0; // 0 Sunday .. 6 Saturday
};

// The calendar day of a serial day number; false outside the calendar a spreadsheet shows.
bool SerialToDay(qint64 days, DateSystem system, CalendarDay &out)
{
    if (days < 0)
        return false;
    // Day 0 is 1904-01-01 in this system, and no day has to be made up for. The % 7 turns Qt's
    // Sunday, 7, into 0; the other weekdays keep their numbers.
    if (system == DateSystem::From1904) {
        const QDate date = QDate(1904, 1, 1).addDays(days);
        out = {date.year(), date.month(), date.day(), date.dayOfWeek() % 7};
        return date.year() <= 9999;
    }
    // The 1900 system counts a 29 February 1900 that never was, and calls day 0 "1900-01-00".
    if (days == 0) {
        out = {1900, 1, 0, 6};
        return true;
    }
    if (days == 60) {
        out = {1900, 2, 29, 3};
        return true;
    }
    // Serial 60 is used up by 29 February, so later days count from a start one day earlier: 59 is
    // 28 February 1900 and 61 is 1 March 1900.
    const QDate date = days < 60 ? QDate(1899, 12, 31).addDays(days) : QDate(1899, 12, 30).addDays(days);
    out = {date.year(), date.month(), date.day(), date.dayOfWeek() % 7};
    return date.year() <= 9999;
}

QString FormatDateSection(double value, const QList<DateToken> &tokens, DateSystem system)
{
    static const char *const monthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                             "July",    "August",   "September", "October", "November", "December"};
    static const char *const dayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    static const char16_t cjkDays[] = u"日一二三四五六";

    // Negative values, NaN and infinities leave here, which also keeps the product below within a
    // qint64. The limit is one day past the last serial, so that times on 9999-12-31 pass;
    // SerialToDay turns away what reaches the year 10000.
    if (value < 0 || value > LastDateSerial + 1 || !std::isfinite(value))
        return GeneralNumberText(value);
    // The whole section has to be looked at before the first token is written: an AM/PM at the end
    // changes the hour at the front, and the longest fraction sets the unit to round to.
    int fractionDigits = 0;
    bool showsSeconds = false;
    bool twelveHour = false;
    for (const DateToken &t : tokens) {
        if (t.part == DatePart::Fraction)
            fractionDigits = std::max(fractionDigits, t.width);
        if (t.part == DatePart::Second || (t.part == DatePart::Elapsed && t.unit == u's'))
            showsSeconds = true;
        if (t.part == DatePart::AmPm)
            twelveHour = true;
    }
    // Whole milliseconds first (serial numbers carry binary noise), then the shown unit: seconds
    // and their fractions round, while a format without seconds shows the minute as it stands.
    qint64 ms = qint64(std::llround(value * 86400000.0));
    if (showsSeconds || fractionDigits > 0) {
        // Rounding comes before the split into day and time, so that a carry reaches the minute,
        // the hour and the date: 23:59:59.6 under h:mm:ss becomes 0:00:00 of the next day. The
        // unit is in milliseconds; without a fraction it is 1000, and 1500 becomes (1500 + 500) /
        // 1000 * 1000 = 2000.
        const qint64 unit = fractionDigits >= 3 ? 1 : fractionDigits == 2 ? 10 : fractionDigits == 1 ? 100 : 1000;
        ms = (ms + unit / 2) / unit * unit;
    }
    const qint64 days = ms / 86400000;
    const qint64 dayMs = ms % 86400000;
    CalendarDay day;
    if (!SerialToDay(days, system, day))
        return GeneralNumberText(value);
    const int hour = int(dayMs / 3600000);
    const int minute = int(dayMs / 60000 % 60);
    const int second = int(dayMs / 1000 % 60);
    const int millis = int(dayMs % 1000);

    QString out;
    for (const DateToken &t : tokens) {
        switch (t.part) {
        case DatePart::Literal: out += t.text; break;
        case DatePart::Year: out += t.width <= 2 ? Padded(day.year % 100, 2) : Padded(day.year, 4); break;
        case DatePart::Month:
            // One or two letters give the number, three the short name, four the full name and
            // more the initial. The month is 1 to 12 for each day SerialToDay accepts, day 0
            // included, so the index into the names stays in range.
            if (t.width <= 2)
                out += Padded(day.month, t.width);
            else if (t.width == 3)
                out += QLatin1String(monthNames[day.month - 1]).left(3);
            else if (t.width == 4)
                out += QLatin1String(monthNames[day.month - 1]);
            else
                out += QLatin1String(monthNames[day.month - 1]).left(1);
            break;
        case DatePart::Day:
            if (t.width <= 2)
                out += Padded(day.day, t.width);
            else if (t.width == 3)
                out += QLatin1String(dayNames[day.weekday]).left(3);
            else
                out += QLatin1String(dayNames[day.weekday]);
            break;
        case DatePart::WeekdayCjk:
            if (t.width >= 4)
                out += u"星期";
            out += QChar(cjkDays[day.weekday]);
            break;
        case DatePart::Hour: {
            int shown = hour;
            if (twelveHour) {
                // Midnight and noon both give 0 and are shown as 12; the AmPm token tells them
                // apart by the 24-hour value.
                shown = hour % 12;
                if (shown == 0)
                    shown = 12;
            }
            out += Padded(shown, std::min(t.width, 2));
            break;
        }
        case DatePart::Minute: out += Padded(minute, std::min(t.width, 2)); break;
        case DatePart::Second: out += Padded(second, std::min(t.width, 2)); break;
        // Padding to three digits has to come before the cut: 50 ms is 050, so .00 shows .05,
        // where a cut of the bare 50 would show .50.
        case DatePart::Fraction: out += u'.' + Padded(millis, 3).left(t.width); break;
        case DatePart::Elapsed: {
            // Counts from ms, not from dayMs, so whole days are included: 1.5 under [h] shows 36.
            // The tokens next to it, such as mm in [h]:mm, still show the part within the hour.
            const qint64 totalSeconds = ms / 1000;
            const qint64 amount = t.unit == u'h' ? totalSeconds / 3600 : t.unit == u'm' ? totalSeconds / 60 : totalSeconds;
            out += Padded(amount, t.width);
            break;
        }
        case DatePart::AmPm: {
            const bool pm = hour >= 12;
            // The Chinese form is tested by its text because it has five characters, as AM/PM has.
            // Of the other two, the length of three marks A/P, and AM/PM takes its case from its
            // first letter.
            if (t.text == u"上午/下午")
                out += pm ? u"下午" : u"上午";
            else if (t.text.size() == 3) // A/P keeps the case it was written in
                out += pm ? t.text.at(2) : t.text.at(0);
            else
                out += t.text.at(0).isLower() ? (pm ? u"pm" : u"am") : (pm ? u"PM" : u"AM");
            break;
        }
        }
    }
    return out;
}

// ---- Numbers ----

enum class NumberPart { Literal, Digit, Point, General, Text };

struct NumberToken
{
    NumberPart part = NumberPart::Literal;
    QChar placeholder; // 0, # or ?
    QString text;
};

// The result of ParseNumberSection, kept so that a section need not be read again for each value.
// percent and scaleThousands are counts, not flags: two trailing commas divide by a million. The %
// sign itself is kept among the tokens as a literal.
struct NumberLayout
{
    QList<NumberToken> mantissa; // tokens before the exponent
    QList<NumberToken> exponent; // digit tokens and literals after E+ / E-
    bool hasExponent = false;
    bool exponentAlwaysSigned = false;
    bool grouping = false;
    int scaleThousands = 0;
    int percent = 0;
    bool fraction = false;
};

bool IsPlaceholder(QChar c)
{
    return c == u'0' || c == u'#' || c == u'?';
}

NumberLayout ParseNumberSection(const QString &code)
{
    NumberLayout layout;
    // Points at the list that receives tokens and moves to the exponent's list at E+ or E-. From
    // there on points and commas are plain text, since their branches ask for the mantissa.
    QList<NumberToken> *target = &layout.mantissa;
    auto literal = [&target](const QString &text) {
        if (text.isEmpty())
            return;
        if (!target->isEmpty() && target->last().part == NumberPart::Literal)
            target->last().text += text;
        else
            target->append({NumberPart::Literal, {}, text});
    };
    bool seenPoint = false;
    bool seenDigit = false;
    for (qsizetype i = 0; i < code.size();) {
        const QChar c = code.at(i);
        QString text;
        if (ReadLiteral(code, i, text)) {
            literal(text);
        } else if (c == u'[') {
            literal(CurrencyOfBracket(ReadBracket(code, i)));
        } else if (StartsWithCi(code, i, u"General")) {
            target->append({NumberPart::General, {}, {}});
            i += 7;
        } else if (IsPlaceholder(c)) {
            target->append({NumberPart::Digit, c, {}});
            seenDigit = true;
            ++i;
        } else if (c == u'.' && !seenPoint && target == &layout.mantissa) {
            target->append({NumberPart::Point, {}, {}});
            seenPoint = true;
            ++i;
        } else if (c == u',' && seenDigit && target == &layout.mantissa) {
            // Between placeholders it groups thousands; after the last one it divides by 1000.
            qsizetype run = 0;
            while (i + run < code.size() && code.at(i + run) == u',')
                ++run;
            // In 0,, the run is two long with no placeholder after it, so scaleThousands becomes 2
            // and 5000000 shows as 5. A comma before the first placeholder does not get here and
            // stays text.
            if (i + run < code.size() && IsPlaceholder(code.at(i + run)) && !seenPoint)
                layout.grouping = true;
            else
                layout.scaleThousands += int(run);
            i += run;
        } else if (c == u'%') {
            ++layout.percent;
            literal(QStringLiteral("%"));
            ++i;
        } else if ((c == u'E' || c == u'e') && i + 1 < code.size() && (code.at(i + 1) == u'+' || code.at(i + 1) == u'-')
                   && !layout.hasExponent) {
            // An E without a sign behind it does not get here and is shown as text. E+ writes the
            // sign of a positive exponent too, while E- writes just a minus.
            layout.hasExponent = true;
            layout.exponentAlwaysSigned = code.at(i + 1) == u'+';
            target = &layout.exponent;
            i += 2;
        } else if (c == u'/' && seenDigit) {
            layout.fraction = true;
            ++i;
        } else if (c == u'@') {
            target->append({NumberPart::Text, {}, {}});
            ++i;
        } else {
            literal(QString(c));
            ++i;
        }
    }
    return layout;
}

// The integer placeholders filled from the right with the digits; the leftmost takes the rest.
QStringList FillIntegerPlaceholders(const QList<QChar> &placeholders, const QString &digits)
{
    // Under 000 the digit 5 gives 0, 0 and 5. Under a single 0 the digits 1234 first give 4, and
    // then 123 is put in front of it. A placeholder left without a digit shows a zero for 0, a
    // blank for ? and nothing for #.
    QStringList filled(placeholders.size());
    qsizetype next = digits.size() - 1;
    for (qsizetype k = placeholders.size() - 1; k >= 0; --k) {
        if (next >= 0) {
            filled[k] = digits.at(next--);
        } else {
            const QChar p = placeholders.at(k);
            filled[k] = p == u'0' ? QStringLiteral("0") : p == u'?' ? QStringLiteral(" ") : QString();
        }
    }
    if (!filled.isEmpty() && next >= 0)
        filled[0] = digits.left(next + 1) + filled[0];
    return filled;
}

QString GroupThousands(const QString &digits)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        // A comma goes before a digit when the digits from it to the end are a multiple of three:
        // 1234567 gets them before 2 and 5. The test i > 0 keeps a comma off the front of 123456.
        if (i > 0 && (n - i) % 3 == 0)
            out += u',';
        out += digits.at(i);
    }
    return out;
}

// Writes the mantissa tokens with the rounded digits of absValue.
QString RenderMantissa(const NumberLayout &layout, double absValue, bool grouping)
{
    // A first pass sorts the placeholders by the side of the point they are on, because the number
    // of fraction placeholders sets the rounding, and a carry from it can change the very first
    // digit.
    QList<QChar> intPlaceholders;
    QList<QChar> fracPlaceholders;
    bool afterPoint = false;
    for (const NumberToken &t : layout.mantissa) {
        if (t.part == NumberPart::Point)
            afterPoint = true;
        else if (t.part == NumberPart::Digit)
            (afterPoint ? fracPlaceholders : intPlaceholders).append(t.placeholder);
    }
    const DecimalDigits digits = RoundDecimal(absValue, int(fracPlaceholders.size()));
    QStringList intFilled;
    if (grouping) {
        // Grouped numbers are written whole at the first integer placeholder; the placeholders
        // beyond the digits pad as usual.
        const QString joined = FillIntegerPlaceholders(intPlaceholders, digits.integer).join(QString());
        // Blanks from ? placeholders are set aside so that they are not counted as digits. 1234
        // under #,##0 puts 1,234 in the first entry and leaves the others empty, so the pass below
        // writes the number once.
        qsizetype blanks = 0;
        while (blanks < joined.size() && joined.at(blanks) == u' ')
            ++blanks;
        intFilled = QStringList(intPlaceholders.size());
        if (!intFilled.isEmpty())
            intFilled[0] = joined.left(blanks) + GroupThousands(joined.mid(blanks));
    } else {
        intFilled = FillIntegerPlaceholders(intPlaceholders, digits.integer);
    }
    // Fraction placeholders after the last significant digit: # shows nothing, ? a blank.
    qsizetype lastShown = -1;
    for (qsizetype k = 0; k < fracPlaceholders.size(); ++k) {
        if (fracPlaceholders.at(k) == u'0' || digits.fraction.at(k) != u'0')
            lastShown = k;
    }
    QString out;
    qsizetype intIndex = 0;
    qsizetype fracIndex = 0;
    for (const NumberToken &t : layout.mantissa) {
        switch (t.part) {
        case NumberPart::Literal: out += t.text; break;
        case NumberPart::Point: out += u'.'; break;
        case NumberPart::Digit:
            // intFilled has one entry for each integer placeholder, and those come before the
            // point, so once they are used up the remaining digit tokens belong to the fraction.
            if (intIndex < intFilled.size()) {
                out += intFilled.at(intIndex++);
            } else {
                const qsizetype k = fracIndex++;
                if (k <= lastShown)
                    out += digits.fraction.at(k);
                else if (fracPlaceholders.at(k) == u'?')
                    out += u' ';
            }
            break;
        case NumberPart::General: out += GeneralNumberText(absValue); break;
        case NumberPart::Text: out += GeneralNumberText(absValue); break;
        }
    }
    return out;
}

// Lays out the magnitude and puts the minus sign in front of the whole section, literals included:
// -5 under $0 shows -$5. With signShown false no sign is added, as the negative section brings its
// own.
QString FormatNumberSection(double value, const NumberLayout &layout, bool signShown)
{
    bool hasDigits = false;
    bool hasGeneral = false;
    for (const NumberToken &t : layout.mantissa) {
        hasDigits |= t.part == NumberPart::Digit;
        hasGeneral |= t.part == NumberPart::General || t.part == NumberPart::Text;
    }
    if (layout.fraction)
        return GeneralNumberText(value);
    const QString sign = signShown && value < 0 ? QStringLiteral("-") : QString();
    // Scaling comes before rounding, so the decimals apply to the number as shown: 0.125 under
    // 0.0% becomes 12.5 and shows 12.5%.
    double scaled = std::fabs(value) * std::pow(100.0, layout.percent) / std::pow(1000.0, layout.scaleThousands);
    // Without digit placeholders the section shows its text, with the number in place of General
    // or @. An empty section gives empty text and not a lone minus sign, so a code of nothing but
    // semicolons hides the value.
    if (!hasDigits) {
        QString out;
        for (const NumberToken &t : layout.mantissa)
            out += t.part == NumberPart::Literal ? t.text : GeneralNumberText(scaled);
        return hasGeneral || !out.isEmpty() ? sign + out : QString();
    }
    if (!layout.hasExponent)
        return sign + RenderMantissa(layout, scaled, layout.grouping);

    int intPlaces = 0;
    bool hashInInteger = false;
    for (const NumberToken &t : layout.mantissa) {
        if (t.part == NumberPart::Point)
            break;
        if (t.part == NumberPart::Digit) {
            ++intPlaces;
            hashInInteger |= t.placeholder == u'#';
        }
    }
    intPlaces = std::max(intPlaces, 1);
    int exponent = 0;
    // Zero has no logarithm and keeps exponent 0. For 12345 under 0.00E+00 the magnitude is 4 and
    // there is one integer place, so the exponent is 4 and the text 1.23E+04.
    if (scaled > 0) {
        const int magnitude = int(std::floor(std::log10(scaled)));
        // 12345 under ##0.0E+0 has three places and magnitude 4, so the exponent is 3 and the text
        // 12.3E+3. The division is done in double and floored because integer division would round
        // negative magnitudes towards zero: 0.5 has magnitude -1, gets exponent -3 and shows
        // 500.0E-3.
        if (hashInInteger && intPlaces > 1) // engineering form: exponents in steps of the places
            exponent = int(std::floor(double(magnitude) / intPlaces)) * intPlaces;
        else
            exponent = magnitude - (intPlaces - 1);
    }
    QString mantissa = RenderMantissa(layout, scaled / std::pow(10.0, exponent), false);
    // Rounding may carry into a new digit (9.99 -> 10.0): take one more power of ten then.
    const DecimalDigits check = RoundDecimal(scaled / std::pow(10.0, exponent), 0);
    if (!hashInInteger && check.integer.size() > intPlaces) {
        ++exponent;
        mantissa = RenderMantissa(layout, scaled / std::pow(10.0, exponent), false);
    }
    int exponentDigits = 0;
    QString exponentTail;
    for (const NumberToken &t : layout.exponent) {
        if (t.part == NumberPart::Digit)
            ++exponentDigits;
        else if (t.part == NumberPart::Literal)
            exponentTail += t.text;
    }
    return sign + mantissa + u'E' + ExponentText(exponent, exponentDigits, layout.exponentAlwaysSigned) + exponentTail;
}

} // namespace

// Format codes for the ids a workbook can use without spelling out a code. Ids 27 to 36 and 50 to
// 58 depend on the locale and mostly get Chinese forms here. An id that is not listed returns a
// null string, which CellNumberFormat treats as General.
QString BuiltInNumberFormat(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/??");
    case 14: return QStringLiteral("yyyy-mm-dd");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("yyyy-mm-dd h:mm");
    case 27:
    case 36:
    case 50:
    case 52:
    case 57: return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28:
    case 29:
    case 51:
    case 53:
    case 54:
    case 58: return QStringLiteral("m\"月\"d\"日\"");
    case 30: return QStringLiteral("m-d-yy");
    case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral("h\"时\"mm\"分\"");
    case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34:
    case 55: return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35:
    case 56: return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37: return QStringLiteral("#,##0 ;(#,##0)");
    case 38: return QStringLiteral("#,##0 ;[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00;(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00;[Red](#,##0.00)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mmss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    default: return {};
    }
}

QString GeneralNumberText(double value)
{
    if (!std::isfinite(value))
        return QStringLiteral("#NUM!");
    if (value == 0)
        return QStringLiteral("0");
    const double a = std::fabs(value);
    // Whole numbers of this size fit a qint64 exactly and are written without an exponent.
    // Negative zero does not come this far, since it equals 0 above and loses its sign there.
    if (a < 1e15 && std::trunc(value) == value)
        return QString::number(qint64(value));
    if (a >= 1e-5 && a < 1e15) {
        // Fifteen significant digits, trailing zeros dropped: what 'g' gives while it needs no exponent.
        const QString text = QString::number(value, 'g', 15);
        // 'g' changes to an exponent below 0.0001. 0.00001234 comes back as 1.234e-05 and goes on
        // to the plain decimal form at the end of the function.
        if (!text.contains(u'e'))
            return text;
    }
    const QString sign = value < 0 ? QStringLiteral("-") : QString();
    if (a >= 1e15 || a < 1e-9) {
        const QString e = QString::number(a, 'e', 14);
        const qsizetype ePos = e.indexOf(u'e');
        QString mantissa = e.left(ePos);
        while (mantissa.endsWith(u'0'))
            mantissa.chop(1);
        if (mantissa.endsWith(u'.'))
            mantissa.chop(1);
        const int exponent = e.mid(ePos + 1).toInt();
        return sign + mantissa + u'E' + ExponentText(exponent, 2, true);
    }
    // A negative magnitude adds places, which keeps fifteen significant digits: 0.00001234 has
    // magnitude -5 and is rounded at 19 places. The zeros at the end are then cut off, leaving
    // 0.00001234.
    const int magnitude = int(std::floor(std::log10(a)));
    const DecimalDigits digits = RoundDecimal(a, std::max(0, 14 - magnitude));
    QString fraction = digits.fraction;
    while (fraction.endsWith(u'0'))
        fraction.chop(1);
    const QString integer = digits.integer.isEmpty() ? QStringLiteral("0") : digits.integer;
    return sign + integer + (fraction.isEmpty() ? QString() : u'.' + fraction);
}

bool IsDateFormat(const QString &formatCode)
{
    // The first section alone decides, as it does in CellNumberFormat::IsDate.
    return IsDateSection(SplitSections(formatCode).first());
}

// A section of a format code read once: a date section's tokens or a number section's layout.
struct CellNumberFormat::Section
{
    explicit Section(bool isDate) : date(isDate) {}
    virtual ~Section() = default;
    // value as the section shows it; signShown false for the negative section, which writes its own.
    virtual QString Format(double value, bool signShown, DateSystem dates) const = 0;
    const bool date;
};

namespace {

class DateSection : public CellNumberFormat::Section
{
public:
    explicit DateSection(const QString &code) : Section(true), m_tokens(ParseDateSection(code)) {}
    QString Format(double value, bool signShown, DateSystem dates) const override
    {
        // The negative section is handed a value below zero, so its sign is turned here;
        // FormatDateSection would otherwise answer with the General text, as it does for a
        // negative value in the positive section.
        return FormatDateSection(signShown ? value : -value, m_tokens, dates);
    }

private:
    QList<DateToken> m_tokens;
};

class NumberSection : public CellNumberFormat::Section
{
public:
    explicit NumberSection(const QString &code) : Section(false), m_layout(ParseNumberSection(code)) {}
    QString Format(double value, bool signShown, DateSystem) const override
    {
        return FormatNumberSection(signShown ? value : std::fabs(value), m_layout, signShown);
    }

private:
    NumberLayout m_layout;
};

// Each section is judged by its own text, so one code can mix dates and numbers.
std::shared_ptr<const CellNumberFormat::Section> ReadSection(const QString &code)
{
    if (IsDateSection(code))
        return std::make_shared<const DateSection>(code);
    return std::make_shared<const NumberSection>(code);
}

} // namespace

CellNumberFormat::CellNumberFormat(const QString &formatCode)
{
    // A number under the text format @ is shown as General. In these cases no section is built, so
    // IsDate and Format have to test m_general before they use m_positive, which is set in all
    // other cases.
    m_general =
        formatCode.isEmpty() || formatCode.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0 || formatCode == u"@";
    if (m_general)
        return;
    const QStringList sections = SplitSections(formatCode);
    m_positive = ReadSection(sections.first());
    // Negative (shown without its sign, the section writes its own); zero; text.
    if (sections.size() >= 2 && !sections.at(1).isEmpty())
        m_negative = ReadSection(sections.at(1));
    // Taken even when empty, so 0;-0; shows nothing for zero. A fourth section, the one for text,
    // is not read, because Format takes numbers.
    if (sections.size() >= 3)
        m_zero = ReadSection(sections.at(2));
}

bool CellNumberFormat::IsDate() const
{
    return !m_general && m_positive->date;
}

QString CellNumberFormat::Format(double value, DateSystem dates) const
{
    if (m_general)
        return GeneralNumberText(value);
    // The section is chosen by the value before rounding: -0.001 under 0.00;(0.00) uses the
    // negative section and shows (0.00).
    if (value < 0 && m_negative)
        return m_negative->Format(value, false, dates);
    if (value == 0 && m_zero)
        return m_zero->Format(value, true, dates);
    return m_positive->Format(value, true, dates);
}

QString FormatCellNumber(double value, const QString &formatCode, DateSystem dates)
{
    return CellNumberFormat(formatCode).Format(value, dates);
}

// The reverse of SerialToDay, with the same starting days: in the 1900 system 28 February 1900 is
// 59 and 1 March is 61, so 60 is not given to a real date. The time is added as a part of a day,
// 12:00 being 0.5. QDate::daysTo gives 0 for an invalid date, so then just the time remains.
double DateTimeSerial(int year, int month, int day, int hour, int minute, double second, DateSystem dates)
{
    const QDate date(year, month, day);
    double days = 0;
    if (dates == DateSystem::From1904)
        days = double(QDate(1904, 1, 1).daysTo(date));
    else if (date < QDate(1900, 3, 1))
        days = double(QDate(1899, 12, 31).daysTo(date));
    else
        days = double(QDate(1899, 12, 30).daysTo(date));
    return days + (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

QDate SerialDate(double value, DateSystem dates)
{
    // Written as a negated comparison so that NaN, which fails each comparison, is turned away
    // too. The upper limit is that of the 1900 system; in the 1904 system SerialToDay stops
    // earlier, at the end of the year 9999.
    if (!(value >= 0) || value >= LastDateSerial + 1)
        return {};
    CalendarDay day;
    // Drops the time of day without the rounding to milliseconds that FormatDateSection does
    // first.
    const qint64 days = qint64(std::floor(value));
    if (!SerialToDay(days, dates, day))
        return {};
    return QDate(day.year, day.month, day.day); // invalid for day 0 and 29 February 1900
}
