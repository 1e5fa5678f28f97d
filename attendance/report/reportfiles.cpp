/*
 * Keeps a laid-out report as JSON and reads it back, or turns it into a workbook or an HTML page.
 * Layout items hold a pointer to their style object in the template, so saving writes that
 * object's band and object numbers next to the embedded template, and loading turns the numbers
 * into pointers again once the template is read. Both exports first pass over the pages to collect
 * column edges or style classes, then write the items. A failure returns false and puts the reason
 * in the caller's string.
 */
#include "attendance/report/reportfiles.h"

#include "attendance/report/templateformat.h"
#include "platform/workbookwriter.h"

#include <QFile>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>
#include <cmath>
#include <map>

namespace {

// LoadPreparedReport compares format and version for equality, so a change to either makes it
// refuse the files saved before.
const QString PreparedFormat = QStringLiteral("stellanox-prepared-report");
constexpr int PreparedVersion = 1;

// Returns false so that a caller can set the reason and leave in one statement; a null error drops
// the text.
bool Fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Writes bytes to path through a save file: the old file stays until the new one is complete.
bool WriteWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file and puts it in the target's place in commit(). A return
    // before that destroys the object uncommitted, which discards the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(error, file.errorString());
    // A short count or -1 is a failure, so a partly written file does not get as far as commit().
    if (file.write(bytes) != bytes.size())
        return Fail(error, file.errorString());
    if (!file.commit())
        return Fail(error, file.errorString());
    return true;
}

// Positions within a tenth of a millimetre are one row or column.
qint64 Tenths(double mm)
{
    // 19.96 and 20.04 both give 200 and so share a row or column. Whole numbers also make exact
    // map keys, which doubles from summed positions would not.
    return std::llround(mm * 10);
}

QString ColorName(const QColor &c)
{
    // Gives #rrggbb; the alpha part of the colour is not written.
    return c.name(QColor::HexRgb);
}

QString Mm(double v)
{
    // Two decimals with a point in any locale, as CSS needs: 12.5 gives 12.50mm.
    return QString::number(v, 'f', 2) + QStringLiteral("mm");
}

} // namespace

// The document is built in memory first, so an item that cannot be saved stops the call before the
// file is touched.
bool SavePreparedReport(const TPreparedReport &report, const QString &path, QString *error)
{
    if (!report.Template)
        return Fail(error, QStringLiteral("no template"));
    // Styles are saved as (band, object) places in the template.
    QHash<const TReportObject *, QJsonArray> places;
    // The numbers are positions in the list AllBands returns, and LoadPreparedReport looks them up
    // in the same list of the template it reads. Writing and reading a template must therefore
    // keep the order of bands and objects, or items come back with another object's style.
    const std::vector<const TReportBand *> bands = report.Template->AllBands();
    for (size_t b = 0; b < bands.size(); ++b)
        for (size_t o = 0; o < bands[b]->Objects.size(); ++o)
            places.insert(&bands[b]->Objects[o], QJsonArray{int(b), int(o)});
    QJsonArray pages;
    for (const TPreparedPage &page : report.Pages) {
        QJsonArray items;
        for (const TLayoutItem &item : page.Items) {
            // Styles are matched by address, so only objects of this very template are found, not
            // copies with equal settings.
            const auto place = places.constFind(item.Style);
            if (place == places.constEnd())
                return Fail(error, QStringLiteral("an item's style is not in the template"));
            items.append(QJsonObject{
                {QStringLiteral("s"), *place},
                {QStringLiteral("r"), QJsonArray{item.Rect.x(), item.Rect.y(), item.Rect.width(), item.Rect.height()}},
                {QStringLiteral("t"), item.Text}});
        }
        pages.append(items);
    }
    QJsonArray outline;
    for (const TOutlineEntry &e : report.Outline)
        outline.append(QJsonObject{{QStringLiteral("text"), e.Text},
                                   {QStringLiteral("level"), e.Level},
                                   {QStringLiteral("page"), e.Page},
                                   {QStringLiteral("y"), e.Y}});
    // The template goes in as a nested object, not as a string inside the JSON; loading makes
    // bytes of it again for ReadTemplate.
    const QJsonObject root{{QStringLiteral("format"), PreparedFormat},
                           {QStringLiteral("version"), PreparedVersion},
                           {QStringLiteral("template"), QJsonDocument::fromJson(WriteTemplate(*report.Template)).object()},
                           {QStringLiteral("pageSize"), QJsonArray{report.PageSize.width(), report.PageSize.height()}},
                           {QStringLiteral("pages"), pages},
                           {QStringLiteral("outline"), outline}};
    return WriteWhole(path, QJsonDocument(root).toJson(QJsonDocument::Compact), error);
}

