/*
 * Turns JSON templates into TReportTemplate and back, refusing unknown names, wrong types and
 * values out of range. Reading goes down from ReadTemplate() through page, bands, objects and
 * fonts, with a TReader for each JSON object; they share one error text, in which the first
 * failure stays. A name absent from the file leaves the struct's default, and the writer relies on
 * this by leaving out many values that equal their defaults. The result is compiled and handed
 * over only after everything has passed, so a failed read leaves the caller's template as it was.
 */
#include "attendance/report/templateformat.h"

#include "attendance/report/reportexpression.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <cmath>

namespace {

// Written by WriteTemplate() and required by ReadTemplate(); changing it makes existing files
// unreadable.
const QString FormatName = QStringLiteral("stellanox-report");
constexpr double MaxLength = 2000; // mm: larger than any paper
// The counts are checked on the JSON list before its elements are converted, so an overlong list
// is refused without building anything from it.
constexpr int MaxObjectsPerBand = 2000;
constexpr int MaxGroups = 16;
// Counted in UTF-16 units, as QString::size() does. It applies to the texts of objects; names,
// formats and conditions pass their own, tighter limits.
constexpr int MaxTextLength = 8192;

// Reads one JSON object, remembering where it is for the messages and which names it has used.
class TReader
{
public:
    TReader(const QJsonObject &object, QString place, QString *error) : Object(object), Place(std::move(place)), Error(error) {}

    // Returns false in every case, so that a check can end in "return Fail(...)". It writes only
    // into an empty error text, so a later failure cannot cover the first one. With the place
    // "page" the message reads "page: margins are numbers from 0 to 200".
    bool Fail(const QString &message) const
    {
        if (Error && Error->isEmpty())
            *Error = Place.isEmpty() ? message : Place + QStringLiteral(": ") + message;
        return false;
    }

    // Refuses names that the format does not know.
    bool OnlyKnown(std::initializer_list<const char *> names) const
    {
        // Called before the values are read: a misspelt name would otherwise go unnoticed and
        // leave the default in force.
        QSet<QString> known;
        for (const char *n : names)
            known.insert(QString::fromLatin1(n));
        for (auto it = Object.begin(); it != Object.end(); ++it)
            if (!known.contains(it.key()))
                return Fail(QStringLiteral("unknown name \"%1\"").arg(it.key().left(40)));
        return true;
    }

    // Also true for a name set to null, which the typed readers then refuse as a wrong type.
    bool Has(const char *name) const { return Object.contains(QLatin1String(name)); }
    QJsonValue Get(const char *name) const { return Object.value(QLatin1String(name)); }

    // Both limits are allowed values. An absent name succeeds and leaves out alone, so out must
    // hold the default beforehand; a refused value leaves it alone too.
    bool Number(const char *name, double &out, double min, double max) const
    {
        if (!Has(name))
            return true;
        const QJsonValue v = Get(name);
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < min || v.toDouble() > max)
            return Fail(QStringLiteral("\"%1\" must be a number from %2 to %3").arg(QLatin1String(name)).arg(min).arg(max));
        out = v.toDouble();
        return true;
    }

    bool Integer(const char *name, int &out, int min, int max) const
    {
        // Starting from out lets an absent name pass the whole-number test with the value it
        // already had.
        double d = out;
        if (!Number(name, d, min, max))
            return false;
        if (d != std::floor(d))
            return Fail(QStringLiteral("\"%1\" must be a whole number").arg(QLatin1String(name)));
        // The cast cannot overflow, since Number() has confined d to the int limits min and max.
        // With limits 1 and 12, 3.0 gives 3, while 2.5 is refused above and 13 by Number().
        out = int(d);
        return true;
    }

