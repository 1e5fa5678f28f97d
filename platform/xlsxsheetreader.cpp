// The .xlsx reader: a zip archive of XML parts. The package relationships name the workbook part,
// the workbook names its sheets in order and, through its own relationships, the sheet parts, the
// shared strings and the styles. Every part is streamed out of the archive into a streaming XML
// reader, so memory holds one chunk and one XML token at a time besides the cells themselves.

#include "platform/cellformat.h"
#include "platform/sheetbuilder.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QXmlStreamReader>

#include <zip.h>

#include <memory>

namespace {

constexpr qint64 ChunkBytes = 64 * 1024;
constexpr int MaxFormatCodeLength = 255; // longer codes are shown as General
// One string item or cell value; a cell holds at most 32767 characters, so this is generous.
constexpr qsizetype MaxItemChars = 1 << 20;

struct ZipCloser
{
    void operator()(zip_t *zip) const { zip_discard(zip); }
};
struct ZipFileCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// Part names are URIs of plain printable ASCII; anything else in an archive is refused whole.
bool IsPlainPartName(const char *raw)
{
    if (!raw || !*raw || raw[0] == '/')
        return false;
    for (const char *p = raw; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x21 || c > 0x7E || c == '\\')
            return false;
    }
    const QList<QByteArray> segments = QByteArray(raw).split('/');
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QByteArray &segment = segments.at(i);
        if (segment == "." || segment == ".." || (segment.isEmpty() && i + 1 < segments.size()))
            return false;
    }
    return true;
}

class Package
{
public:
    Package(const WorkbookLimits &limits, SheetBuilder &sheet) : m_limits(limits), m_sheet(sheet) {}

    bool Open(const QString &path)
    {
        int code = 0;
        zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!zip) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const QString reason = QString::fromUtf8(zip_error_strerror(&error));
            zip_error_fini(&error);
            return m_sheet.Fail(QStringLiteral("not a readable .xlsx archive: %1").arg(reason));
        }
        m_zip.reset(zip);
        const zip_int64_t entries = zip_get_num_entries(zip, 0);
        if (entries < 0 || entries > m_limits.maxEntries)
            return m_sheet.Fail(QStringLiteral("the archive holds more than %1 parts").arg(m_limits.maxEntries));
        for (zip_int64_t i = 0; i < entries; ++i) {
            const char *raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
            if (!IsPlainPartName(raw))
                return m_sheet.Fail(QStringLiteral("the archive holds a part with an odd name"));
            const QString key = QString::fromLatin1(raw).toLower();
            if (m_parts.contains(key))
                return m_sheet.Fail(QStringLiteral("the archive holds the part %1 twice").arg(QString::fromLatin1(raw)));
            m_parts.insert(key, zip_uint64_t(i));
        }
        return true;
    }

    bool Has(const QString &name) const { return m_parts.contains(name.toLower()); }

    // Opens a part for streaming; false when it is missing, too large or cannot be read.
    std::unique_ptr<zip_file_t, ZipFileCloser> OpenPart(const QString &name)
    {
        const auto it = m_parts.constFind(name.toLower());
        if (it == m_parts.constEnd()) {
            m_sheet.Fail(QStringLiteral("the workbook part %1 is missing").arg(name));
            return {};
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(m_zip.get(), it.value(), 0, &stat) != 0) {
            m_sheet.Fail(QStringLiteral("cannot read the workbook part %1").arg(name));
            return {};
        }
        if ((stat.valid & ZIP_STAT_SIZE) && stat.size > zip_uint64_t(m_limits.maxEntryBytes)) {
            m_sheet.Fail(QStringLiteral("the workbook part %1 is larger than %2 bytes").arg(name).arg(m_limits.maxEntryBytes));
            return {};
        }
        zip_file_t *file = zip_fopen_index(m_zip.get(), it.value(), 0);
        if (!file) {
            m_sheet.Fail(
                QStringLiteral("cannot read the workbook part %1: %2").arg(name, QString::fromUtf8(zip_strerror(m_zip.get()))));
            return {};
        }
        return std::unique_ptr<zip_file_t, ZipFileCloser>(file);
    }

    const WorkbookLimits &Limits() const { return m_limits; }
    SheetBuilder &Sheet() { return m_sheet; }