// Builds a report of its own and hands it over only at the end, so a failure leaves out as it was.
bool LoadPreparedReport(const QString &path, TPreparedReport &out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(error, file.errorString());
    if (file.size() > MaxPreparedReportBytes)
        return Fail(error, QStringLiteral("the file is larger than %1 bytes").arg(MaxPreparedReportBytes));
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return Fail(error, QStringLiteral("not a prepared report: %1").arg(parse.errorString()));
    const QJsonObject root = doc.object();
    // A missing format reads as an empty text and a missing version as 0, so neither test passes
    // without its field.
    if (root.value(QStringLiteral("format")).toString() != PreparedFormat)
        return Fail(error, QStringLiteral("not a prepared report"));
    if (root.value(QStringLiteral("version")).toInt() != PreparedVersion)
        return Fail(error,
                    QStringLiteral("prepared report version %1 is not known").arg(root.value(QStringLiteral("version")).toInt()));

    // The items loaded below point at objects inside this template, and the report shares its
    // ownership to keep them alive. Objects must not be added or removed once those pointers are
    // taken.
    auto definition = std::make_shared<TReportTemplate>();
    QString templateError;
    if (!root.value(QStringLiteral("template")).isObject()
        || !ReadTemplate(QJsonDocument(root.value(QStringLiteral("template")).toObject()).toJson(QJsonDocument::Compact),
                         *definition, &templateError))
        return Fail(error, QStringLiteral("template: %1").arg(templateError));
    const std::vector<const TReportBand *> bands = std::as_const(*definition).AllBands();
    // Accepts an array of exactly n numbers, each finite and from -100000 to 100000. Signs are not
    // judged here, which is why the page size has its own test for values above 0.
    const auto finite = [](const QJsonArray &a, int n) {
        if (a.size() != n)
            return false;
        for (const QJsonValue &v : a)
            if (!v.isDouble() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > 100000)
                return false;
        return true;
    };

    TPreparedReport report;
    report.Template = definition;
    // A missing pageSize becomes an empty array and fails the length test before an element is
    // read.
    const QJsonArray size = root.value(QStringLiteral("pageSize")).toArray();
    if (!finite(size, 2) || size[0].toDouble() <= 0 || size[1].toDouble() <= 0)
        return Fail(error, QStringLiteral("pageSize: not a size"));
    report.PageSize = QSizeF(size[0].toDouble(), size[1].toDouble());
    const QJsonArray pages = root.value(QStringLiteral("pages")).toArray();
    for (qsizetype p = 0; p < pages.size(); ++p) {
        if (!pages[p].isArray())
            return Fail(error, QStringLiteral("page %1: not a list").arg(p + 1));
        TPreparedPage page;
        for (const QJsonValue &v : pages[p].toArray()) {
            const QJsonObject item = v.toObject();
            const QJsonArray place = item.value(QStringLiteral("s")).toArray();
            const QJsonArray rect = item.value(QStringLiteral("r")).toArray();
            // [2, 7] means object 7 of band 2, both counted from 0. A list of another length, or
            // an entry that is no whole number, gives -1 and is refused by the range test.
            const int b = place.size() == 2 ? place[0].toInt(-1) : -1;
            const int o = place.size() == 2 ? place[1].toInt(-1) : -1;
            // The band number is tested first, since the object count is read from that band.
            if (b < 0 || b >= int(bands.size()) || o < 0 || o >= int(bands[size_t(b)]->Objects.size()))
                return Fail(error, QStringLiteral("page %1: an item names a style the template lacks").arg(p + 1));
            if (!finite(rect, 4) || !item.value(QStringLiteral("t")).isString())
                return Fail(error, QStringLiteral("page %1: an item without place or text").arg(p + 1));
            page.Items.push_back({QRectF(rect[0].toDouble(), rect[1].toDouble(), rect[2].toDouble(), rect[3].toDouble()),
                                  item.value(QStringLiteral("t")).toString(), &bands[size_t(b)]->Objects[size_t(o)]});
        }
        report.Pages.push_back(std::move(page));
    }
    for (const QJsonValue &v : root.value(QStringLiteral("outline")).toArray()) {
        const QJsonObject e = v.toObject();
        // The default of -1 makes a missing page fail instead of passing as page 0. The pages have
        // to be loaded by now, as their number is the limit.
        const int page = e.value(QStringLiteral("page")).toInt(-1);
        if (page < 0 || page >= int(report.Pages.size()))
            return Fail(error, QStringLiteral("outline: a page that is not there"));
        report.Outline.push_back({e.value(QStringLiteral("text")).toString(),
                                  std::clamp(e.value(QStringLiteral("level")).toInt(), 0, 32), page,
                                  e.value(QStringLiteral("y")).toDouble()});
    }
    // Moving the report leaves the shared template at its address, so the style pointers in the
    // items stay valid.
    out = std::move(report);
    return true;
}

