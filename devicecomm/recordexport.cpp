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

QString Separator(int index)
{
    switch (index) {
    case 1: return QStringLiteral(",");
    case 2: return QStringLiteral(";");
    case 3: return QStringLiteral("_");
    case 4: return QStringLiteral("/");
    case 5: return QStringLiteral("-");
    case 6: return QStringLiteral("\t");
    case 7: return QStringLiteral(" ");
    default: return {};
    }
}

// The value behind eight zeros, cut to its last length characters.
QString ZeroPadded(const QString &value, int length)
{
    return length == 0 ? value : (QStringLiteral("00000000") + value).right(length);
}

int RunLength(const QString &text, int at)
{
    int n = 1;
    while (at + n < text.size() && text[at + n].toLower() == text[at].toLower())
        ++n;
    return n;
}

} // namespace

QString FormatDelphiDateTime(const QString &format, const QDateTime &time)
{
    const QLocale c = QLocale::c();
    QString out;
    bool afterHour = false;
    for (int i = 0; i < format.size();) {
        const QChar ch = format[i];
        const QChar lower = ch.toLower();
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            const int end = format.indexOf(ch, i + 1);
            out += format.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        const int n = RunLength(format, i);
        const QDate d = time.date();
        const QTime t = time.time();
        auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        if (lower == QLatin1Char('y')) {
            out += n <= 2 ? two(d.year() % 100) : QString::number(d.year());
            afterHour = false;
        } else if (lower == QLatin1Char('m')) {
            if (afterHour && n <= 2)
                out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            else if (n == 1)
                out += QString::number(d.month());
            else if (n == 2)
                out += two(d.month());
            else
                out += c.monthName(d.month(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            afterHour = false;
        } else if (lower == QLatin1Char('d')) {
            if (n == 1)
                out += QString::number(d.day());
            else if (n == 2)
                out += two(d.day());
            else
                out += c.dayName(d.dayOfWeek(), n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            afterHour = false;
        } else if (lower == QLatin1Char('h')) {
            out += n == 1 ? QString::number(t.hour()) : two(t.hour());
            afterHour = true;
        } else if (lower == QLatin1Char('n')) {
            out += n == 1 ? QString::number(t.minute()) : two(t.minute());
            afterHour = false;
        } else if (lower == QLatin1Char('s')) {
            out += n == 1 ? QString::number(t.second()) : two(t.second());
            afterHour = false;
        } else if (lower == QLatin1Char('z')) {
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
        } else if (ch == QLatin1Char('/')) {
            out += QLatin1Char('-'); // the program's date separator
        } else {
            out += format.mid(i, n);
        }
        i += n;
    }
    return out;
}

QString ExportRecordLine(const QString &userId, const QDateTime &checkTime, const QString &sensorId, const QString &statusChar)
{
    QString id = userId;
    if (BaseSet.LenNumber != 0)
        id = QStringLiteral("%1").arg(userId.toLongLong(), BaseSet.LenNumber, 10, QLatin1Char('0'));
    QString time;
    if (BaseSet.FormatTime.isEmpty()) {
        time = checkTime.time() == QTime(0, 0) ? checkTime.toString(QStringLiteral("yyyy-MM-dd"))
                                               : checkTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        time = FormatDelphiDateTime(BaseSet.FormatTime, checkTime);
        if (BaseSet.FormatTime.contains(QLatin1Char('/')))
            time.replace(QLatin1Char('-'), QLatin1Char('/'));
    }
    QStringList fields{id, time};
    const QString terminal = ZeroPadded(sensorId, BaseSet.LenSensorID);
    const QString status = ZeroPadded(statusChar, BaseSet.LenStatus);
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
    TQuery &q = DM->ADOQry;
    q.close();
    // The time is read as its wall-clock text, so that it never passes through the computer's zone.
    q.setSql(QStringLiteral("SELECT Checkinout.Logid, Checkinout.Userid, %1 as CheckTimeText, Checkinout.CheckType, "
                            "Checkinout.Sensorid, Checkinout.Exported, Status.StatusChar FROM Checkinout LEFT JOIN "
                            "Status ON Checkinout.CheckType = Status.StatusID where (Checkinout.Exported=:Exported) "
                            "order by Checkinout.Checktime")
                 .arg(CheckTimeTextExpression(DM->kind())));
    q.setParam(QStringLiteral("Exported"), false);
    if (!q.open() || q.isEmpty()) {
        q.close();
        return;
    }
    LogPlainLine(s, TranslateText(QStringLiteral("Resource"), QStringLiteral("ExportRecord"), QString::fromUtf8("导出考勤记录")));
    SetProgressGauge(s, 0, q.recordCount());
    QFile file(BaseSet.ExportPath + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        q.close();
        return;
    }
    TQuery mark(DM);
    mark.setSql(QStringLiteral("update Checkinout set Exported=1 where Logid=:Logid"));
    for (q.first(); !q.eof(); q.next()) {
        ProcessMessages();
        const QString line = ExportRecordLine(q.fieldByName(QStringLiteral("Userid")).asString(),
                                              WallClockFromText(q.fieldByName(QStringLiteral("CheckTimeText")).asString()),
                                              q.fieldByName(QStringLiteral("Sensorid")).asString(),
                                              q.fieldByName(QStringLiteral("StatusChar")).asString());
        const QByteArray bytes = CodePageEncode(line + QStringLiteral("\r\n"), SystemAnsiCodePage);
        // A record counts as exported only once its line is in the file.
        if (file.write(bytes) != bytes.size() || !file.flush())
            break;
        mark.setParam(QStringLiteral("Logid"), q.fieldByName(QStringLiteral("Logid")).asLargeInt());
        mark.execSql();
        StepProgressGauge(s);
    }
    file.close();
    q.close();
}
