#pragma once
// The automatic text export of the check-ins not exported yet: one file a day in the export folder,
// one line per record, after the scheduled download.
#include "devicecomm/terminaltime.h"

#include <QDateTime>
#include <QList>
#include <QString>

class TDeviceSession;

// The line of one record under the export settings of BaseSet (id padding, time format, order and
// lengths of the terminal and status fields, separator), without its line end.
QString ExportRecordLine(const QString &userId, const QDateTime &checkTime, const QString &sensorId, const QString &statusChar);

// The separators a text export can put between its fields, as the separator lists show them: ",", ";",
// "_", "/", "-", then a tab and a space by their names in the program's language.
QStringList SeparatorCaptions();
// The character of the separator at a place of that list; the first one for a place off the list.
QString SeparatorCharacter(int index);

// A date-time written with a format of the settings' kind ("yyyy-mm-dd hh:nn:ss", "yyyy/MM/dd HH:mm"):
// letters in any case, "m" after an hour meaning minutes, "/" the date separator, quoted literals.
QString FormatDelphiDateTime(const QString &format, const QDateTime &time);

// Such a format read once, for the exports that write it on every line: the same text as
// FormatDelphiDateTime without reading the format again for each time.
class DelphiDateTimePattern
{
public:
    explicit DelphiDateTimePattern(const QString &format);
    void AppendTo(QString &out, const QDateTime &time) const;
    // The same from the fields of a wall-clock time, which a large export reads from each stored text.
    void AppendTo(QString &out, const WallClockParts &time) const;
    QString Format(const QDateTime &time) const;

private:
    enum class Part : quint8 {
        Literal,
        Year2,
        Year4,
        Month1,
        Month2,
        MonthShort,
        MonthLong,
        Day1,
        Day2,
        DayShort,
        DayLong,
        Hour1,
        Hour2,
        Minute1,
        Minute2,
        Second1,
        Second2,
        Msec,
        Msec3
    };
    struct Piece
    {
        Part part;
        QString literal;
    };
    QList<Piece> m_pieces;
};

// Writes every unexported record to <ExportPath><yyyyMMdd>.txt (appending) and marks each one once
// its line is written; does nothing unless EnableExport is set.
void ExportRecordsToText(TDeviceSession &session);