private:
    const WorkbookLimits &m_limits;
    SheetBuilder &m_sheet;
    std::unique_ptr<zip_t, ZipCloser> m_zip;
    QHash<QString, zip_uint64_t> m_parts; // lower-case part name -> index: part names ignore case
};

// One XML part read token by token. Next() feeds the XML reader chunk by chunk from the archive;
// a token that needs more than maxTokenBytes of input, a part that inflates past maxEntryBytes,
// a document type declaration or malformed XML ends the reading with the reason in the sheet.
class PartStream
{
public:
    PartStream(Package &package, const QString &name) : m_package(package), m_name(name)
    {
        m_file = package.OpenPart(name);
        m_xml.setNamespaceProcessing(false);
    }

    bool Opened() const { return bool(m_file); }

    // Advances to the next token; false at the end of the document or on an error (then Failed()).
    bool Next()
    {
        if (!m_file || m_done)
            return false;
        for (;;) {
            const QXmlStreamReader::TokenType token = m_xml.readNext();
            if (token == QXmlStreamReader::DTD)
                return Fail(QStringLiteral("document type declarations are not read"));
            if (token == QXmlStreamReader::EndDocument) {
                m_done = true;
                return false;
            }
            if (token != QXmlStreamReader::Invalid) {
                m_pending = 0;
                if (token == QXmlStreamReader::StartElement)
                    ++m_depth;
                else if (token == QXmlStreamReader::EndElement && --m_depth == 0)
                    m_rootClosed = true;
                return true;
            }
            if (m_xml.error() != QXmlStreamReader::PrematureEndOfDocumentError)
                return Fail(m_xml.errorString());
            if (m_eof) {
                // Nothing but the end may follow the root element.
                m_done = true;
                return m_rootClosed ? false : Fail(QStringLiteral("the XML ends early"));
            }
            if (!Feed())
                return false;
        }
    }

    QXmlStreamReader &Xml() { return m_xml; }
    bool Failed() const { return m_failed; }
    bool Fail(const QString &reason)
    {
        m_failed = true;
        m_done = true;
        return m_package.Sheet().Fail(QStringLiteral("%1: %2").arg(m_name, reason));
    }

private:
    bool Feed()
    {
        QByteArray chunk(ChunkBytes, Qt::Uninitialized);
        const zip_int64_t got = zip_fread(m_file.get(), chunk.data(), zip_uint64_t(chunk.size()));
        if (got < 0)
            return Fail(QString::fromUtf8(zip_file_strerror(m_file.get())));
        if (got == 0) {
            m_eof = true;
            return true;
        }
        m_total += got;
        m_pending += got;
        if (m_total > m_package.Limits().maxEntryBytes)
            return Fail(QStringLiteral("larger than %1 bytes").arg(m_package.Limits().maxEntryBytes));
        if (m_pending > m_package.Limits().maxTokenBytes)
            return Fail(QStringLiteral("an XML token longer than %1 bytes").arg(m_package.Limits().maxTokenBytes));
        chunk.truncate(got);
        m_xml.addData(chunk);
        return true;
    }

    Package &m_package;
    QString m_name;
    std::unique_ptr<zip_file_t, ZipFileCloser> m_file;
    QXmlStreamReader m_xml;
    qint64 m_total = 0;
    qint64 m_pending = 0; // input added since the last whole token
    int m_depth = 0;
    bool m_rootClosed = false;
    bool m_eof = false;
    bool m_done = false;
    bool m_failed = false;
};

// Element and attribute names without their namespace prefix: parts written by different
// programs prefix the same elements differently (x:c, c).
QStringView LocalName(QStringView qualified)
{
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}

QStringView Attribute(const QXmlStreamAttributes &attributes, QStringView localName)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (LocalName(attribute.qualifiedName()) == localName)
            return attribute.value();
    }
    return {};
}

// The relationship id of a sheet is the r:id attribute, whatever the prefix of its namespace.
QStringView RelationshipId(const QXmlStreamAttributes &attributes)
{
    for (const QXmlStreamAttribute &attribute : attributes) {
        if (attribute.qualifiedName().contains(u':') && LocalName(attribute.qualifiedName()) == u"id")
            return attribute.value();
    }
    return {};
}

