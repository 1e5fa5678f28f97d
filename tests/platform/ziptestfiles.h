/*
 * Builds the XML parts of small workbooks in memory and packs them with libzip. A test makes a
 * sheet with SheetXml, adds SharedStringsXml and StylesXml where it needs them, gathers them with
 * Parts, and hands the list from XlsxPackage to WriteZip; ReadZipEntry goes the other way and
 * returns the bytes of one entry. Texts are put into the XML as they are, so callers must pass
 * well-formed, escaped content.
 */
#pragma once
// Zip archives and minimal .xlsx packages made inside tests, for the workbook reader tests.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <zip.h>

// The name is the whole path inside the archive, such as xl/workbook.xml; the data is
// uncompressed.
struct ZipPart
{
    QByteArray name;
    QByteArray data;
};

// Writes the parts as a zip archive (deflated); true on success.
inline bool WriteZip(const QString &path, const QList<ZipPart> &parts)
{
    QFile::remove(path);
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const ZipPart &part : parts) {
        // libzip frees the copy once the archive is written.
        void *copy = malloc(size_t(part.data.size()) + 1);
        // The extra byte asked for above keeps the request above zero for an empty part, as
        // malloc(0) may return null.
        memcpy(copy, part.data.constData(), size_t(part.data.size()));
        // The last argument hands the copy over to libzip, which releases it with free; it
        // therefore has to come from malloc.
        zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(part.data.size()), 1);
        if (!source || zip_file_add(zip, part.name.constData(), source, ZIP_FL_ENC_RAW) < 0) {
            // A source belongs to the archive only once it has been added; until then the caller
            // frees it.
            zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    // libzip writes the file at this point, so a full disk or a bad path shows up as a failed
    // close.
    return zip_close(zip) == 0;
}

// The text of one entry of an archive ("" when missing).
inline QByteArray ReadZipEntry(const QString &path, const char *name)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return {};
    QByteArray data;
    zip_stat_t stat;
    if (zip_stat(zip, name, 0, &stat) == 0) {
        zip_file_t *file = zip_fopen(zip, name, 0);
        if (file) {
            // The size from zip_stat is the uncompressed one, which is what zip_fread delivers.
            data.resize(qsizetype(stat.size));
            // A short read gives an empty result, not a half-filled buffer; callers cannot tell it
            // from a missing entry.
            if (zip_fread(file, data.data(), stat.size) != zip_int64_t(stat.size))
                data.clear();
            zip_fclose(file);
        }
    }
    // Nothing was changed, so the archive is closed without writing.
    zip_discard(zip);
    return data;
}

inline QByteArray XmlPart(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + body;
}

// The r prefix is needed for the r:id attribute that ties a sheet to its relationship.
inline const QByteArray SpreadsheetNs = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";
inline const QByteArray RelationshipNs = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A sheet part around the given <sheetData> content.
inline QByteArray SheetXml(const QByteArray &sheetData)
{
    return XmlPart("<worksheet " + SpreadsheetNs + "><sheetData>" + sheetData + "</sheetData></worksheet>");
}

// The parts of a one-sheet workbook; sharedStrings and styles are left out when empty.
struct XlsxParts
{
    QByteArray sheet = SheetXml("");
    QByteArray sharedStrings;
    QByteArray styles;
    // Put in front of the sheets element as it is; when empty, dates count from 1900.
    QByteArray workbookPr; // e.g. <workbookPr date1904="1"/>
};

// Sets all four fields, so an empty sheet argument replaces the default empty sheet as well.
inline XlsxParts Parts(const QByteArray &sheet, const QByteArray &sharedStrings = {}, const QByteArray &styles = {},
                       const QByteArray &workbookPr = {})
{
    XlsxParts parts;
    parts.sheet = sheet;
    parts.sharedStrings = sharedStrings;
    parts.styles = styles;
    parts.workbookPr = workbookPr;
    return parts;
}

// A reader follows the links: _rels/.rels leads to xl/workbook.xml, whose sheet names rId1, and
// the workbook's own relationships map rId1 to worksheets/sheet1.xml, relative to xl.
inline QList<ZipPart> XlsxPackage(const XlsxParts &p)
{
    // The optional links depend on the same emptiness checks as the parts appended below. Change
    // both together, or a link would point to nothing.
    QByteArray rels = "<Relationship Id=\"rId1\" Type=\"" + RelationshipNs + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!p.sharedStrings.isEmpty())
        rels += "<Relationship Id=\"rId2\" Type=\"" + RelationshipNs + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!p.styles.isEmpty())
        rels += "<Relationship Id=\"rId3\" Type=\"" + RelationshipNs + "/styles\" Target=\"styles.xml\"/>";
    QList<ZipPart> parts = {
        {"_rels/.rels", XmlPart("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                "<Relationship Id=\"rId1\" Type=\""
                                + RelationshipNs
                                + "/officeDocument\" Target=\"xl/workbook.xml\"/>"
                                  "</Relationships>")},
        {"xl/workbook.xml", XmlPart("<workbook " + SpreadsheetNs + ">" + p.workbookPr
                                    + "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>")},
        {"xl/_rels/workbook.xml.rels",
         XmlPart("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">" + rels
                 + "</Relationships>")},
        {"xl/worksheets/sheet1.xml", p.sheet},
    };
    if (!p.sharedStrings.isEmpty())
        parts.append({"xl/sharedStrings.xml", p.sharedStrings});
    if (!p.styles.isEmpty())
        parts.append({"xl/styles.xml", p.styles});
    return parts;
}

// Cells refer to these items by their position, counted from 0.
inline QByteArray SharedStringsXml(const QByteArray &items)
{
    return XmlPart("<sst " + SpreadsheetNs + ">" + items + "</sst>");
}

// A styles part with the given <numFmts> content and one cell format per number format id.
inline QByteArray StylesXml(const QByteArray &numFmts, const QList<int> &cellFormatIds)
{
    QByteArray xfs;
    // The position in the list is the style index a cell uses: with the ids 0 and 14, s="1" means
    // format 14.
    for (int id : cellFormatIds)
        xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    // The entry in cellStyleXfs is no cell format. A reader that counted it would be off by one
    // for every cell.
    return XmlPart("<styleSheet " + SpreadsheetNs + "><numFmts>" + numFmts
                   + "</numFmts>"
                     "<cellStyleXfs><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs>"
                   + xfs + "</cellXfs></styleSheet>");
}
