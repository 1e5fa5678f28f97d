#pragma once
// The automatic text export of the check-ins not exported yet: one file a day in the export folder,
// one line per record, after the scheduled download.
#include <QDateTime>
#include <QString>

class TDeviceSession;

// The line of one record under the export settings of BaseSet (id padding, time format, order and
// lengths of the terminal and status fields, separator), without its line end.
QString ExportRecordLine(const QString &userId, const QDateTime &checkTime, const QString &sensorId, const QString &statusChar);

// A date-time written with a format of the settings' kind ("yyyy-mm-dd hh:nn:ss", "yyyy/MM/dd HH:mm"):
// letters in any case, "m" after an hour meaning minutes, "/" the date separator, quoted literals.
QString FormatDelphiDateTime(const QString &format, const QDateTime &time);

// Writes every unexported record to <ExportPath><yyyyMMdd>.txt (appending) and marks each one once
// its line is written; does nothing unless EnableExport is set.
void ExportRecordsToText(TDeviceSession &session);