// Strings in parts escape characters XML cannot carry as _xHHHH_.
QString DecodeEscapes(const QString &text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'_' && i + 6 < text.size() && text.at(i + 1) == u'x' && text.at(i + 6) == u'_') {
            bool ok = false;
            const ushort code = QStringView(text).mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 6;
                continue;
            }
        }
        out += text.at(i);
    }
    return out;
}

QString PercentDecoded(const QString &target)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(target.toUtf8()));
}

// The part a relationship target names, seen from the folder of the part that holds it; "" when
// it would leave the package.
QString ResolveTarget(const QString &baseFolder, const QString &target)
{
    const QString decoded = PercentDecoded(target);
    QStringList parts;
    if (!decoded.startsWith(u'/'))
        parts = baseFolder.split(u'/', Qt::SkipEmptyParts);
    for (const QString &segment : decoded.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        parts << segment;
    }
    return parts.join(u'/');
}

struct Relationship
{
    QString type;   // the last segment of the relationship type: worksheet, styles ...
    QString target; // the resolved part name
};

// The relationships of partName, by id. Targets outside the package are never followed.
QHash<QString, Relationship> ReadRelationships(Package &package, const QString &partName)
{
    QHash<QString, Relationship> relationships;
    const qsizetype slash = partName.lastIndexOf(u'/');
    const QString folder = slash < 0 ? QString() : partName.left(slash);
    const QString relsName = (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + partName.mid(slash + 1)
                             + QStringLiteral(".rels");
    if (!package.Has(relsName))
        return relationships;
    PartStream stream(package, relsName);
    while (stream.Next()) {
        QXmlStreamReader &xml = stream.Xml();
        if (!xml.isStartElement() || LocalName(xml.qualifiedName()) != u"Relationship")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        if (Attribute(attributes, u"TargetMode").compare(u"External", Qt::CaseInsensitive) == 0)
            continue;
        if (relationships.size() >= package.Limits().maxEntries) {
            stream.Fail(QStringLiteral("too many relationships"));
            break;
        }
        const QString type = Attribute(attributes, u"Type").toString();
        const QString target = ResolveTarget(folder, Attribute(attributes, u"Target").toString());
        if (target.isEmpty())
            continue;
        relationships.insert(Attribute(attributes, u"Id").toString(), {type.mid(type.lastIndexOf(u'/') + 1), target});
    }
    return relationships;
}

QString FindRelationship(const QHash<QString, Relationship> &relationships, QStringView type)
{
    for (const Relationship &relationship : relationships) {
        if (relationship.type == type)
            return relationship.target;
    }
    return {};
}

struct Workbook
{
    QString sheetPart;
    QString sharedStringsPart;
    QString stylesPart;
    DateSystem dates = DateSystem::From1900;
};

bool ReadWorkbookPart(Package &package, int sheetIndex, Workbook &workbook)
{
    QString workbookPart = FindRelationship(ReadRelationships(package, QStringLiteral("_rels/.rels")), u"officeDocument");
    if (!package.Sheet().Error().isEmpty())
        return false;
    if (workbookPart.isEmpty())
        workbookPart = QStringLiteral("xl/workbook.xml");
    QStringList sheetIds;
    {
        PartStream stream(package, workbookPart);
        while (stream.Next()) {
            QXmlStreamReader &xml = stream.Xml();
            if (!xml.isStartElement())
                continue;
            const QStringView name = LocalName(xml.qualifiedName());
            if (name == u"workbookPr") {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView date1904 = Attribute(attributes, u"date1904");
                if (date1904 == u"1" || date1904.compare(u"true", Qt::CaseInsensitive) == 0)
                    workbook.dates = DateSystem::From1904;
            } else if (name == u"sheet") {
                if (sheetIds.size() >= package.Limits().maxEntries)
                    return stream.Fail(QStringLiteral("too many sheets"));
                sheetIds << RelationshipId(xml.attributes()).toString();
            }
        }
        if (stream.Failed() || !stream.Opened())
            return false;
    }
    if (sheetIndex >= sheetIds.size())
        return package.Sheet().Fail(
            QStringLiteral("the workbook has no sheet %1 (it has %2)").arg(sheetIndex + 1).arg(sheetIds.size()));
    const QHash<QString, Relationship> relationships = ReadRelationships(package, workbookPart);
    if (!package.Sheet().Error().isEmpty())
        return false;
    const auto sheet = relationships.constFind(sheetIds.at(sheetIndex));
    if (sheet == relationships.constEnd())
        return package.Sheet().Fail(QStringLiteral("the workbook does not say where sheet %1 is").arg(sheetIndex + 1));
    workbook.sheetPart = sheet->target;
    workbook.sharedStringsPart = FindRelationship(relationships, u"sharedStrings");
    workbook.stylesPart = FindRelationship(relationships, u"styles");
    return true;
}

// Collects the text of a string item: its <t> elements, directly or inside rich-text runs <r>,
// leaving out the phonetic guides <rPh>. Called for each token inside the item.
class StringItem
{
public:
    explicit StringItem(SheetBuilder &sheet) : m_sheet(sheet) {}

    void Clear()
    {
        m_text.clear();
        m_inText = false;
        m_phonetic = 0;
    }
    bool Token(const QXmlStreamReader &xml)
    {
        if (xml.isStartElement()) {
            const QStringView name = LocalName(xml.qualifiedName());
            if (name == u"rPh")
                ++m_phonetic;
            else if (name == u"t")
                m_inText = m_phonetic == 0;
        } else if (xml.isEndElement()) {
            const QStringView name = LocalName(xml.qualifiedName());
            if (name == u"rPh" && m_phonetic > 0)
                --m_phonetic;
            else if (name == u"t")
                m_inText = false;
        } else if (xml.isCharacters() && m_inText) {
            if (m_text.size() + xml.text().size() > MaxItemChars)
                return m_sheet.Fail(QStringLiteral("a text longer than %1 characters").arg(MaxItemChars));
            m_text += xml.text();
        }
        return true;
    }
    QString Text() const { return DecodeEscapes(m_text); }

private:
    SheetBuilder &m_sheet;
    QString m_text;
    bool m_inText = false;
    int m_phonetic = 0;
};

bool ReadSharedStrings(Package &package, const QString &part, QStringList &strings)
{
    if (part.isEmpty())
        return true;
    PartStream stream(package, part);
    StringItem item(package.Sheet());
    bool inItem = false;
    while (stream.Next()) {
        QXmlStreamReader &xml = stream.Xml();
        if (xml.isStartElement() && LocalName(xml.qualifiedName()) == u"si") {
            if (strings.size() >= package.Limits().maxCells)
                return stream.Fail(QStringLiteral("more than %1 shared strings").arg(package.Limits().maxCells));
            item.Clear();
            inItem = true;
        } else if (xml.isEndElement() && LocalName(xml.qualifiedName()) == u"si") {
            strings << item.Text();
            if (!package.Sheet().SpendText(strings.last().size()))
                return false;
            inItem = false;
        } else if (inItem && !item.Token(xml)) {
            return false;
        }
    }
    return !stream.Failed() && stream.Opened();
}

// The number format of each cell format (cellXfs), by index.
struct Styles
{
    QStringList cellFormats;
    QList<bool> isGeneral;
    QList<bool> isDate; // the format shows a date or a time
};

bool ReadStyles(Package &package, const QString &part, Styles &styles)
{
    if (part.isEmpty())
        return true;
    PartStream stream(package, part);
    QHash<int, QString> custom;
    QList<int> formatIds;
    bool inCellXfs = false;
    while (stream.Next()) {
        QXmlStreamReader &xml = stream.Xml();
        if (xml.isStartElement()) {
            const QStringView name = LocalName(xml.qualifiedName());
            if (name == u"numFmt") {
                if (custom.size() >= package.Limits().maxStyles)
                    return stream.Fail(QStringLiteral("more than %1 number formats").arg(package.Limits().maxStyles));
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView code = Attribute(attributes, u"formatCode");
                custom.insert(Attribute(attributes, u"numFmtId").toInt(),
                              code.size() > MaxFormatCodeLength ? QString() : code.toString());
            } else if (name == u"cellXfs") {
                inCellXfs = true;
            } else if (name == u"xf" && inCellXfs) {
                if (formatIds.size() >= package.Limits().maxStyles)
                    return stream.Fail(QStringLiteral("more than %1 cell formats").arg(package.Limits().maxStyles));
                formatIds << Attribute(xml.attributes(), u"numFmtId").toInt();
            }
        } else if (xml.isEndElement() && LocalName(xml.qualifiedName()) == u"cellXfs") {
            inCellXfs = false;
        }
    }
    if (stream.Failed() || !stream.Opened())
        return false;
    for (int id : formatIds) {
        const QString code = custom.contains(id) ? custom.value(id) : BuiltInNumberFormat(id);
        styles.cellFormats << code;
        styles.isGeneral << (code.isEmpty() || code.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0);
        styles.isDate << IsDateFormat(code);
    }
    return true;
}

// "B12" -> column 1, row 11. False for anything else.
bool ParseCellReference(QStringView reference, qint64 &row, qint64 &column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < reference.size() && i < 3) {
        const QChar c = reference.at(i).toUpper();
        if (c < u'A' || c > u'Z')
            break;
        col = col * 26 + (c.unicode() - u'A' + 1);
        ++i;
    }
    if (i == 0 || i == reference.size() || i > 3)
        return false;
    qint64 r = 0;
    for (qsizetype j = i; j < reference.size(); ++j) {
        const QChar c = reference.at(j);
        if (!c.isDigit() || j - i >= 8)
            return false;
        r = r * 10 + c.digitValue();
    }
    if (r < 1 || col < 1)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

// The t attribute of a cell.
enum class CellKind { Number, SharedString, InlineString, FormulaString, Error, Boolean, Date };

CellKind KindOf(QStringView t)
{
    if (t == u"s")
        return CellKind::SharedString;
    if (t == u"inlineStr")
        return CellKind::InlineString;
    if (t == u"str")
        return CellKind::FormulaString;
    if (t == u"e")
        return CellKind::Error;
    if (t == u"b")
        return CellKind::Boolean;
    if (t == u"d")
        return CellKind::Date;
    return CellKind::Number;
}

class SheetReader
{
public:
    SheetReader(Package &package, const QStringList &strings, const Styles &styles, DateSystem dates)
        : m_package(package), m_strings(strings), m_styles(styles), m_dates(dates), m_inline(package.Sheet())
    {
    }

    bool Read(const QString &part)
    {
        PartStream stream(m_package, part);
        while (stream.Next()) {
            if (!Token(stream))
                return false;
            if (m_finished)
                break;
        }
        return !stream.Failed() && stream.Opened();
    }

private:
    bool Token(PartStream &stream)
    {
        QXmlStreamReader &xml = stream.Xml();
        if (xml.isStartElement()) {
            const QStringView name = LocalName(xml.qualifiedName());
            if (name == u"sheetData") {
                m_inData = true;
            } else if (!m_inData) {
                return true;
            } else if (m_inCell && m_inInline) {
                return m_inline.Token(xml);
            } else if (name == u"row") {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView r = Attribute(attributes, u"r");
                if (r.isEmpty()) {
                    m_row = m_lastRow + 1;
                } else {
                    bool ok = false;
                    m_row = r.toLongLong(&ok) - 1;
                    if (!ok || m_row < 0 || m_row >= SheetBuilder::MaxRows)
                        return stream.Fail(QStringLiteral("a row number outside the sheet"));
                }
                m_column = 0;
            } else if (name == u"c") {
                const QXmlStreamAttributes attributes = xml.attributes();
                const QStringView r = Attribute(attributes, u"r");
                m_cellRow = m_row;
                m_cellColumn = m_column;
                if (!r.isEmpty() && !ParseCellReference(r, m_cellRow, m_cellColumn))
                    return stream.Fail(QStringLiteral("a bad cell reference"));
                m_type = KindOf(Attribute(attributes, u"t"));
                const QStringView style = Attribute(attributes, u"s");
                m_style = style.isEmpty() ? 0 : style.toInt();
                m_value.truncate(0);
                m_inline.Clear();
                m_inCell = true;
            } else if (m_inCell && name == u"v") {
                m_inValue = true;
            } else if (m_inCell && name == u"is") {
                m_inInline = true;
            }
            return true;
        }
        if (xml.isEndElement()) {
            const QStringView name = LocalName(xml.qualifiedName());
            if (name == u"sheetData") {
                m_finished = true;
            } else if (m_inInline && name == u"is") {
                m_inInline = false;
            } else if (m_inInline) {
                return m_inline.Token(xml);
            } else if (name == u"v") {
                m_inValue = false;
            } else if (name == u"c" && m_inCell) {
                m_inCell = false;
                m_column = m_cellColumn + 1;
                QString text;
                QDate date;
                if (!CellText(stream, text, date))
                    return false;
                if (date.isValid())
                    m_package.Sheet().PutDate(m_cellRow, m_cellColumn, date);
                // Shared strings were counted once when the table was read.
                return m_package.Sheet().Put(m_cellRow, m_cellColumn, text, m_type != CellKind::SharedString);
            } else if (name == u"row") {
                m_lastRow = m_row;
            }
            return true;
        }
        if (xml.isCharacters()) {
            if (m_inInline)
                return m_inline.Token(xml);
            if (m_inValue) {
                if (m_value.size() + xml.text().size() > MaxItemChars)
                    return stream.Fail(QStringLiteral("a cell value longer than %1 characters").arg(MaxItemChars));
                m_value += xml.text();
            }
        }
        return true;
    }

    // text as the cell shows it; date the day a date cell holds, whatever its format shows of it.
    bool CellText(PartStream &stream, QString &text, QDate &date)
    {
        const QStringView v = QStringView(m_value).trimmed();
        if (m_type == CellKind::SharedString) {
            bool ok = false;
            const qint64 index = v.toLongLong(&ok);
            if (!ok || index < 0 || index >= m_strings.size())
                return stream.Fail(QStringLiteral("a shared string index that does not exist"));
            text = m_strings.at(index);
            return true;
        }
        if (m_type == CellKind::InlineString) {
            text = m_inline.Text();
            return true;
        }
        if (m_type == CellKind::FormulaString || m_type == CellKind::Error) {
            text = DecodeEscapes(m_value);
            return true;
        }
        if (m_type == CellKind::Boolean) {
            if (v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0)
                text = QStringLiteral("TRUE");
            else if (v == u"0" || v.compare(u"false", Qt::CaseInsensitive) == 0)
                text = QStringLiteral("FALSE");
            else if (!v.isEmpty())
                return stream.Fail(QStringLiteral("a bad boolean"));
            return true;
        }
        if (v.isEmpty())
            return true;
        double number = 0;
        if (m_type == CellKind::Date) {
            const QDateTime stamp = QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
            if (!stamp.isValid())
                return stream.Fail(QStringLiteral("a bad date"));
            const QDate date = stamp.date();
            const QTime time = stamp.time();
            number = DateTimeSerial(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                                    time.second() + time.msec() / 1000.0, m_dates);
        } else {
            bool ok = false;
            number = v.toDouble(&ok);
            if (!ok)
                return stream.Fail(QStringLiteral("a bad number"));
        }
        const bool styled = m_style >= 0 && m_style < m_styles.cellFormats.size();
        if (m_type == CellKind::Date || (styled && m_styles.isDate.at(m_style)))
            date = SerialDate(number, m_dates);
        if (!styled || m_styles.isGeneral.at(m_style))
            text = GeneralNumberText(number);
        else
            text = FormatCellNumber(number, m_styles.cellFormats.at(m_style), m_dates);
        return true;
    }

    Package &m_package;
    const QStringList &m_strings;
    const Styles &m_styles;
    DateSystem m_dates;
    StringItem m_inline;
    bool m_inData = false;
    bool m_finished = false;
    bool m_inCell = false;
    bool m_inValue = false;
    bool m_inInline = false;
    qint64 m_row = 0;
    qint64 m_lastRow = -1;
    qint64 m_column = 0;
    qint64 m_cellRow = 0;
    qint64 m_cellColumn = 0;
    CellKind m_type = CellKind::Number;
    int m_style = 0;
    QString m_value;
};

} // namespace

WorkbookSheet ReadXlsxSheet(const QString &path, int sheetIndex, const WorkbookLimits &limits)
{
    SheetBuilder sheet(limits);
    Package package(limits, sheet);
    Workbook workbook;
    QStringList strings;
    Styles styles;
    if (package.Open(path) && ReadWorkbookPart(package, sheetIndex, workbook)
        && ReadSharedStrings(package, workbook.sharedStringsPart, strings) && ReadStyles(package, workbook.stylesPart, styles)) {
        SheetReader reader(package, strings, styles, workbook.dates);
        reader.Read(workbook.sheetPart);
    }
    return sheet.Take();
}
