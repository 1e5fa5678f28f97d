/*
 * Appends the check-ins not exported yet to a dated text file and flags each row once its line is
 * written. ExportRecordsToText reads the rows in order of check time and hands their fields to
 * ExportRecordLine, which pads, formats and joins them under the shared BaseSet settings. Custom
 * time formats go through DelphiDateTimePattern: its constructor splits the format into pieces,
 * and AppendTo replays those pieces for a given time. One separator list serves both the lines and
 * the captions, but the settings count it from 1 and SeparatorCharacter from 0.
 */
#include "devicecomm/recordexport.h"

#include "core/db/datamodule.h"
#include "core/language.h"
#include "core/messagepump.h"
#include "core/progress.h"
#include "core/settings.h"
#include "devicecomm/checkinstore.h"
#include "devicecomm/devicestate.h"
#include "devicecomm/terminaltime.h"
#include "platform/codepage.h"

#include <QFile>

namespace {

// The order is a contract: the number in the settings, the captions and the characters all refer
// to places in this list. SeparatorCaptions shows the first five as they are and names the last
// two.
const QStringList SeparatorCharacters = {QStringLiteral(","), QStringLiteral(";"),  QStringLiteral("_"), QStringLiteral("/"),
                                         QStringLiteral("-"), QStringLiteral("\t"), QStringLiteral(" ")};

// The settings count the separators from 1; 0 is none.
QString Separator(int index)
{
    // 1 gives the comma and 7 the space; 0, 8 or a negative number gives an empty string, so the
    // fields run together.
    return index >= 1 && index <= SeparatorCharacters.size() ? SeparatorCharacters.at(index - 1) : QString();
}

// The value behind eight zeros, cut to its last length characters.
QString ZeroPadded(const QString &value, int length)
{
    // With length 5, "123" becomes "00123"; with length 3, "12345" becomes "345". An empty value
    // becomes all zeros, up to eight of them.
    return length == 0 ? value : (QStringLiteral("00000000") + value).right(length);
}

// Counts the same letter from at on, ignoring case, so "yyYY" is one run of 4. The position must
// lie inside the text; the result is at least 1.
int RunLength(const QString &text, int at)
{
    int n = 1;
    while (at + n < text.size() && text[at + n].toLower() == text[at].toLower())
        ++n;
    return n;
}

} // namespace

QStringList SeparatorCaptions()
{
    QStringList captions = SeparatorCharacters.mid(0, 5);
    // Tab and space would be invisible in a list, so they get names, added in the order of
    // SeparatorCharacters to keep the places equal.
    captions << TranslateText(QStringLiteral("Resource"), QStringLiteral("SeparatorTab"), QStringLiteral("Tab"))
             << TranslateText(QStringLiteral("Resource"), QStringLiteral("SeparatorSpace"), QStringLiteral("Space"));
    return captions;
}

QString SeparatorCharacter(int index)
{
    // Counts from 0, unlike Separator: 0 is the comma here.
    return SeparatorCharacters.value(index, SeparatorCharacters.first());
}

// Reads the format in runs of one letter, whose length picks the form: for Tuesday the 5th, "d"
// gives 5, "dd" 05, "ddd" Tue and "dddd" Tuesday.
DelphiDateTimePattern::DelphiDateTimePattern(const QString &format)
{
    // Neighbouring literals are merged into one piece, so AppendTo has fewer pieces to walk
    // through on each line.
    const auto add = [this](Part part, const QString &literal = {}) {
        if (part == Part::Literal && !m_pieces.isEmpty() && m_pieces.last().part == Part::Literal)
            m_pieces.last().literal += literal;
        else
            m_pieces.append({part, literal});
    };
    // Set by an hour and cleared by the next date or time letter other than "z". Literals leave it
    // alone, so in "hh:mm" the colon does not stop "mm" from meaning minutes, while in "yyyy-mm"
    // it is the month.
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar ch = format[i];
        const QChar lower = ch.toLower();
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // Without a closing quote, the rest of the format is literal text and the loop ends.
            const int end = format.indexOf(ch, i + 1);
            add(Part::Literal, format.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const int n = RunLength(format, i);
        if (lower == QLatin1Char('y')) {
            add(n <= 2 ? Part::Year2 : Part::Year4);
            afterHour = false;
        } else if (lower == QLatin1Char('m')) {
            // Three or more letters are a month name even behind an hour.
            if (afterHour && n <= 2)
                add(n == 1 ? Part::Minute1 : Part::Minute2);
            else
                add(n == 1 ? Part::Month1 : n == 2 ? Part::Month2 : n == 3 ? Part::MonthShort : Part::MonthLong);
            afterHour = false;
        } else if (lower == QLatin1Char('d')) {
            add(n == 1 ? Part::Day1 : n == 2 ? Part::Day2 : n == 3 ? Part::DayShort : Part::DayLong);
            afterHour = false;
        } else if (lower == QLatin1Char('h')) {
            add(n == 1 ? Part::Hour1 : Part::Hour2);
            afterHour = true;
        } else if (lower == QLatin1Char('n')) {
            add(n == 1 ? Part::Minute1 : Part::Minute2);
            afterHour = false;
        } else if (lower == QLatin1Char('s')) {
            add(n == 1 ? Part::Second1 : Part::Second2);
            afterHour = false;
        } else if (lower == QLatin1Char('z')) {
            add(n >= 3 ? Part::Msec3 : Part::Msec);
        } else if (ch == QLatin1Char('/')) {
            add(Part::Literal, QStringLiteral("-")); // the program's date separator
        } else {
            // Copied from the format itself, not from the lowered letter, so the case is kept.
            add(Part::Literal, format.mid(i, n));
        }
        i += n;
    }
}