bool ExportReportXlsx(const TPreparedReport &report, const QString &path, QString *error)
{
    // Columns: every left edge that holds a text, across all pages.
    std::map<qint64, int> columns;
    for (const TPreparedPage &page : report.Pages)
        for (const TLayoutItem &item : page.Items)
            if (!item.Text.isEmpty())
                columns.emplace(Tenths(item.Rect.left()), 0);
    // The map is sorted, so the numbers follow the edges from left to right: 100, 355 and 802
    // become columns 0, 1 and 2. This has to wait until all pages are read, as a later edge could
    // fall between two others.
    int index = 0;
    for (auto &c : columns)
        c.second = index++;

    WorkbookWriter writer;
    // An empty failure means that all went well so far. The first reason stays in it and the later
    // writer calls are skipped, so the caller gets the cause and not a follow-up error.
    QString failure = writer.Open(path);
    if (failure.isEmpty())
        failure = writer.AddSheet(QStringLiteral("Report"));
    // A column as wide as the room to the next one (characters of about 2 mm).
    for (auto c = columns.begin(); failure.isEmpty() && c != columns.end(); ++c) {
        const auto next = std::next(c);
        // Edges at 10 mm and 45 mm leave 35 mm, or 17.5 characters. The last column has no
        // neighbour and takes 30 mm, or 15 characters.
        const double mm = next == columns.end() ? 30.0 : (next->first - c->first) / 10.0;
        failure = writer.SetColumnWidth(c->second, std::clamp(mm / 2.0, 2.0, 100.0));
    }
    // Up to 15 digits before the point and up to 6 after it. Texts such as "007", "1,5" or "+3" do
    // not match, so a code with leading zeros keeps them.
    static const QRegularExpression plainNumber(QStringLiteral("^-?(0|[1-9][0-9]{0,14})(\\.[0-9]{1,6})?$"));
    for (const TPreparedPage &page : report.Pages) {
        // A new map for each page keeps equal tops on different pages apart. Space between two
        // tops gives no empty row.
        std::map<qint64, std::map<int, QString>> rows; // top -> column -> text
        for (const TLayoutItem &item : page.Items) {
            if (item.Text.isEmpty())
                continue;
            // The edge is already in the map, since the first pass took the same non-empty texts;
            // an unknown one would be added here as column 0. Texts that share a row and a column
            // are joined by a line break in item order.
            QString &cell = rows[Tenths(item.Rect.top())][columns[Tenths(item.Rect.left())]];
            QString text = item.Text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            cell = cell.isEmpty() ? text : cell + QLatin1Char('\n') + text;
        }
        for (const auto &row : rows) {
            if (!failure.isEmpty())
                break;
            QList<WorkbookCell> cells;
            for (const auto &[column, text] : row.second) {
                // Cells are listed from column 0 without gaps, so texts in columns 0 and 3 get two
                // blank cells between them. This relies on the map giving the columns in rising
                // order.
                while (cells.size() < column)
                    cells << WorkbookCell();
                if (!plainNumber.match(text).hasMatch()) {
                    cells << WorkbookCell::Text(text);
                    continue;
                }
                // The decimals the report showed stay: "8.00" is 8 under "0.00".
                const qsizetype dot = text.indexOf(QLatin1Char('.'));
                // In "8.00" the point is at 1 and the length is 4, which leaves two zeros for the
                // format; a whole number passes an empty format.
                cells << WorkbookCell::Number(text.toDouble(),
                                              dot < 0 ? QString()
                                                      : QStringLiteral("0.") + QString(text.size() - dot - 1, QLatin1Char('0')));
            }
            failure = writer.WriteRow(cells);
        }
    }
    if (failure.isEmpty())
        failure = writer.Close();
    return failure.isEmpty() || Fail(error, failure);
}

