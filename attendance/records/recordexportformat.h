#pragma once
// The record export of the records tab: its options (kept in Att.ini, section ExportSetting), the
// fields an operator can tick, and the text of each exported field and line.
//
// Field mask: bit i ticked exports field i; fields are always written in bit order.
//   0 Userid (padded)   1 Usercode   2 Name        3 Checktime (pattern)   4 Sensorid   5 ClientName
//   6 StatusChar        7 StatusText 8 DeptName    9 Duty                 10 worktype  11 attflag
//  12 opendoorflag      13 temperature            14 mask                 15 whynoopen
#include "attendance/records/recordtexts.h"
#include "core/db/dataset.h"
#include "devicecomm/recordexport.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

class IniFile;

enum class RecordFileFormat : int { Text = 0, Csv = 1, Excel = 2 };

inline constexpr int RecordExportFieldCount = 16;
// The first field the grid export cannot show (mask and remark): with it, Excel takes the text cells.
inline constexpr int MaskFieldBit = 14;
inline constexpr int DefaultExportFields = 89; // user id, date and time, terminal number, status

struct RecordExportOptions
{
    int formatIndex = 0;              // RecordFileFormat
    int fields = DefaultExportFields; // the field mask
    QString dateTimeFormat = QStringLiteral("yyyy-mm-dd hh:mm:ss");
    QString userIdLength = QStringLiteral("0");    // digits of the padded user id; "" or "0": as stored
    int separatorIndex = 0;                        // SeparatorItems()
    QString separatorLength = QStringLiteral("1"); // times the separator is repeated; "" or "0": none
};

// [ExportSetting] of Att.ini. A stored field mask of 45 (the old default) is read as 89; values out
// of their range read as the default.
RecordExportOptions LoadExportSettings(const IniFile &ini);
bool SaveExportSettings(IniFile &ini, const RecordExportOptions &options);

// The choices of the date pattern and separator lists.
QStringList DateTimeFormatItems();
QStringList SeparatorItems(); // ",", ";", "_", "/", "-", then a tab and a space by their names

// One exportable field: its V_Record column, its header and the records grid column that shows it.
struct RecordExportField
{
    const char *column;
    const char *header; // default header; the language file's "E_Field.Items[<bit>].Description" of [FrmMain]
    int gridColumn;
};
const std::array<RecordExportField, RecordExportFieldCount> &RecordExportFields();
// The headers of all sixteen fields in the current language (the field list's item descriptions).
QStringList RecordExportHeaders();

// The pieces of a line.
// The user id padded: nine zeros put in front and the last n characters kept ("" or "0": unchanged).
QString PaddedUserId(const QString &userId, const QString &lengthText);
// A wall-clock time written with a pattern: letters in either case; yyyy yy, m mm (minutes right after
// an hour), d dd, h hh (24 hours), n nn, s ss; every other character is copied as it stands.
QString RecordTimeField(const QString &pattern, const QDateTime &wallClock);
// The separator of the text format: the chosen character repeated (at most 9 times).
QString RecordSeparator(const RecordExportOptions &options);
// A CSV field, quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString &text);

// The export texts of rows of one loaded record query: field positions, language texts and options
// are taken once.
class RecordLineFormatter
{
public:
    RecordLineFormatter(const TDataSet &records, const RecordExportOptions &options, RecordFileFormat format, bool fahrenheit);
    // The texts of the ticked fields, in bit order.
    QStringList fields(const DataRow &row) const;
    // The same into out, whose storage a run of rows keeps from row to row.
    void fields(const DataRow &row, QStringList &out) const;
    // The line of a text or CSV file, without its line end.
    QString line(const DataRow &row) const;
    // The same appended to out.
    void appendLine(const DataRow &row, QString &out) const;
    // The headers of the ticked fields, and the CSV header line.
    QStringList headers() const;
    QString headerLine() const;

private:
    const QVariant &value(const DataRow &row, int bit) const;
    // The text of one field appended to out.
    void appendField(QString &out, const DataRow &row, int bit) const;

    RecordExportOptions m_options;
    RecordFileFormat m_format;
    bool m_fahrenheit;
    QString m_separator;
    QList<int> m_bits;
    std::array<int, RecordExportFieldCount> m_columns{};
    RecordTexts m_texts;
    DelphiDateTimePattern m_timePattern; // the time field's pattern, read once
    int m_idLength;                      // of the padded user id, 0 for none
};

// The export line of the current row of the record query, and the header line of the ticked fields.
QString FormatRecordLine(const TDataSet &records, const RecordExportOptions &options, RecordFileFormat format, bool fahrenheit);
QString FormatRecordHeader(const RecordExportOptions &options);