void DelphiDateTimePattern::AppendTo(QString &out, const QDateTime &time) const
{
    WallClockParts parts;
    time.date().getDate(&parts.year, &parts.month, &parts.day);
    const QTime t = time.time();
    parts.hour = t.hour();
    parts.minute = t.minute();
    parts.second = t.second();
    parts.msec = t.msec();
    AppendTo(out, parts);
}

void DelphiDateTimePattern::AppendTo(QString &out, const WallClockParts &time) const
{
    // Digits are appended one by one: a number's own string costs more than the rest of the field.
    const auto two = [&out](int v) {
        // Covers the normal range, 7 giving "07"; other values take the slower general conversion
        // instead of producing wrong characters.
        if (v >= 0 && v < 100)
            out.append(QChar(u'0' + v / 10)).append(QChar(u'0' + v % 10));
        else
            out += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
    };
    const auto one = [&out, &two](int v) {
        if (v >= 0 && v < 10)
            out.append(QChar(u'0' + v));
        else if (v >= 10 && v < 100)
            two(v);
        else
            out += QString::number(v);
    };
    const auto four = [&out, &two](int v) {
        // 2024 is written as 20 and 24. Years outside four digits are written without padding.
        if (v >= 1000 && v <= 9999) {
            two(v / 100);
            two(v % 100);
        } else {
            out += QString::number(v);
        }
    };
    // Worked out only when a piece asks for a day name. QDate and QLocale both number the days
    // from Monday as 1.
    const auto weekday = [&time] { return QDate(time.year, time.month, time.day).dayOfWeek(); };
    for (const Piece &p : m_pieces) {
        switch (p.part) {
        case Part::Literal: out += p.literal; break;
        case Part::Year2: two(time.year % 100); break;
        case Part::Year4: four(time.year); break;
        case Part::Month1: one(time.month); break;
        case Part::Month2: two(time.month); break;
        // The C locale keeps month and day names English whatever the system language is.
        case Part::MonthShort: out += QLocale::c().monthName(time.month, QLocale::ShortFormat); break;
        case Part::MonthLong: out += QLocale::c().monthName(time.month, QLocale::LongFormat); break;
        case Part::Day1: one(time.day); break;
        case Part::Day2: two(time.day); break;
        case Part::DayShort: out += QLocale::c().dayName(weekday(), QLocale::ShortFormat); break;
        case Part::DayLong: out += QLocale::c().dayName(weekday(), QLocale::LongFormat); break;
        case Part::Hour1: one(time.hour); break;
        case Part::Hour2: two(time.hour); break;
        case Part::Minute1: one(time.minute); break;
        case Part::Minute2: two(time.minute); break;
        case Part::Second1: one(time.second); break;
        case Part::Second2: two(time.second); break;
        // 7 milliseconds give "7" here and "007" in the padded form below.
        case Part::Msec: out += QString::number(time.msec); break;
        case Part::Msec3: out += QStringLiteral("%1").arg(time.msec, 3, 10, QLatin1Char('0')); break;
        }
    }
}

QString DelphiDateTimePattern::Format(const QDateTime &time) const
{
    QString out;
    AppendTo(out, time);
    return out;
}

QString FormatDelphiDateTime(const QString &format, const QDateTime &time)
{
    return DelphiDateTimePattern(format).Format(time);
}