    bool Bool(const char *name, bool &out) const
    {
        if (!Has(name))
            return true;
        if (!Get(name).isBool())
            return Fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(name)));
        out = Get(name).toBool();
        return true;
    }

    bool Text(const char *name, QString &out, int maxLength = MaxTextLength) const
    {
        if (!Has(name))
            return true;
        if (!Get(name).isString())
            return Fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(name)));
        // Assigned before the length is checked, so after a failure out may hold the overlong
        // text. This does no harm as long as callers drop the half-read struct, as ReadTemplate()
        // does.
        out = Get(name).toString();
        if (out.size() > maxLength)
            return Fail(QStringLiteral("\"%1\" is longer than %2 characters").arg(QLatin1String(name)).arg(maxLength));
        return true;
    }

    // Compares the whole text with its case: "Left" does not match "left". E is an enum or, for
    // the page size, a QString.
    template <class E> bool Choice(const char *name, E &out, std::initializer_list<std::pair<const char *, E>> choices) const
    {
        if (!Has(name))
            return true;
        const QString v = Get(name).toString();
        for (const auto &c : choices)
            if (Get(name).isString() && v == QLatin1String(c.first)) {
                out = c.second;
                return true;
            }
        return Fail(QStringLiteral("\"%1\" has a value that is not known").arg(QLatin1String(name)));
    }

    bool Color(const char *name, QColor &out) const
    {
        QString text;
        if (!Has(name))
            return true;
        if (!Text(name, text, 16))
            return false;
        const QColor c = QColor::fromString(text);
        // QColor also understands colour names such as "red", so the leading # has to be tested
        // separately.
        if (!text.startsWith(QLatin1Char('#')) || !c.isValid())
            return Fail(QStringLiteral("\"%1\" must be a colour \"#rrggbb\"").arg(QLatin1String(name)));
        out = c;
        return true;
    }

    // A nested object, with its own place.
    bool Child(const char *name, QJsonObject &out) const
    {
        // Unlike the readers above, this one fails on an absent name, because an undefined value
        // is no object; callers ask Has() first.
        if (!Get(name).isObject())
            return Fail(QStringLiteral("\"%1\" must be an object").arg(QLatin1String(name)));
        out = Get(name).toObject();
        return true;
    }

    // Builds the path shown in messages, for example "groups[0].header.objects[2].font". The root
    // has an empty place, so its children start without a dot.
    QString PlaceOf(const QString &sub) const { return Place.isEmpty() ? sub : Place + QLatin1Char('.') + sub; }

    // A reference, not a copy: the JSON object must outlive the reader. ReadBand() and
    // ReadTemplate() therefore keep theirs in a local variable.
    const QJsonObject &Object;
    QString Place;
    // Not owned. Nested readers get the same pointer, which is how a message from deep inside
    // reaches the caller of ReadTemplate().
    QString *Error;
};

bool ReadFont(const QJsonObject &o, const QString &place, TReportFont &font, QString *error)
{
    // The chain stops at the first failure, and values read before it stay in font.
    TReader r(o, place, error);
    return r.OnlyKnown({"family", "size", "bold", "italic", "underline"}) && r.Text("family", font.Family, 100)
           && r.Number("size", font.Size, 1, 200) && r.Bool("bold", font.Bold) && r.Bool("italic", font.Italic)
           && r.Bool("underline", font.Underline);
}

bool ReadObject(const QJsonObject &o, const QString &place, TReportObject &obj, QString *error)
{
    TReader r(o, place, error);
    if (!r.OnlyKnown({"name", "x", "y", "width", "height", "text", "font", "align", "valign", "frame", "frameWidth", "fill",
                      "color", "format", "hideZero", "wordWrap", "stretch"}))
        return false;
    if (!r.Text("name", obj.Name, 100) || !r.Number("x", obj.X, 0, MaxLength) || !r.Number("y", obj.Y, 0, MaxLength)
        || !r.Number("width", obj.Width, 0, MaxLength) || !r.Number("height", obj.Height, 0, MaxLength)
        || !r.Text("text", obj.Text) || !r.Number("frameWidth", obj.FrameWidth, 0, 10) || !r.Text("format", obj.Format, 40)
        || !r.Bool("hideZero", obj.HideZero) || !r.Bool("wordWrap", obj.WordWrap) || !r.Bool("stretch", obj.Stretch))
        return false;
    if (!r.Choice<HAlign>("align", obj.Align, {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}})
        || !r.Choice<VAlign>("valign", obj.VerticalAlign,
                             {{"top", VAlign::Top}, {"center", VAlign::Center}, {"bottom", VAlign::Bottom}}))
        return false;
    if (r.Has("font")) {
        QJsonObject f;
        if (!r.Child("font", f) || !ReadFont(f, r.PlaceOf(QStringLiteral("font")), obj.Font, error))
            return false;
    }
    // Read into a local colour first, so that the optional is set only by a valid colour; without
    // the name it stays empty and WriteObject() writes no fill either.
    if (r.Has("fill")) {
        QColor c;
        if (!r.Color("fill", c))
            return false;
        obj.Fill = c;
    }
    if (!r.Color("color", obj.Color))
        return false;
    if (!IsValidNumberFormat(obj.Format))
        return r.Fail(QStringLiteral("\"format\" is not a number format such as \"%2.2f\""));
    if (r.Has("frame")) {
        const QJsonValue v = r.Get("frame");
        // Starts from no lines, so that only the listed ones count. An empty list is accepted and
        // means no frame.
        obj.Frame = FrameNone;
        if (v.isString() && v.toString() == QLatin1String("all")) {
            obj.Frame = FrameAll;
        } else if (v.isArray() && v.toArray().size() <= 4) {
            for (const QJsonValue &line : v.toArray()) {
                const QString s = line.toString();
                // Anything but the four names, including a value that is not a text, gives 0 and
                // is refused below.
                const unsigned bit = s == QLatin1String("left")     ? FrameLeft
                                     : s == QLatin1String("top")    ? FrameTop
                                     : s == QLatin1String("right")  ? FrameRight
                                     : s == QLatin1String("bottom") ? unsigned(FrameBottom)
                                                                    : unsigned(FrameNone);
                if (!line.isString() || !bit)
                    return r.Fail(QStringLiteral("\"frame\" lines are left, top, right and bottom"));
                // ["left", "top"] gives 1 | 2 = 3, and a line named twice sets its bit once. All
                // four give 15, the same as "all".
                obj.Frame |= bit;
            }
        } else {
            return r.Fail(QStringLiteral("\"frame\" must be \"all\" or a list of lines"));
        }
    }
    return true;
}

