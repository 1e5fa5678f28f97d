/*
 * Turns rows of the record query into the texts of an export line, and keeps the operator's export
 * choices in the ini file. The field mask drives the work: RecordLineFormatter reads it once into
 * a list of ticked bits, and that list orders headers and values alike. For each ticked bit, value
 * finds the cell and appendField writes its text, which appendLine joins into a line.
 * FormatRecordLine and FormatRecordHeader build a formatter for a single use, so a run over many
 * rows should keep one of its own.
 */
#include "attendance/records/recordexportformat.h"

#include "attendance/records/recorddisplay.h"
#include "core/db/dbvalues.h"
#include "core/db/query.h"
#include "devicecomm/recordexport.h"
#include "devicecomm/terminaltime.h"
#include "platform/inifile.h"

#include <algorithm>

namespace {

const QString Section = QStringLiteral("ExportSetting");
constexpr int OldDefaultFields = 45;
constexpr int MaxSeparatorRepeat = 9;

// The positions are the bits of the stored field mask and also the indexes into
// RecordExportFields, so moving a value would change the meaning of masks already saved.
// BitCheckTime is 3, for instance, so ticking the time adds 8 to the mask.
enum Bit : int {
    BitUserid = 0,
    BitUsercode,
    BitName,
    BitCheckTime,
    BitSensorid,
    BitClientName,
    BitStatusChar,
    BitStatusText,
    BitDeptName,
    BitDuty,
    BitWorkType,
    BitAttFlag,
    BitOpenDoor,
    BitTemperature,
    BitMask,
    BitWhyNoOpen
};

// A text that is a non-negative whole number, else 0.
int Count(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // ok is false for empty text, letters and numbers too large for an int, so these count as 0
    // just as "-3" does; " 5 " gives 5.
    return ok && n > 0 ? n : 0;
}

} // namespace

RecordExportOptions LoadExportSettings(const IniFile &ini)
{
    RecordExportOptions o;
    o.formatIndex = ini.readInteger(Section, QStringLiteral("FormatIndex"), 0);
    if (o.formatIndex < 0 || o.formatIndex > static_cast<int>(RecordFileFormat::Excel))
        o.formatIndex = 0;
    // Bits above the sixteen fields are dropped, so no later comparison sees a field that does not
    // exist. The old default 45 is 1 + 4 + 8 + 32, bits 0, 2, 3 and 5; the new one, 89, is 1 + 8 +
    // 16 + 64, bits 0, 3, 4 and 6.
    o.fields = ini.readInteger(Section, QStringLiteral("FieldsValue"), OldDefaultFields) & 0xFFFF;
    if (o.fields == OldDefaultFields)
        o.fields = DefaultExportFields;
    o.dateTimeFormat = ini.readString(Section, QStringLiteral("FormatDateTime"), o.dateTimeFormat);
    o.userIdLength = ini.readString(Section, QStringLiteral("LengthUid"), o.userIdLength);
    o.separatorIndex = ini.readInteger(Section, QStringLiteral("SpaceCharIndex"), 0);
    if (o.separatorIndex < 0 || o.separatorIndex >= SeparatorItems().size())
        o.separatorIndex = 0;
    o.separatorLength = ini.readString(Section, QStringLiteral("LengthSpace"), o.separatorLength);
    return o;
}

bool SaveExportSettings(IniFile &ini, const RecordExportOptions &o)
{
    // One write for all six: every export saves them, and each write of the file reaches the disk.
    return ini.writeStrings(Section, {{QStringLiteral("FormatIndex"), QString::number(o.formatIndex)},
                                      {QStringLiteral("FieldsValue"), QString::number(o.fields)},
                                      {QStringLiteral("FormatDateTime"), o.dateTimeFormat},
                                      {QStringLiteral("LengthUid"), o.userIdLength},
                                      {QStringLiteral("SpaceCharIndex"), QString::number(o.separatorIndex)},
                                      {QStringLiteral("LengthSpace"), o.separatorLength}});
}

QStringList DateTimeFormatItems()
{
    return {QStringLiteral("yyyy-mm-dd hh:mm:ss"), QStringLiteral("yyyy-m-d hh:mm:ss"), QStringLiteral("yy-mm-dd hh:mm:ss"),
            QStringLiteral("yyyymmddhhmmss")};
}

QStringList SeparatorItems()
{
    return SeparatorCaptions();
}