bool ExportReportHtml(const TPreparedReport &report, const QString &path, const QString &title, QString *error)
{
    const QString defaultFamily = report.Template ? report.Template->DefaultFont : QString();
    QString html;
    // Each page is the reference for its absolutely placed texts, so their left and top count from
    // the page's corner. The border-box setting keeps frame and padding inside the rectangle the
    // layout gave.
    html += QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>") + title.toHtmlEscaped()
            + QStringLiteral("</title>\n<style>\nbody { background: #808080; margin: 0; }\n"
                             ".page { position: relative; background: #fff; margin: 10px auto; overflow: hidden; "
                             "page-break-after: always; }\n"
                             ".page div { position: absolute; box-sizing: border-box; overflow: hidden; display: flex; "
                             "padding: 0.3mm 0.6mm; white-space: pre; }\n"
                             "@media print { body { background: none; } .page { margin: 0; } }\n</style></head><body>\n");
    // One class per style: the pages repeat a handful of styles many times.
    QHash<const TReportObject *, QString> classes;
    QString styles;
    for (const TPreparedPage &page : report.Pages)
        for (const TLayoutItem &item : page.Items) {
            if (classes.contains(item.Style))
                continue;
            const TReportObject &o = *item.Style;
            // The count is taken before the insert, so the names run s0, s1, s2 in order of first
            // use.
            const QString name = QStringLiteral("s%1").arg(classes.size());
            classes.insert(item.Style, name);
            QString family = o.Font.Family.isEmpty() ? defaultFamily : o.Font.Family;
            // The name stands between quotes inside the style element, where these characters
            // could end the string or the element.
            family.remove(QLatin1Char('"')).remove(QLatin1Char('<')).remove(QLatin1Char('>')).remove(QLatin1Char('\\'));
            // One arg() call fills all four places, so a percent sign in the family name is not
            // taken for a place to fill.
            styles += QStringLiteral(".%1 { font-family: \"%2\"; font-size: %3pt; color: %4;")
                          .arg(name, family, QString::number(o.Font.Size), ColorName(o.Color));
            if (o.Font.Bold)
                styles += QStringLiteral(" font-weight: bold;");
            if (o.Font.Italic)
                styles += QStringLiteral(" font-style: italic;");
            if (o.Font.Underline)
                styles += QStringLiteral(" text-decoration: underline;");
            if (o.Fill)
                styles += QStringLiteral(" background: %1;").arg(ColorName(*o.Fill));
            if (o.WordWrap || o.Stretch)
                styles += QStringLiteral(" white-space: pre-wrap;");
            // The flex settings place the text as a block, across and down; text-align lines up
            // the lines within that block.
            styles += QStringLiteral(" justify-content: %1; align-items: %2; text-align: %3;")
                          .arg(o.Align == HAlign::Left     ? QStringLiteral("flex-start")
                               : o.Align == HAlign::Center ? QStringLiteral("center")
                                                           : QStringLiteral("flex-end"),
                               o.VerticalAlign == VAlign::Top      ? QStringLiteral("flex-start")
                               : o.VerticalAlign == VAlign::Center ? QStringLiteral("center")
                                                                   : QStringLiteral("flex-end"),
                               o.Align == HAlign::Left     ? QStringLiteral("left")
                               : o.Align == HAlign::Center ? QStringLiteral("center")
                                                           : QStringLiteral("right"));
            // A frame width of 0 still gives a line, 0.10mm thick.
            const QString line = QStringLiteral("%1 solid #000").arg(Mm(std::max(0.1, o.FrameWidth)));
            const std::pair<unsigned, const char *> sides[] = {
                {FrameLeft, "left"}, {FrameTop, "top"}, {FrameRight, "right"}, {FrameBottom, "bottom"}};
            for (const auto &[bit, side] : sides)
                if (o.Frame & bit)
                    styles += QStringLiteral(" border-%1: %2;").arg(QLatin1String(side), line);
            styles += QStringLiteral(" }\n");
        }
    // The first closing style tag is the one written above: the title stands before it but is
    // escaped, so it cannot contain one.
    html.insert(html.indexOf(QStringLiteral("</style>")), styles);
    for (const TPreparedPage &page : report.Pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width: %1; height: %2;\">\n")
                    .arg(Mm(report.PageSize.width()), Mm(report.PageSize.height()));
        for (const TLayoutItem &item : page.Items) {
            QString text = item.Text;
            text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            // Again a single arg() call, as a report text may itself contain something like %1 and
            // has to appear unchanged.
            html += QStringLiteral("<div class=\"%1\" style=\"left: %2; top: %3; width: %4; height: %5;\">%6</div>\n")
                        .arg(classes.value(item.Style), Mm(item.Rect.x()), Mm(item.Rect.y()), Mm(item.Rect.width()),
                             Mm(item.Rect.height()), text.toHtmlEscaped());
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return WriteWhole(path, html.toUtf8(), error);
}
