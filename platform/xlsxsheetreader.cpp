// The .xlsx reader: a zip archive of XML parts. The package relationships name the workbook part,
// the workbook names its sheets in order and, through its own relationships, the sheet parts, the
// shared strings and the styles. Every part is streamed out of the archive into a streaming XML
// reader, so memory holds one chunk and one XML token at a time besides the cells themselves.

#include "platform/cellformat.h"
#include "platform/sheetbuilder.h"

#include <QDateTime>
#include <QFile>
#include <QHash>

#include <expat.h>
#include <zip.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr qint64 ChunkBytes = 64 * 1024;
constexpr int MaxFormatCodeLength = 255; // longer codes are shown as General
// One string item or cell value in UTF-8; a cell holds at most 32767 characters, so this is generous.
constexpr qsizetype MaxItemBytes = 3 << 20;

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

// Element and attribute names without their namespace prefix: parts written by different
// programs prefix the same elements differently (x:c, c).
QByteArrayView LocalName(QByteArrayView qualified)
{
    const char *colon = static_cast<const char *>(std::memchr(qualified.data(), ':', size_t(qualified.size())));
    return colon ? qualified.sliced(colon - qualified.data() + 1) : qualified;
}

bool SameIgnoringCase(QByteArrayView text, const char *word)
{
    return qstrnicmp(text.data(), text.size(), word) == 0;
}

QString Utf8(QByteArrayView text)
{
    return QString::fromUtf8(text);
}

// One XML part read token by token. Next() feeds expat chunk by chunk from the archive and hands
// out the tokens it reported, each a UTF-8 view that holds until the next Next(). A token that
// needs more than maxTokenBytes of input, a part that inflates past maxEntryBytes, a document type
// declaration (so no entity is ever defined or expanded) or malformed XML ends the reading with the
// reason in the sheet, after the tokens that came before the fault.
class PartStream
{
public:
    PartStream(Package &package, const QString &name) : m_package(package), m_name(name)
    {
        m_file = package.OpenPart(name);
        if (!m_file)
            return;
        m_parser = XML_ParserCreate(nullptr);
        if (!m_parser) {
            Fail(QStringLiteral("out of memory"));
            m_file.reset();
            return;
        }
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, OnStart, OnEnd);
        XML_SetCharacterDataHandler(m_parser, OnText);
        XML_SetStartDoctypeDeclHandler(m_parser, OnDoctype);
    }
    ~PartStream()
    {
        if (m_parser)
            XML_ParserFree(m_parser);
    }
    PartStream(const PartStream &) = delete;
    PartStream &operator=(const PartStream &) = delete;

    bool Opened() const { return bool(m_file); }

    // Advances to the next token; false at the end of the document or on an error (then Failed()).
    bool Next()
    {
        for (;;) {
            if (m_next < m_tokens.size()) {
                m_current = m_tokens[m_next++];
                return true;
            }
            if (!m_file || m_done)
                return false;
            if (!m_fault.isEmpty())
                return Fail(m_fault);
            if (m_eof) {
                m_done = true;
                return false;
            }
            m_tokens.clear();
            m_attributes.clear();
            m_arena.clear();
            m_next = 0;
            if (!Feed())
                return false;
        }
    }

    bool IsStart() const { return m_current.kind == Kind::Start; }
    bool IsEnd() const { return m_current.kind == Kind::End; }
    bool IsText() const { return m_current.kind == Kind::Text; }
    // The element's name without its prefix.
    QByteArrayView Name() const { return LocalName(View(m_current.text)); }
    // The character data of a text token.
    QByteArrayView Text() const { return View(m_current.text); }
    // The value of the start element's attribute of this local name; empty when it has none.
    QByteArrayView Attribute(const char *localName) const
    {
        for (std::size_t k = m_current.firstAttribute; k < m_current.firstAttribute + m_current.attributeCount; ++k)
            if (LocalName(View(m_attributes[k].name)) == localName)
                return View(m_attributes[k].value);
        return {};
    }
    // Calls visit(local name, value) for each attribute of the start element.
    template <typename Visit> void ForEachAttribute(Visit visit) const
    {
        for (std::size_t k = m_current.firstAttribute; k < m_current.firstAttribute + m_current.attributeCount; ++k)
            visit(LocalName(View(m_attributes[k].name)), View(m_attributes[k].value));
    }
    // The relationship id of a sheet is the r:id attribute, whatever the prefix of its namespace.
    QByteArrayView RelationshipId() const
    {
        for (std::size_t k = m_current.firstAttribute; k < m_current.firstAttribute + m_current.attributeCount; ++k) {
            const QByteArrayView name = View(m_attributes[k].name);
            if (name.size() != LocalName(name).size() && LocalName(name) == "id")
                return View(m_attributes[k].value);
        }
        return {};
    }

    bool Failed() const { return m_failed; }
    bool Fail(const QString &reason)
    {
        m_failed = true;
        m_done = true;
        return m_package.Sheet().Fail(QStringLiteral("%1: %2").arg(m_name, reason));
    }