bool ReadBand(const QJsonValue &value, const QString &place, TReportBand &band, QString *error)
{
    // No reader exists before the value is known to be an object, so the message is put together
    // by hand, keeping the rule that the first one stays.
    if (!value.isObject()) {
        if (error && error->isEmpty())
            *error = place + QStringLiteral(": must be an object");
        return false;
    }
    const QJsonObject o = value.toObject();
    TReader r(o, place, error);
    if (!r.OnlyKnown({"height", "objects"}) || !r.Number("height", band.Height, 0, MaxLength))
        return false;
    // A band may consist of its height alone.
    if (!r.Has("objects"))
        return true;
    if (!r.Get("objects").isArray())
        return r.Fail(QStringLiteral("\"objects\" must be a list"));
    const QJsonArray objects = r.Get("objects").toArray();
    if (objects.size() > MaxObjectsPerBand)
        return r.Fail(QStringLiteral("more than %1 objects").arg(MaxObjectsPerBand));
    band.Objects.reserve(size_t(objects.size()));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QString at = r.PlaceOf(QStringLiteral("objects[%1]").arg(i));
        if (!objects.at(i).isObject()) {
            if (error && error->isEmpty())
                *error = at + QStringLiteral(": must be an object");
            return false;
        }
        TReportObject obj;
        if (!ReadObject(objects.at(i).toObject(), at, obj, error))
            return false;
        band.Objects.push_back(std::move(obj));
    }
    return true;
}

// An absent name leaves the optional empty, while "{}" gives a band that exists, with height 0 and
// no objects. WriteTemplate() keeps the same distinction.
bool ReadOptionalBand(const TReader &r, const char *name, std::optional<TReportBand> &band, QString *error)
{
    if (!r.Has(name))
        return true;
    TReportBand b;
    if (!ReadBand(r.Get(name), r.PlaceOf(QString::fromLatin1(name)), b, error))
        return false;
    band = std::move(b);
    return true;
}

