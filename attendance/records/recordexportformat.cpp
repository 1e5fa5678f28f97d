#include "attendance/records/recordexportformat.h"

#include "attendance/records/recorddisplay.h"
#include "core/db/dbvalues.h"
#include "core/db/query.h"
#include "devicecomm/recordexport.h"
#include "devicecomm/terminaltime.h"
#include "platform/inifile.h"

namespace {

const QString Section = QStringLiteral("ExportSetting");
constexpr int OldDefaultFields = 45;
constexpr int MaxSeparatorRepeat = 9;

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
    return ok && n > 0 ? n : 0;
}

} // namespace

RecordExportOptions LoadExportSettings(const IniFile &ini)
{
    RecordExportOptions o;
    o.formatIndex = ini.readInteger(Section, QStringLiteral("FormatIndex"), 0);
    if (o.formatIndex < 0 || o.formatIndex > static_cast<int>(RecordFileFormat::Excel))
        o.formatIndex = 0;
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
    return ini.writeInteger(Section, QStringLiteral("FormatIndex"), o.formatIndex)
           && ini.writeInteger(Section, QStringLiteral("FieldsValue"), o.fields)
           && ini.writeString(Section, QStringLiteral("FormatDateTime"), o.dateTimeFormat)
           && ini.writeString(Section, QStringLiteral("LengthUid"), o.userIdLength)
           && ini.writeInteger(Section, QStringLiteral("SpaceCharIndex"), o.separatorIndex)
           && ini.writeString(Section, QStringLiteral("LengthSpace"), o.separatorLength);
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

QString Padded(const QString &userId, int length)
{
    return length == 0 ? userId : (QStringLiteral("000000000") + userId).right(length);
}

} // namespace

QString PaddedUserId(const QString &userId, const QString &lengthText)
{
    return Padded(userId, Count(lengthText));
}

namespace {

// The shared date formatter reads quotes as literal delimiters and "/" as the program's date
// separator; here both are copied as they stand, so they reach it quoted.
QString QuotedRecordPattern(const QString &pattern)
{
    QString escaped;
    escaped.reserve(pattern.size() + 8);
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
    return one.repeated(std::min(Count(options.separatorLength), MaxSeparatorRepeat));
}

QString CsvField(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            QString quoted = text;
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
    m_separator = format == RecordFileFormat::Csv ? QStringLiteral(",") : RecordSeparator(options);
    for (int bit = 0; bit < RecordExportFieldCount; ++bit) {
        m_columns[static_cast<size_t>(bit)] =
            records.fieldIndex(QString::fromLatin1(RecordExportFields()[static_cast<size_t>(bit)].column));
        if (options.fields & (1 << bit))
            m_bits << bit;
    }
}

QVariant RecordLineFormatter::value(const DataRow &row, int bit) const
{
    const int column = m_columns[static_cast<size_t>(bit)];
    return column >= 0 && static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : QVariant();
}

QStringList RecordLineFormatter::fields(const DataRow &row) const
{
    QStringList out;
    fields(row, out);
    return out;
}

void RecordLineFormatter::fields(const DataRow &row, QStringList &out) const
{
    out.clear();
    out.reserve(m_bits.size());
    for (const int bit : m_bits) {
        const QVariant v = value(row, bit);
        switch (bit) {
        case BitUserid: out << Padded(DbText(v), m_idLength); break;
        case BitUsercode: {
            QString code = DbText(v);
            if (code.isEmpty())
                code = DbText(value(row, BitUserid));
            // As the first field of a text line the code stands where the padded id would.
            const bool first = !(m_options.fields & (1 << BitUserid));
            out << (first && m_format != RecordFileFormat::Excel ? Padded(code, m_idLength) : code);
            break;
        }
        case BitCheckTime: {
            const QString stored = DbText(v);
            const QDateTime time = WallClockFromText(stored);
            out << (time.isValid() ? m_timePattern.Format(time) : stored);
            break;
        }
        case BitOpenDoor: out << (DbText(v).trimmed().toLongLong() != 0 ? QStringLiteral("1") : QStringLiteral("0")); break;
        case BitTemperature: out << TemperatureText(v, m_fahrenheit); break;
        case BitMask: out << ExportMaskText(DbText(v), m_texts); break;
        case BitWhyNoOpen: out << WhyNoOpenText(DbText(v), m_texts); break;
        default: out << DbText(v); break;
        }
    }
}

QString RecordLineFormatter::line(const DataRow &row) const
{
    QStringList texts = fields(row);
    if (m_format == RecordFileFormat::Csv) {
        for (QString &t : texts)
            t = CsvField(t);
    }
    return texts.join(m_separator);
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
    TMemTable none;
    return RecordLineFormatter(none, options, RecordFileFormat::Csv, false).headerLine();
}