private:
    enum class Kind : unsigned char { Start, End, Text };
    struct Span
    {
        std::size_t offset = 0, size = 0;
    };
    struct Token
    {
        Kind kind = Kind::Text;
        Span text; // the name of an element, the data of a text
        std::size_t firstAttribute = 0, attributeCount = 0;
    };
    struct AttributeSpan
    {
        Span name, value;
    };

    QByteArrayView View(Span span) const { return QByteArrayView(m_arena.data() + span.offset, qsizetype(span.size)); }
    Span Keep(const char *text, std::size_t size)
    {
        const Span span{m_arena.size(), size};
        m_arena.append(text, size);
        return span;
    }

    static void OnStart(void *self, const XML_Char *name, const XML_Char **attributes)
    {
        auto *stream = static_cast<PartStream *>(self);
        Token token{Kind::Start, stream->Keep(name, std::strlen(name)), stream->m_attributes.size(), 0};
        for (const XML_Char **a = attributes; a[0]; a += 2) {
            const Span attributeName = stream->Keep(a[0], std::strlen(a[0]));
            stream->m_attributes.push_back({attributeName, stream->Keep(a[1], std::strlen(a[1]))});
            ++token.attributeCount;
        }
        stream->m_tokens.push_back(token);
        ++stream->m_depth;
        stream->m_pending = 0;
    }
    static void OnEnd(void *self, const XML_Char *name)
    {
        auto *stream = static_cast<PartStream *>(self);
        stream->m_tokens.push_back({Kind::End, stream->Keep(name, std::strlen(name)), 0, 0});
        if (--stream->m_depth == 0)
            stream->m_rootClosed = true;
        stream->m_pending = 0;
    }
    // Expat hands text over in pieces (at every line end and entity); pieces that follow each
    // other are joined into one token.
    static void OnText(void *self, const XML_Char *text, int size)
    {
        auto *stream = static_cast<PartStream *>(self);
        if (!stream->m_tokens.empty() && stream->m_tokens.back().kind == Kind::Text
            && stream->m_tokens.back().text.offset + stream->m_tokens.back().text.size == stream->m_arena.size()) {
            stream->m_arena.append(text, std::size_t(size));
            stream->m_tokens.back().text.size += std::size_t(size);
        } else {
            stream->m_tokens.push_back({Kind::Text, stream->Keep(text, std::size_t(size)), 0, 0});
        }
        stream->m_pending = 0;
    }
    static void OnDoctype(void *self, const XML_Char *, const XML_Char *, const XML_Char *, int)
    {
        auto *stream = static_cast<PartStream *>(self);
        stream->m_fault = QStringLiteral("document type declarations are not read");
        XML_StopParser(stream->m_parser, XML_FALSE);
    }

    bool Feed()
    {
        void *buffer = XML_GetBuffer(m_parser, int(ChunkBytes));
        if (!buffer)
            return Fail(QStringLiteral("out of memory"));
        const zip_int64_t got = zip_fread(m_file.get(), buffer, zip_uint64_t(ChunkBytes));
        if (got < 0)
            return Fail(QString::fromUtf8(zip_file_strerror(m_file.get())));
        m_eof = got == 0;
        m_total += got;
        m_pending += got;
        if (m_total > m_package.Limits().maxEntryBytes)
            return Fail(QStringLiteral("larger than %1 bytes").arg(m_package.Limits().maxEntryBytes));
        if (m_pending > m_package.Limits().maxTokenBytes)
            return Fail(QStringLiteral("an XML token longer than %1 bytes").arg(m_package.Limits().maxTokenBytes));
        if (XML_ParseBuffer(m_parser, int(got), m_eof) != XML_STATUS_OK && m_fault.isEmpty()) {
            // At the end, an open element means the part was cut short; nothing but the end may
            // follow the root element.
            if (m_eof && !m_rootClosed)
                m_fault = QStringLiteral("the XML ends early");
            else
                m_fault = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)));
        }
        return true;
    }

    Package &m_package;
    QString m_name;
    std::unique_ptr<zip_file_t, ZipFileCloser> m_file;
    XML_Parser m_parser = nullptr;
    std::vector<Token> m_tokens; // reported by the last chunk, handed out in order
    std::vector<AttributeSpan> m_attributes;
    std::string m_arena; // the bytes of the names, values and texts of the tokens
    std::size_t m_next = 0;
    Token m_current;
    QString m_fault; // the parser's complaint, reported after the tokens before it
    qint64 m_total = 0;
    qint64 m_pending = 0; // input added since the last whole token
    int m_depth = 0;
    bool m_rootClosed = false;
    bool m_eof = false;
    bool m_done = false;
    bool m_failed = false;
};