bool ReadPage(const QJsonObject &o, TReportPage &page, QString *error)
{
    // Single values are checked first and their fit last, because the tests for room need the
    // size, orientation, margins and columns together.
    TReader r(o, QStringLiteral("page"), error);
    if (!r.OnlyKnown({"size", "orientation", "width", "height", "margins", "columns", "columnGap"}))
        return false;
    if (!r.Choice<QString>("size", page.SizeName,
                           {{"A3", QStringLiteral("A3")},
                            {"A4", QStringLiteral("A4")},
                            {"A5", QStringLiteral("A5")},
                            {"B5", QStringLiteral("B5")},
                            {"Letter", QStringLiteral("Letter")},
                            {"Legal", QStringLiteral("Legal")},
                            {"Custom", QStringLiteral("Custom")}}))
        return false;
    if (!r.Choice<PageOrientation>("orientation", page.Orientation,
                                   {{"portrait", PageOrientation::Portrait}, {"landscape", PageOrientation::Landscape}}))
        return false;
    // 0 marks a side that is absent: Number() accepts nothing below 10, so the test for custom
    // pages below finds just the missing ones.
    double w = 0, h = 0;
    if (!r.Number("width", w, 10, MaxLength) || !r.Number("height", h, 10, MaxLength))
        return false;
    // For a named size, width and height must still be in range but are then dropped, as
    // PrintedSize() takes the size from the name.
    if (page.SizeName == QLatin1String("Custom")) {
        if (w <= 0 || h <= 0)
            return r.Fail(QStringLiteral("a custom page needs \"width\" and \"height\""));
        page.Size = QSizeF(w, h);
    }
    if (!r.Integer("columns", page.Columns, 1, 12) || !r.Number("columnGap", page.ColumnGap, 0, 100))
        return false;
    if (r.Has("margins")) {
        const QJsonArray m = r.Get("margins").toArray();
        if (!r.Get("margins").isArray() || m.size() != 4)
            return r.Fail(QStringLiteral("\"margins\" must list left, top, right and bottom"));
        // The order of the list in the file; WriteTemplate() must write the margins in the same
        // order.
        double *targets[] = {&page.MarginLeft, &page.MarginTop, &page.MarginRight, &page.MarginBottom};
        for (int i = 0; i < 4; ++i) {
            if (!m.at(i).isDouble() || m.at(i).toDouble() < 0 || m.at(i).toDouble() > 200)
                return r.Fail(QStringLiteral("margins are numbers from 0 to 200"));
            *targets[i] = m.at(i).toDouble();
        }
    }
    // Measured with the orientation applied, as the margins belong to the printed page: A4
    // landscape with side margins of 10 leaves 297 - 20 = 277 mm across.
    const QSizeF printed = page.PrintedSize();
    const double width = printed.width() - page.MarginLeft - page.MarginRight;
    // More than 5 mm must remain in each direction. For A4 portrait the top and bottom margins
    // together must stay below 297 - 5 = 292.
    if (width <= 5 || page.MarginTop + page.MarginBottom >= printed.height() - 5)
        return r.Fail(QStringLiteral("the margins leave no room on the page"));
    // What the gaps leave must exceed 5 mm per column. With 190 mm and 12 columns the bound is 190
    // - 60 = 130: a gap of 10 takes 11 * 10 = 110 and passes, a gap of 12 takes 132 and is
    // refused.
    if ((page.Columns - 1) * page.ColumnGap >= width - page.Columns * 5)
        return r.Fail(QStringLiteral("the columns leave no room on the page"));
    return true;
}

// ---- Writing ----

QJsonObject WriteObject(const TReportObject &o)
{
    // Name, position, size, text and font size are written in every case, most other values only
    // where they differ from the defaults in TReportObject. Changing a default there therefore
    // changes how existing files read.
    QJsonObject j;
    j[QStringLiteral("name")] = o.Name;
    j[QStringLiteral("x")] = o.X;
    j[QStringLiteral("y")] = o.Y;
    j[QStringLiteral("width")] = o.Width;
    j[QStringLiteral("height")] = o.Height;
    j[QStringLiteral("text")] = o.Text;
    QJsonObject font;
    if (!o.Font.Family.isEmpty())
        font[QStringLiteral("family")] = o.Font.Family;
    font[QStringLiteral("size")] = o.Font.Size;
    if (o.Font.Bold)
        font[QStringLiteral("bold")] = true;
    if (o.Font.Italic)
        font[QStringLiteral("italic")] = true;
    if (o.Font.Underline)
        font[QStringLiteral("underline")] = true;
    j[QStringLiteral("font")] = font;
    if (o.Align != HAlign::Left)
        j[QStringLiteral("align")] = o.Align == HAlign::Center ? QStringLiteral("center") : QStringLiteral("right");
    // The default is the centre, not the top, so "top" has to be written out.
    if (o.VerticalAlign != VAlign::Center)
        j[QStringLiteral("valign")] = o.VerticalAlign == VAlign::Top ? QStringLiteral("top") : QStringLiteral("bottom");
    // Tested before the single lines, so that a full frame takes the short form; the reader turns
    // both forms into the same bits.
    if (o.Frame == FrameAll) {
        j[QStringLiteral("frame")] = QStringLiteral("all");
    } else if (o.Frame != FrameNone) {
        QJsonArray lines;
        if (o.Frame & FrameLeft)
            lines.append(QStringLiteral("left"));
        if (o.Frame & FrameTop)
            lines.append(QStringLiteral("top"));
        if (o.Frame & FrameRight)
            lines.append(QStringLiteral("right"));
        if (o.Frame & FrameBottom)
            lines.append(QStringLiteral("bottom"));
        j[QStringLiteral("frame")] = lines;
    }
    // The width is written only along with lines; without them the reader leaves its default of
    // 0.2.
    if (o.Frame != FrameNone)
        j[QStringLiteral("frameWidth")] = o.FrameWidth;
    // name() gives "#rrggbb", the form that TReader::Color() asks for.
    if (o.Fill)
        j[QStringLiteral("fill")] = o.Fill->name();
    if (o.Color != QColor(Qt::black))
        j[QStringLiteral("color")] = o.Color.name();
    if (!o.Format.isEmpty())
        j[QStringLiteral("format")] = o.Format;
    if (o.HideZero)
        j[QStringLiteral("hideZero")] = true;
    if (o.WordWrap)
        j[QStringLiteral("wordWrap")] = true;
    if (o.Stretch)
        j[QStringLiteral("stretch")] = true;
    return j;
}

