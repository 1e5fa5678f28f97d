/*
 * Turns the stored values of attendance records into the texts shown in the record grid.
 * RecordGridDisplay finds the field positions and loads the wording once, then for each cell picks
 * the value from the row and passes it to RecordCellText, which chooses the formatter by column
 * number. Column numbers are positions in the RecordGridColumns table, so that table and the Col
 * constants must keep the same order.
 */
#include "attendance/records/recorddisplay.h"

#include "core/db/dbvalues.h"
#include "devicecomm/terminaltime.h"

// All wording is looked up here in one go, so that the formatters, which run once per cell, need
// no lookup of their own.
RecordTexts RecordTexts::Load()
{
    RecordTexts t;
    t.finger = RecordResourceText("AttFlag0", "指纹");
    t.finger1 = RecordResourceText("AttFlag1", "指纹1");
    t.finger2 = RecordResourceText("AttFlag2", "指纹2");
    t.password = RecordResourceText("AttFlag3", "密码");
    t.card = RecordResourceText("AttFlag4", "卡");
    t.face = RecordResourceText("AttFlag5", "人脸");
    t.iris = RecordResourceText("AttFlag6", "虹膜");
    t.invalid = RecordResourceText("AttFlag9", "Invalid record");
    t.maskOff = RecordResourceText("MaskType1", "没戴");
    t.maskOn = RecordResourceText("MaskType2", "戴了");
    t.maskUnknown = RecordResourceText("MaskType3", "没检测");
    t.badTemperature = RecordResourceText("WhynoOpen1", "温度异常");
    t.noMask = RecordResourceText("WhynoOpen2", "未戴口罩");
    t.noRight = RecordResourceText("WhynoOpen3", "没有权限");
    return t;
}

const std::array<RecordGridColumnDef, RecordGridColumnCount> &RecordGridColumns()
{
    // An entry's position is its column number. An empty field name means that the column has no
    // field of its own, and an empty caption is returned as it is, without a translation.
    static const std::array<RecordGridColumnDef, RecordGridColumnCount> columns = {{
        {"cxGrid3DBTableView1Column0", "UserCode", "人员编号", true, false},
        {"cxGrid3DBTableView1Column1", "Userid", "考勤号", true, false},
        {"cxGrid3DBTableView1Column2", "Name", "姓名", true, false},
        {"cxGrid3DBTableView1Column3", "CheckTime", "日期/时间", true, false},
        {"cxGrid3DBTableView1Column4", "StatusChar", "状态", true, false},
        {"cxGrid3DBTableView1Column5", "Statustext", "状态说明", true, false},
        {"cxGrid3DBTableView1Column6", "Sensorid", "机器号", true, false},
        {"cxGrid3DBTableView1Column7", "Clientid", "机器序列号", true, false},
        {"cxGrid3DBTableView1Column8", "Clientname", "机器名称", true, false},
        {"cxGrid3DBTableView1Column9", "Deptname", "部门", true, false},
        {"cxGrid3DBTableView1Column10", "Duty", "职务", true, false},
        {"cxGrid3DBTableView1Column11", "Worktype", "工作码", true, false},
        {"cxGrid3DBTableView1Column12", "AttFlag", "", true, false},
        {"cxGrid3DBTableView1Column13", "", "验证方式", false, true},
        {"cxGrid3DBTableView1Column14", "OpenDoorFlag", "是否开门", true, false},
        {"cxGrid3DBTableView1Column15", "temperature", "Temperature", true, false},
        {"cxGrid3DBTableView1Column16", "mask", "Mask", true, false},
        {"cxGrid3DBTableView1Column17", "whynoopen", "Explain", true, false},
    }};
    return columns;
}

QString RecordGridCaption(int column)
{
    if (column < 0 || column >= RecordGridColumnCount)
        return {};
    const RecordGridColumnDef &c = RecordGridColumns()[static_cast<size_t>(column)];
    if (*c.caption == '\0')
        return {};
    // The captions hold Chinese text and must be read as UTF-8; the object names are plain ASCII.
    return TranslateText(QStringLiteral("FrmMain"), QString::fromLatin1(c.objectName) + QStringLiteral(".Caption"),
                         QString::fromUtf8(c.caption));
}

bool RecordGridColumnVisible(int column, bool isTemperature, bool isMask)
{
    switch (column) {
    case ColTemperature: return isTemperature;
    case ColMask: return isMask;
    // The explanation can name a temperature or a mask as the reason, so either option is enough
    // to show it. With only isMask set, the mask and explanation columns appear and the
    // temperature column does not.
    case ColWhyNoOpen: return isTemperature || isMask;
    default: return column >= 0 && column < RecordGridColumnCount;
    }
}

QString RecordTimeText(const QString &stored)
{
    const QDateTime time = WallClockFromText(stored);
    // Text that cannot be read as a time is shown as stored, so the operator still sees what the
    // record holds.
    return time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stored;
}