// Strings in parts escape characters XML cannot carry as _xHHHH_; utf8 is the text as the part holds it.
QString DecodeEscapes(QByteArrayView utf8)
{
    const QString text = Utf8(utf8);
    if (!utf8.contains(QByteArrayView("_x")))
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
        if (!stream.IsStart() || stream.Name() != "Relationship")
            continue;
        if (SameIgnoringCase(stream.Attribute("TargetMode"), "External"))
            continue;
        if (relationships.size() >= package.Limits().maxEntries) {
            stream.Fail(QStringLiteral("too many relationships"));
            break;
        }
        const QString type = Utf8(stream.Attribute("Type"));
        const QString target = ResolveTarget(folder, Utf8(stream.Attribute("Target")));
        if (target.isEmpty())
            continue;
        relationships.insert(Utf8(stream.Attribute("Id")), {type.mid(type.lastIndexOf(u'/') + 1), target});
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
            if (!stream.IsStart())
                continue;
            const QByteArrayView name = stream.Name();
            if (name == "workbookPr") {
                const QByteArrayView date1904 = stream.Attribute("date1904");
                if (date1904 == "1" || SameIgnoringCase(date1904, "true"))
                    workbook.dates = DateSystem::From1904;
            } else if (name == "sheet") {
                if (sheetIds.size() >= package.Limits().maxEntries)
                    return stream.Fail(QStringLiteral("too many sheets"));
                sheetIds << Utf8(stream.RelationshipId());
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
    bool Token(const PartStream &xml)
    {
        if (xml.IsStart()) {
            const QByteArrayView name = xml.Name();
            if (name == "rPh")
                ++m_phonetic;
            else if (name == "t")
                m_inText = m_phonetic == 0;
        } else if (xml.IsEnd()) {
            const QByteArrayView name = xml.Name();
            if (name == "rPh" && m_phonetic > 0)
                --m_phonetic;
            else if (name == "t")
                m_inText = false;
        } else if (xml.IsText() && m_inText) {
            if (m_text.size() + xml.Text().size() > MaxItemBytes)
                return m_sheet.Fail(QStringLiteral("a text longer than %1 bytes").arg(MaxItemBytes));
            m_text += xml.Text();
        }
        return true;
    }
    QString Text() const { return DecodeEscapes(m_text); }
    // The text as the part holds it (UTF-8, escapes not decoded).
    QByteArrayView Bytes() const { return m_text; }

private:
    SheetBuilder &m_sheet;
    QByteArray m_text; // UTF-8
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
        if (stream.IsStart() && stream.Name() == "si") {
            if (strings.size() >= package.Limits().maxCells)
                return stream.Fail(QStringLiteral("more than %1 shared strings").arg(package.Limits().maxCells));
            item.Clear();
            inItem = true;
        } else if (stream.IsEnd() && stream.Name() == "si") {
            strings << item.Text();
            if (!package.Sheet().SpendText(strings.last().size()))
                return false;
            inItem = false;
        } else if (inItem && !item.Token(stream)) {
            return false;
        }
    }
    return !stream.Failed() && stream.Opened();
}