QJsonObject WriteBand(const TReportBand &b)
{
    QJsonArray objects;
    for (const TReportObject &o : b.Objects)
        objects.append(WriteObject(o));
    return QJsonObject{{QStringLiteral("height"), b.Height}, {QStringLiteral("objects"), objects}};
}

} // namespace

bool ReadTemplate(const QByteArray &bytes, TReportTemplate &out, QString *error)
{
    QString message;
    // When the caller wants no message a local text takes its place, so the code below can write
    // through err without testing it.
    QString *err = error ? error : &message;
    // Needed because Fail() writes only into an empty text: a message left from an earlier call
    // would hide the new one.
    err->clear();
    // Tested before parsing, so that an oversized input is not parsed at all.
    if (bytes.size() > MaxTemplateBytes) {
        *err = QStringLiteral("the template is larger than %1 bytes").arg(MaxTemplateBytes);
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *err = QStringLiteral("not a template file: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    if (!doc.isObject()) {
        *err = QStringLiteral("not a template file");
        return false;
    }
    const QJsonObject root = doc.object();
    TReader r(root, QString(), err);
    // Format and version are checked before the names, since a file of another version may hold
    // names unknown here, and the version explains the refusal better.
    if (root.value(QLatin1String("format")).toString() != FormatName)
        return r.Fail(QStringLiteral("not a template file"));
    // Only the number 1 passes; an absent version or the text "1" is refused.
    if (!root.value(QLatin1String("version")).isDouble()
        || root.value(QLatin1String("version")).toDouble() != TReportTemplate::FormatVersion)
        return r.Fail(
            QStringLiteral("template version %1 is not known").arg(root.value(QLatin1String("version")).toVariant().toString()));
    if (!r.OnlyKnown({"format", "version", "name", "dataset", "defaultFont", "page", "title", "pageHeader", "groups", "data",
                      "summary", "pageFooter"}))
        return false;
    // Filled apart from out, which is touched only by the final move.
    TReportTemplate t;
    if (!r.Text("name", t.Name, 200) || !r.Text("dataset", t.DataSet, 100) || !r.Text("defaultFont", t.DefaultFont, 100))
        return false;
    if (r.Has("page")) {
        QJsonObject page;
        if (!r.Child("page", page) || !ReadPage(page, t.Page, err))
            return false;
    }
    if (!ReadOptionalBand(r, "title", t.Title, err) || !ReadOptionalBand(r, "pageHeader", t.PageHeader, err)
        || !ReadOptionalBand(r, "data", t.Data, err) || !ReadOptionalBand(r, "summary", t.Summary, err)
        || !ReadOptionalBand(r, "pageFooter", t.PageFooter, err))
        return false;
    if (r.Has("groups")) {
        if (!r.Get("groups").isArray())
            return r.Fail(QStringLiteral("\"groups\" must be a list"));
        const QJsonArray groups = r.Get("groups").toArray();
        if (groups.size() > MaxGroups)
            return r.Fail(QStringLiteral("more than %1 groups").arg(MaxGroups));
        // The order of the list is kept, because it decides the nesting: the first group is the
        // outermost.
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QString at = QStringLiteral("groups[%1]").arg(i);
            if (!groups.at(i).isObject()) {
                *err = at + QStringLiteral(": must be an object");
                return false;
            }
            const QJsonObject g = groups.at(i).toObject();
            // Gives the group its own place, so that a fault in its header is reported under
            // "groups[0].header".
            TReader gr(g, at, err);
            TReportGroup group;
            if (!gr.OnlyKnown({"condition", "newPage", "repeatHeader", "header", "footer"})
                || !gr.Text("condition", group.Condition, 1000) || !gr.Bool("newPage", group.NewPage)
                || !gr.Bool("repeatHeader", group.RepeatHeader) || !ReadOptionalBand(gr, "header", group.Header, err)
                || !ReadOptionalBand(gr, "footer", group.Footer, err))
                return false;
            // Catches an absent condition too, since Text() then leaves it empty. Blanks alone
            // count as missing.
            if (group.Condition.trimmed().isEmpty())
                return gr.Fail(QStringLiteral("\"condition\" is missing"));
            t.Groups.push_back(std::move(group));
        }
    }
    // Comes last because it stores its results in the objects and groups read above. One
    // expression that does not parse refuses the whole template, so a template that was read is
    // also compiled.
    if (!t.Compile(err))
        return false;
    out = std::move(t);
    return true;
}