namespace {

// A stored value read as a whole number, 0 when it is none.
qint64 WholeNumber(const QString &text)
{
    bool ok = false;
    // Spaces around the number are accepted, but the rest must be a whole decimal number in range:
    // " 19 " gives 19, while "19.0" and an empty text give 0.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

} // namespace

// Works in two steps: values above 3 with both low bits set are taken apart by their bits, and
// everything else is looked up as an exact text.
QString VerifyModeText(const QString &attFlag, const RecordTexts &t)
{
    const qint64 value = WholeNumber(attFlag);
    // Fingerprint records carry the finger number above the four mode bits.
    if (value > 3 && (value & 3) == 3) {
        // The finger number is what remains above the low four bits. For example, 35 is 2 * 16 + 3
        // and gives finger 2 alone, 39 adds bit 4 for the password, and 43 adds bit 8 for the
        // card. Bit 4 is tested first, so with both set the password is named.
        const QString finger = t.finger + QString::number(value / 16);
        if (value & 4)
            return t.password + QLatin1Char('+') + finger;
        if (value & 8)
            return t.card + QLatin1Char('+') + finger;
        return finger;
    }
    const QString plus = QStringLiteral("+");
    // From here the text itself is compared, not the number, so "5" matches but " 5" does not. A
    // value without an entry, such as "3", gives an empty text.
    const QString text = attFlag;
    if (text == QLatin1String("1"))
        return t.finger1;
    if (text == QLatin1String("2"))
        return t.finger2;
    if (text == QLatin1String("4"))
        return t.password;
    if (text == QLatin1String("8"))
        return t.card;
    if (text == QLatin1String("5"))
        return t.password + plus + t.finger1;
    if (text == QLatin1String("6"))
        return t.password + plus + t.finger2;
    if (text == QLatin1String("9"))
        return t.card + plus + t.finger1;
    if (text == QLatin1String("10"))
        return t.card + plus + t.finger2;
    if (text == QLatin1String("12"))
        return t.card + plus + t.password;
    if (text == QLatin1String("16"))
        return t.face;
    if (text == QLatin1String("20"))
        return t.password + plus + t.face;
    if (text == QLatin1String("24"))
        return t.card + plus + t.face;
    if (text == QLatin1String("32") || text == QLatin1String("64"))
        return t.iris;
    // These are the two iris values with the card bit added: 32 + 8 and 64 + 8.
    if (text == QLatin1String("40") || text == QLatin1String("72"))
        return t.card + plus + t.iris;
    if (text == QLatin1String("128"))
        return t.invalid;
    return {};
}

QString TemperatureText(const QVariant &stored, bool fahrenheit)
{
    if (!fahrenheit)
        return DbText(stored);
    // Text that is no number counts as 0 degrees and shows as "32.0", whereas the Celsius branch
    // passes it on unconverted. A stored 36.5 becomes 36.5 * 1.8 + 32, shown as "97.7".
    bool ok = false;
    double celsius = DbText(stored).trimmed().toDouble(&ok);
    if (!ok)
        celsius = 0;
    return QString::number(celsius * 1.8 + 32, 'f', 1);
}

QString GridMaskText(const QString &stored, const RecordTexts &t)
{
    if (stored == QLatin1String("0"))
        return t.maskOff;
    if (stored == QLatin1String("1"))
        return t.maskOn;
    if (stored == QLatin1String("2"))
        return t.maskUnknown;
    return stored;
}

// Differs from GridMaskText for values other than 0, 1 and 2: a stored "7" stays "7" in the grid
// but is exported as not checked.
QString ExportMaskText(const QString &stored, const RecordTexts &t)
{
    if (stored == QLatin1String("0"))
        return t.maskOff;
    if (stored == QLatin1String("1"))
        return t.maskOn;
    return t.maskUnknown;
}

QString WhyNoOpenText(const QString &stored, const RecordTexts &t)
{
    // Each bit is a reason of its own, joined in this fixed order: 5 gives the temperature and the
    // missing right. Zero, or text that is no number, gives an empty text.
    const qint64 value = WholeNumber(stored);
    QStringList reasons;
    if (value & 1)
        reasons << t.badTemperature;
    if (value & 2)
        reasons << t.noMask;
    if (value & 4)
        reasons << t.noRight;
    return reasons.join(QStringLiteral(" + "));
}

RecordGridDisplay::RecordGridDisplay(const TDataSet &records, bool fahrenheit)
    : m_fahrenheit(fahrenheit), m_texts(RecordTexts::Load())
{
    for (int c = 0; c < RecordGridColumnCount; ++c) {
        const char *field = RecordGridColumns()[static_cast<size_t>(c)].field;
        // Only positions are kept, not the dataset, so the rows later given to text must have the
        // same field layout as records.
        m_fields[static_cast<size_t>(c)] = *field ? records.fieldIndex(QString::fromLatin1(field)) : -1;
    }
    // The same field feeds two columns: its own, which shows the stored value, and the verify mode
    // column, which has no field name and shows it in words.
    m_attFlag = records.fieldIndex(QStringLiteral("AttFlag"));
}

QString RecordGridDisplay::text(int column, const DataRow &row) const
{
    if (column < 0 || column >= RecordGridColumnCount)
        return {};
    const auto valueAt = [&row](int field) {
        // A field the dataset lacks, or a row too short to hold it, gives a null value instead of
        // a read outside the row.
        return field >= 0 && static_cast<size_t>(field) < row.size() ? row[static_cast<size_t>(field)] : QVariant();
    };
    return RecordCellText(column, valueAt(column == ColVerifyMode ? m_attFlag : m_fields[static_cast<size_t>(column)]),
                          m_fahrenheit, m_texts);
}

// For the verify mode column the caller must pass the AttFlag value. Columns without a case of
// their own show the plain database text.
QString RecordCellText(int column, const QVariant &value, bool fahrenheit, const RecordTexts &texts)
{
    switch (column) {
    case ColCheckTime: return RecordTimeText(DbText(value));
    case ColVerifyMode: return VerifyModeText(DbText(value), texts);
    case ColTemperature: return TemperatureText(value, fahrenheit);
    case ColMask: return GridMaskText(DbText(value), texts);
    case ColWhyNoOpen: return WhyNoOpenText(DbText(value), texts);
    default: return DbText(value);
    }
}