// The number format of each cell format (cellXfs), by index, each read once.
struct Styles
{
    QList<CellNumberFormat> cellFormats;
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
        if (stream.IsStart()) {
            const QByteArrayView name = stream.Name();
            if (name == "numFmt") {
                if (custom.size() >= package.Limits().maxStyles)
                    return stream.Fail(QStringLiteral("more than %1 number formats").arg(package.Limits().maxStyles));
                const QString code = Utf8(stream.Attribute("formatCode"));
                custom.insert(stream.Attribute("numFmtId").toInt(), code.size() > MaxFormatCodeLength ? QString() : code);
            } else if (name == "cellXfs") {
                inCellXfs = true;
            } else if (name == "xf" && inCellXfs) {
                if (formatIds.size() >= package.Limits().maxStyles)
                    return stream.Fail(QStringLiteral("more than %1 cell formats").arg(package.Limits().maxStyles));
                formatIds << stream.Attribute("numFmtId").toInt();
            }
        } else if (stream.IsEnd() && stream.Name() == "cellXfs") {
            inCellXfs = false;
        }
    }
    if (stream.Failed() || !stream.Opened())
        return false;
    // Cell formats that share a number format share its reading.
    QHash<int, CellNumberFormat> read;
    for (int id : formatIds) {
        auto it = read.constFind(id);
        if (it == read.constEnd())
            it = read.insert(id, CellNumberFormat(custom.contains(id) ? custom.value(id) : BuiltInNumberFormat(id)));
        styles.cellFormats << *it;
    }
    return true;
}