QString ExportRecordLine(const QString &userId, const QDateTime &checkTime, const QString &sensorId, const QString &statusChar)
{
    QString id = userId;
    // LenNumber is a minimum width: with 6, "42" becomes "000042", but a longer id is not cut,
    // unlike the fields that go through ZeroPadded.
    if (BaseSet.LenNumber != 0)
        id = QStringLiteral("%1").arg(userId.toLongLong(), BaseSet.LenNumber, 10, QLatin1Char('0'));
    QString time;
    if (BaseSet.FormatTime.isEmpty()) {
        // Without a format of its own, a time of exactly midnight is written as the date alone.
        time = checkTime.time() == QTime(0, 0) ? checkTime.toString(QStringLiteral("yyyy-MM-dd"))
                                               : checkTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        time = FormatDelphiDateTime(BaseSet.FormatTime, checkTime);
        // The pattern writes "/" as "-", so "yyyy/MM/dd" first gives 2024-03-05 and becomes
        // 2024/03/05 here. The replacement covers the whole text, including dashes the format
        // itself contains.
        if (BaseSet.FormatTime.contains(QLatin1Char('/')))
            time.replace(QLatin1Char('-'), QLatin1Char('/'));
    }
    QStringList fields{id, time};
    const QString terminal = ZeroPadded(sensorId, BaseSet.LenSensorID);
    const QString status = ZeroPadded(statusChar, BaseSet.LenStatus);
    // Order 1 puts the terminal before the status, any other value the status first; a disabled
    // field is left out together with its separator.
    if (BaseSet.ExportOrder == 1) {
        if (BaseSet.EnableSensorID)
            fields << terminal;
        if (BaseSet.EnableStatus)
            fields << status;
    } else {
        if (BaseSet.EnableStatus)
            fields << status;
        if (BaseSet.EnableSensorID)
            fields << terminal;
    }
    return fields.join(Separator(BaseSet.SpaceCharIndex));
}

void ExportRecordsToText(TDeviceSession &s)
{
    if (!BaseSet.EnableExport)
        return;
    // This query is shared through DM and stays open during the whole loop, so code reached from
    // the loop must not reuse it.
    TQuery &q = DM->ADOQry;
    q.close();
    // The time is read as its wall-clock text, so that it never passes through the computer's zone.
    q.setSql(QStringLiteral("SELECT Checkinout.Logid, Checkinout.Userid, %1 as CheckTimeText, Checkinout.CheckType, "
                            "Checkinout.Sensorid, Checkinout.Exported, Status.StatusChar FROM Checkinout LEFT JOIN "
                            "Status ON Checkinout.CheckType = Status.StatusID where (Checkinout.Exported=:Exported) "
                            "order by Checkinout.Checktime")
                 .arg(CheckTimeTextExpression(DM->kind())));
    q.setParam(QStringLiteral("Exported"), false);
    // Leaving before the file is opened means that a run without records creates no empty file.
    if (!q.open() || q.isEmpty()) {
        q.close();
        return;
    }
    DeviceOperator(s).ProgressLabel(
        TranslateText(QStringLiteral("Resource"), QStringLiteral("ExportRecord"), QString::fromUtf8("导出考勤记录")));
    SetProgressGauge(s, 0, q.recordCount());
    // ExportPath is joined as it stands, so it must end with its own path separator. The name
    // carries the day of the export, not that of the check-ins.
    QFile file(BaseSet.ExportPath + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        q.close();
        return;
    }
    // A separate query, so that the updates do not disturb the cursor of the one being read.
    TQuery mark(DM);
    mark.setSql(QStringLiteral("update Checkinout set Exported=1 where Logid=:Logid"));
    for (q.first(); !q.eof(); q.next()) {
        ProcessMessages();
        const QString line = ExportRecordLine(q.fieldByName(QStringLiteral("Userid")).asString(),
                                              WallClockFromText(q.fieldByName(QStringLiteral("CheckTimeText")).asString()),
                                              q.fieldByName(QStringLiteral("Sensorid")).asString(),
                                              q.fieldByName(QStringLiteral("StatusChar")).asString());
        // Encoded before writing because write reports bytes, and the encoded length can differ
        // from the number of characters.
        const QByteArray bytes = CodePageEncode(line + QStringLiteral("\r\n"), SystemAnsiCodePage);
        // A record counts as exported only once its line is in the file.
        if (file.write(bytes) != bytes.size() || !file.flush())
            break;
        mark.setParam(QStringLiteral("Logid"), q.fieldByName(QStringLiteral("Logid")).asLargeInt());
        mark.execSql();
        StepProgressGauge(s);
    }
    // Also reached after a failed write: the remaining records are still unmarked, so the next run
    // selects them again.
    file.close();
    q.close();
}