bool ReadTemplateFile(const QString &path, TReportTemplate &out, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    // Refuses a large file before any of it is read into memory.
    if (file.size() > MaxTemplateBytes) {
        if (error)
            *error = QStringLiteral("the template is larger than %1 bytes").arg(MaxTemplateBytes);
        return false;
    }
    // Asking for one byte beyond the limit lets ReadTemplate() notice a file that has grown since
    // the test above, instead of parsing a cut-off part. A file exactly at the limit is read
    // whole.
    return ReadTemplate(file.read(MaxTemplateBytes + 1), out, error);
}

// Compiled expressions are not written; ReadTemplate() makes them again from the texts.
// QJsonObject sorts its names, so the order of the assignments does not show in the file.
QByteArray WriteTemplate(const TReportTemplate &t)
{
    QJsonObject root;
    root[QStringLiteral("format")] = FormatName;
    root[QStringLiteral("version")] = TReportTemplate::FormatVersion;
    root[QStringLiteral("name")] = t.Name;
    if (!t.DataSet.isEmpty())
        root[QStringLiteral("dataset")] = t.DataSet;
    root[QStringLiteral("defaultFont")] = t.DefaultFont;
    QJsonObject page;
    page[QStringLiteral("size")] = t.Page.SizeName;
    // The stored size is the portrait one, with the orientation beside it. Writing PrintedSize()
    // instead would turn a landscape page a second time when it is read.
    if (t.Page.SizeName == QLatin1String("Custom")) {
        page[QStringLiteral("width")] = t.Page.Size.width();
        page[QStringLiteral("height")] = t.Page.Size.height();
    }
    page[QStringLiteral("orientation")] =
        t.Page.Orientation == PageOrientation::Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait");
    page[QStringLiteral("margins")] = QJsonArray{t.Page.MarginLeft, t.Page.MarginTop, t.Page.MarginRight, t.Page.MarginBottom};
    page[QStringLiteral("columns")] = t.Page.Columns;
    page[QStringLiteral("columnGap")] = t.Page.ColumnGap;
    root[QStringLiteral("page")] = page;
    // An absent band gets no name at all, not an empty object, which would be read back as an
    // existing band of height 0.
    const auto band = [&](const char *name, const std::optional<TReportBand> &b) {
        if (b)
            root[QLatin1String(name)] = WriteBand(*b);
    };
    band("title", t.Title);
    band("pageHeader", t.PageHeader);
    band("data", t.Data);
    band("summary", t.Summary);
    band("pageFooter", t.PageFooter);
    if (!t.Groups.empty()) {
        QJsonArray groups;
        for (const TReportGroup &g : t.Groups) {
            // The condition is written in every case because the reader refuses a group without
            // one; flags and bands appear only when set.
            QJsonObject j{{QStringLiteral("condition"), g.Condition}};
            if (g.NewPage)
                j[QStringLiteral("newPage")] = true;
            if (g.RepeatHeader)
                j[QStringLiteral("repeatHeader")] = true;
            if (g.Header)
                j[QStringLiteral("header")] = WriteBand(*g.Header);
            if (g.Footer)
                j[QStringLiteral("footer")] = WriteBand(*g.Footer);
            groups.append(j);
        }
        root[QStringLiteral("groups")] = groups;
    }
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