// "B12" -> column 1, row 11. False for anything else.
bool ParseCellReference(QByteArrayView reference, qint64 &row, qint64 &column)
{
    qsizetype i = 0;
    qint64 col = 0;
    while (i < reference.size() && i < 3) {
        char c = reference.at(i);
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if (c < 'A' || c > 'Z')
            break;
        col = col * 26 + (c - 'A' + 1);
        ++i;
    }
    if (i == 0 || i == reference.size() || i > 3)
        return false;
    qint64 r = 0;
    for (qsizetype j = i; j < reference.size(); ++j) {
        const char c = reference.at(j);
        if (c < '0' || c > '9' || j - i >= 8)
            return false;
        r = r * 10 + (c - '0');
    }
    if (r < 1 || col < 1)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

// The t attribute of a cell.
enum class CellKind { Number, SharedString, InlineString, FormulaString, Error, Boolean, Date };

CellKind KindOf(QByteArrayView t)
{
    if (t == "s")
        return CellKind::SharedString;
    if (t == "inlineStr")
        return CellKind::InlineString;
    if (t == "str")
        return CellKind::FormulaString;
    if (t == "e")
        return CellKind::Error;
    if (t == "b")
        return CellKind::Boolean;
    if (t == "d")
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
        if (stream.IsStart()) {
            const QByteArrayView name = stream.Name();
            if (name == "sheetData") {
                m_inData = true;
            } else if (!m_inData) {
                return true;
            } else if (m_inCell && m_inInline) {
                return m_inline.Token(stream);
            } else if (name == "row") {
                const QByteArrayView r = stream.Attribute("r");
                if (r.isEmpty()) {
                    m_row = m_lastRow + 1;
                } else {
                    bool ok = false;
                    m_row = r.toLongLong(&ok) - 1;
                    if (!ok || m_row < 0 || m_row >= SheetBuilder::MaxRows)
                        return stream.Fail(QStringLiteral("a row number outside the sheet"));
                }
                m_column = 0;
            } else if (name == "c") {
                // The first of each attribute counts, as Attribute() would find it.
                QByteArrayView r, t, style;
                bool seenR = false, seenT = false, seenS = false;
                stream.ForEachAttribute([&](QByteArrayView local, QByteArrayView value) {
                    if (local == "r" && !std::exchange(seenR, true))
                        r = value;
                    else if (local == "t" && !std::exchange(seenT, true))
                        t = value;
                    else if (local == "s" && !std::exchange(seenS, true))
                        style = value;
                });
                m_cellRow = m_row;
                m_cellColumn = m_column;
                if (!r.isEmpty() && !ParseCellReference(r, m_cellRow, m_cellColumn))
                    return stream.Fail(QStringLiteral("a bad cell reference"));
                m_type = KindOf(t);
                m_style = style.isEmpty() ? 0 : style.toInt();
                m_value.truncate(0);
                m_inline.Clear();
                m_inCell = true;
            } else if (m_inCell && name == "v") {
                m_inValue = true;
            } else if (m_inCell && name == "is") {
                m_inInline = true;
            }
            return true;
        }
        if (stream.IsEnd()) {
            const QByteArrayView name = stream.Name();
            if (name == "sheetData") {
                m_finished = true;
            } else if (m_inInline && name == "is") {
                m_inInline = false;
            } else if (m_inInline) {
                return m_inline.Token(stream);
            } else if (name == "v") {
                m_inValue = false;
            } else if (name == "c" && m_inCell) {
                m_inCell = false;
                m_column = m_cellColumn + 1;
                QString text;
                QDate date;
                if (!RepeatedCell(text, date)) {
                    if (!CellText(stream, text, date))
                        return false;
                    Remember(text, date);
                }
                if (date.isValid())
                    m_package.Sheet().PutDate(m_cellRow, m_cellColumn, date);
                // Shared strings were counted once when the table was read.
                return m_package.Sheet().Put(m_cellRow, m_cellColumn, text, m_type != CellKind::SharedString);
            } else if (name == "row") {
                m_lastRow = m_row;
            }
            return true;
        }
        if (stream.IsText()) {
            if (m_inInline)
                return m_inline.Token(stream);
            if (m_inValue) {
                if (m_value.size() + stream.Text().size() > MaxItemBytes)
                    return stream.Fail(QStringLiteral("a cell value longer than %1 bytes").arg(MaxItemBytes));
                m_value += stream.Text();
            }
        }
        return true;
    }

    // What a column's last cell read to. A column of a long sheet often repeats one value (a
    // department, a status): such a cell shares the text already made instead of making it again.
    struct LastCell
    {
        CellKind kind = CellKind::Number;
        int style = -1;
        QByteArray raw; // the value or inline text as the part holds it
        QString text;
        QDate date;
    };

    QByteArrayView RawValue() const { return m_type == CellKind::InlineString ? m_inline.Bytes() : QByteArrayView(m_value); }

    // True, with the text and date, when the cell holds what the last cell of its column held.
    bool RepeatedCell(QString &text, QDate &date) const
    {
        if (m_type == CellKind::SharedString || m_cellColumn >= m_last.size())
            return false;
        const LastCell &last = m_last[m_cellColumn];
        if (last.kind != m_type || last.style != m_style || last.raw != RawValue())
            return false;
        text = last.text;
        date = last.date;
        return true;
    }
    void Remember(const QString &text, QDate date)
    {
        if (m_type == CellKind::SharedString)
            return;
        if (m_cellColumn >= m_last.size())
            m_last.resize(m_cellColumn + 1);
        LastCell &last = m_last[m_cellColumn];
        last.kind = m_type;
        last.style = m_style;
        last.raw.truncate(0);
        last.raw.append(RawValue());
        last.text = text;
        last.date = date;
    }

    // text as the cell shows it; date the day a date cell holds, whatever its format shows of it.
    bool CellText(PartStream &stream, QString &text, QDate &date)
    {
        const QByteArrayView v = QByteArrayView(m_value).trimmed();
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
            if (v == "1" || SameIgnoringCase(v, "true"))
                text = QStringLiteral("TRUE");
            else if (v == "0" || SameIgnoringCase(v, "false"))
                text = QStringLiteral("FALSE");
            else if (!v.isEmpty())
                return stream.Fail(QStringLiteral("a bad boolean"));
            return true;
        }
        if (v.isEmpty())
            return true;
        double number = 0;
        if (m_type == CellKind::Date) {
            const QDateTime stamp = QDateTime::fromString(Utf8(v), Qt::ISODateWithMs);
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
        if (m_type == CellKind::Date || (styled && m_styles.cellFormats.at(m_style).IsDate()))
            date = SerialDate(number, m_dates);
        text = styled ? m_styles.cellFormats.at(m_style).Format(number, m_dates) : GeneralNumberText(number);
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
    QByteArray m_value;     // UTF-8
    QList<LastCell> m_last; // by column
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
