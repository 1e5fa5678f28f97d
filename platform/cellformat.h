#pragma once
#include <QDate>
#include <QString>

#include <memory>

// The text a spreadsheet shows for a number under a cell's number format: what the workbook
// readers hand on, so that an imported sheet reads as the operator sees it.
//
// Covered: General; digit placeholders 0 # ?, decimals, thousands separators and the scaling
// comma, percent, scientific notation; sections for positive, negative and zero values; quoted
// and escaped literals, locale and currency brackets ([$-804], [$€-407]), colour brackets; dates
// and times (y m d h s, AM/PM, A/P, 上午/下午, elapsed [h] [m] [s], fractions of a second).
// Padding (_x) and fill (*x) are layout, not text, and are left out. Fraction formats ("# ?/?")
// are shown as General.

enum class DateSystem { From1900, From1904 };

// The format code of a built-in format id ("" when the id names none; callers then use General).
// The locale-dependent ids follow this suite: 14 is the program's short date "yyyy-mm-dd", 22 the
// same with the time, and 27 to 36 and 50 to 58 are the Simplified Chinese date and time forms.
QString BuiltInNumberFormat(int id);

// value shown with formatCode; an empty code or "General" gives GeneralNumberText. A date format
// with a value outside the calendar (negative, past 9999-12-31) gives the General text too.
QString FormatCellNumber(double value, const QString &formatCode, DateSystem dates = DateSystem::From1900);

// A format code read once, for a reader that shows many cells under a few formats: Format gives what
// FormatCellNumber gives with that code.
class CellNumberFormat
{
public:
    explicit CellNumberFormat(const QString &formatCode = {});
    QString Format(double value, DateSystem dates = DateSystem::From1900) const;
    // General (or empty, or text "@"): numbers as GeneralNumberText shows them.
    bool IsGeneral() const { return m_general; }
    // The first section shows a date or a time (IsDateFormat).
    bool IsDate() const;

    struct Section; // one section of the code, read once

private:
    bool m_general = true;
    std::shared_ptr<const Section> m_positive, m_negative, m_zero;
};

// General: integers in full up to 15 digits ("1234", never "1234.0"), other values with up to
// 15 significant digits, trailing zeros dropped; very large or very small ones as "1.5E+20".
QString GeneralNumberText(double value);

// True when the first section of formatCode shows a date or a time.
bool IsDateFormat(const QString &formatCode);

// The serial day number of a calendar date and time in the given date system (the inverse of what
// date formats show); used for cells that store an ISO date instead of a number.
double DateTimeSerial(int year, int month, int day, int hour, int minute, double second, DateSystem dates = DateSystem::From1900);

// The calendar day of a serial number (its time of day dropped); invalid outside the calendar and
// for the 1900 system's day 0 and 29 February 1900, which no calendar has.
QDate SerialDate(double value, DateSystem dates = DateSystem::From1900);