const std::array<RecordExportField, RecordExportFieldCount> &RecordExportFields()
{
    // The order must be that of Bit: the entry at index 3 is the time because bit 3 is. The table
    // is built at the first call and shared afterwards, so references to it stay valid.
    static const std::array<RecordExportField, RecordExportFieldCount> fields = {{
        {"Userid", "考勤号", ColUserid},
        {"Usercode", "人员编号", ColUserCode},
        {"Name", "姓名", ColName},
        {"Checktime", "日期/时间", ColCheckTime},
        {"Sensorid", "机器号", ColSensorid},
        {"ClientName", "机器名称", ColClientName},
        {"StatusChar", "状态", ColStatusChar},
        {"StatusText", "状态名称", ColStatusText},
        {"DeptName", "部门", ColDeptName},
        {"Duty", "职务", ColDuty},
        {"worktype", "工作码", ColWorkType},
        {"attflag", "验证方式编码", ColAttFlag},
        {"opendoorflag", "是否开门", ColOpenDoorFlag},
        {"temperature", "温度", ColTemperature},
        {"mask", "口罩", ColMask},
        {"whynoopen", "备注", ColWhyNoOpen},
    }};
    return fields;
}

QStringList RecordExportHeaders()
{
    QStringList headers;
    for (int bit = 0; bit < RecordExportFieldCount; ++bit)
        headers << TranslateText(QStringLiteral("FrmMain"), QStringLiteral("E_Field.Items[%1].Description").arg(bit),
                                 QString::fromUtf8(RecordExportFields()[static_cast<size_t>(bit)].header));
    return headers;
}

namespace {

// The id with nine zeros put in front and its last length characters kept (0: the id as it stands).
void AppendPadded(QString &out, const QString &userId, int length)
{
    // Gets the result without building the long padded text. With length 3 the id "12345" gives
    // "345"; with 5 the id "12" gets three zeros, "00012". With 12 the same id would need ten
    // zeros but gets nine, and ends at eleven characters.
    if (length == 0 || length <= userId.size()) {
        out += length == 0 ? QStringView(userId) : QStringView(userId).right(length);
        return;
    }
    const QLatin1StringView zeros("000000000");
    out += zeros.right(std::min<qsizetype>(length - userId.size(), zeros.size()));
    out += userId;
}

} // namespace

QString PaddedUserId(const QString &userId, const QString &lengthText)
{
    QString out;
    AppendPadded(out, userId, Count(lengthText));
    return out;
}

namespace {

// The shared date formatter reads quotes as literal delimiters and "/" as the program's date
// separator; here both are copied as they stand, so they reach it quoted.
QString QuotedRecordPattern(const QString &pattern)
{
    QString escaped;
    escaped.reserve(pattern.size() + 8);
    // Each quote is wrapped in the other kind: an apostrophe in double quotes, a double quote in
    // apostrophes. A slash makes "yyyy/mm" into "yyyy'/'mm"; letters pass unchanged, to be read as
    // date parts.
    for (const QChar c : pattern) {
        if (c == QLatin1Char('/'))
            escaped += QStringLiteral("'/'");
        else if (c == QLatin1Char('\''))
            escaped += QStringLiteral("\"'\"");
        else if (c == QLatin1Char('"'))
            escaped += QStringLiteral("'\"'");
        else
            escaped += c;
    }
    return escaped;
}

} // namespace

QString RecordTimeField(const QString &pattern, const QDateTime &wallClock)
{
    return DelphiDateTimePattern(QuotedRecordPattern(pattern)).Format(wallClock);
}

QString RecordSeparator(const RecordExportOptions &options)
{
    const QString one = SeparatorCharacter(options.separatorIndex);
    // A length that Count reads as 0 gives an empty separator, and the fields then run together.
    // "3" with a semicolon gives ";;;", and "12" is cut to nine.
    return one.repeated(std::min(Count(options.separatorLength), MaxSeparatorRepeat));
}

QString CsvField(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            QString quoted = text;
            // Inner quotes are doubled before the outer pair is added, or the outer ones would be
            // doubled too: a"b becomes "a""b".
            quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}

RecordLineFormatter::RecordLineFormatter(const TDataSet &records, const RecordExportOptions &options, RecordFileFormat format,
                                         bool fahrenheit)
    : m_options(options), m_format(format), m_fahrenheit(fahrenheit), m_texts(RecordTexts::Load()),
      m_timePattern(QuotedRecordPattern(options.dateTimeFormat)), m_idLength(Count(options.userIdLength))
{
    // CSV takes the comma whatever separator was chosen, because CsvField quotes for the comma and
    // no other separator.
    m_separator = format == RecordFileFormat::Csv ? QStringLiteral(",") : RecordSeparator(options);
    for (int bit = 0; bit < RecordExportFieldCount; ++bit) {
        // Positions are looked up for all sixteen fields, ticked or not: the employee code falls
        // back on the user id column even when bit 0 is clear.
        m_columns[static_cast<size_t>(bit)] =
            records.fieldIndex(QString::fromLatin1(RecordExportFields()[static_cast<size_t>(bit)].column));
        if (options.fields & (1 << bit))
            m_bits << bit;
    }
}

const QVariant &RecordLineFormatter::value(const DataRow &row, int bit) const
{
    // Static because a reference to it is returned. It stands in for a negative column position
    // and for a row too short to hold the column.
    static const QVariant none;
    const int column = m_columns[static_cast<size_t>(bit)];
    return column >= 0 && static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : none;
}

void RecordLineFormatter::appendField(QString &out, const DataRow &row, int bit) const
{
    const QVariant &v = value(row, bit);
    switch (bit) {
    case BitUserid: AppendPadded(out, DbText(v), m_idLength); break;
    case BitUsercode: {
        QString code = DbText(v);
        if (code.isEmpty())
            code = DbText(value(row, BitUserid));
        // As the first field of a text line the code stands where the padded id would.
        const bool first = !(m_options.fields & (1 << BitUserid));
        // With a length of 5, bit 0 clear and no code stored, the user id "12" gives "00012" in a
        // text or CSV line and "12" in a workbook. With the user id ticked, that field carries the
        // padding and the code is written as it stands.
        AppendPadded(out, code, first && m_format != RecordFileFormat::Excel ? m_idLength : 0);
        break;
    }
    case BitCheckTime: {
        const QString stored = DbText(v);
        // Most stored times are in the one stored form, read without building a date-time.
        if (WallClockParts parts; WallClockPartsFromText(stored, parts)) {
            m_timePattern.AppendTo(out, parts);
            break;
        }
        // Takes what the quick reading refused. Text that this cannot read either is exported as
        // stored, so the value is not lost.
        const QDateTime time = WallClockFromText(stored);
        if (time.isValid())
            m_timePattern.AppendTo(out, time);
        else
            out += stored;
        break;
    }
    // toLongLong gives 0 for empty or unreadable text, so such a value is written as 0; every
    // number other than zero gives 1.
    case BitOpenDoor: out += DbText(v).trimmed().toLongLong() != 0 ? u'1' : u'0'; break;
    case BitTemperature: out += TemperatureText(v, m_fahrenheit); break;
    case BitMask: out += ExportMaskText(DbText(v), m_texts); break;
    case BitWhyNoOpen: out += WhyNoOpenText(DbText(v), m_texts); break;
    default: out += DbText(v); break;
    }
}

QStringList RecordLineFormatter::fields(const DataRow &row) const
{
    QStringList out;
    fields(row, out);
    return out;
}

void RecordLineFormatter::fields(const DataRow &row, QStringList &out) const
{
    out.resize(m_bits.size());
    for (qsizetype i = 0; i < m_bits.size(); ++i) {
        QString text;
        appendField(text, row, m_bits[i]);
        out[i] = std::move(text);
    }
}

void RecordLineFormatter::appendLine(const DataRow &row, QString &out) const
{
    for (qsizetype i = 0; i < m_bits.size(); ++i) {
        if (i > 0)
            out += m_separator;
        const qsizetype start = out.size();
        appendField(out, row, m_bits[i]);
        if (m_format != RecordFileFormat::Csv)
            continue;
        const QStringView field = QStringView(out).sliced(start);
        // These are the four characters CsvField looks for, and the two tests must stay alike: one
        // known only to CsvField would leave its field unquoted here. Testing first lets plain
        // fields stay where they were written, without a copy.
        const bool quoted =
            std::any_of(field.begin(), field.end(), [](QChar c) { return c == u',' || c == u'"' || c == u'\r' || c == u'\n'; });
        if (quoted) {
            // field looks into out, so its text is copied before out is cut. With "7," already
            // written and the field a,b the start is 2: the line is cut back to 7, and grows to
            // 7,"a,b".
            const QString text = field.toString();
            out.truncate(start);
            out += CsvField(text);
        }
    }
}

QString RecordLineFormatter::line(const DataRow &row) const
{
    QString out;
    appendLine(row, out);
    return out;
}

QStringList RecordLineFormatter::headers() const
{
    const QStringList all = RecordExportHeaders();
    QStringList out;
    for (const int bit : m_bits)
        out << all[bit];
    return out;
}

QString RecordLineFormatter::headerLine() const
{
    // The comma is fixed here and does not follow m_separator, so the line suits CSV files only.
    QStringList texts = headers();
    for (QString &t : texts)
        t = CsvField(t);
    return texts.join(QLatin1Char(','));
}

QString FormatRecordLine(const TDataSet &records, const RecordExportOptions &options, RecordFileFormat format, bool fahrenheit)
{
    const DataRow *row = records.currentRow();
    return row ? RecordLineFormatter(records, options, format, fahrenheit).line(*row) : QString();
}

QString FormatRecordHeader(const RecordExportOptions &options)
{
    // Headers come from the mask and the field table, not from rows, so an empty table will do as
    // the dataset.
    TMemTable none;
    return RecordLineFormatter(none, options, RecordFileFormat::Csv, false).headerLine();
}
